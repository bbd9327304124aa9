/*
 * Asks the system for the executable's own path and drops the file name, so the working directory
 * plays no part.
 */
#include "app/demo/program_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::filesystem::path programFolder() {
#ifdef _WIN32
    static wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
    // A result of 32768 means the path was cut short.
    return n > 0 && n < 32768 ? std::filesystem::path(std::wstring(path, n)).parent_path() : std::filesystem::path();
#else
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program.parent_path();
#endif
}
