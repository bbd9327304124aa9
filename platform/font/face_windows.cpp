#include <windows.h>

#include <cctype>
#include <string>
#include <sys/stat.h>

#include "platform/font/face_file.h"

namespace gdi {
namespace {

bool isFile(const std::string& path) {
    struct _stat64 st;
    return _stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFREG);
}

std::string lower(const char* s) {
    std::string out;
    for (; s && *s; ++s) out += char(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// The folder of the running program, with a trailing separator.
std::string programFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n < MAX_PATH ? n : 0);
    const auto slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

void prepareFaceLookup() {}  // nothing to load ahead: the folders are looked at per face

// Windows keeps a face's styles in files of their own in its font folder; the faces the
// program asks for are Arial and the sans-serif default. Without them (a bare system, Wine),
// Liberation Sans, which has Arial's metrics, shipped in fonts/ beside the program.
bool resolveFace(const char* family, bool bold, bool italic, FaceFile* out) {
    const std::string name = lower(family);
    char windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n > 0 && n < MAX_PATH && (name.empty() || name == "arial" || name == "sans-serif")) {
        static const char* const files[2][2] = {{"arial.ttf", "ariali.ttf"}, {"arialbd.ttf", "arialbi.ttf"}};
        const std::string path = std::string(windows, n) + "\\Fonts\\" + files[bold][italic];
        if (isFile(path)) {
            *out = FaceFile{path, 0, bold ? kFaceWeightBold : kFaceWeightRegular, italic};
            return true;
        }
    }
    const std::string shipped = programFolder() + "fonts\\LiberationSans-" + (bold ? "Bold" : "Regular") + ".ttf";
    if (isFile(shipped)) {
        *out = FaceFile{shipped, 0, bold ? kFaceWeightBold : kFaceWeightRegular, false};
        return true;
    }
    const std::string anyShipped = programFolder() + "fonts\\LiberationSans-Bold.ttf";
    if (isFile(anyShipped)) {
        *out = FaceFile{anyShipped, 0, kFaceWeightBold, false};
        return true;
    }
    return false;
}

}  // namespace gdi
