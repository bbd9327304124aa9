// Writing a whole archive: the files collected (input_files.h), each stored or compressed,
// encrypted with the password when there is one. The archive is written under a temporary
// name beside it and takes its name only when complete, so a failed or interrupted write
// never leaves a partial archive under that name. Each member is read and packed in
// windows: memory does not grow with the size of a file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/writer/input_files.h"
#include "archive/writer/member_packer.h"

namespace rarwriter {

// The largest member the writer takes: below 2 GiB, since a reader that counts the bytes
// left in a signed 32-bit number fails at 2 GiB, less the cipher's padding of the stored
// form.
constexpr std::uint64_t kMaxMemberSize = (1ull << 31) - 16;

struct WriteOptions {
    PackOptions pack;
    const char* password = nullptr;  // null or empty: no encryption
    // Told the bytes done and the total, now and then, for inputs worth reporting on.
    std::function<void(std::uint64_t, std::uint64_t)> progress;
    // Told the temporary file's path once it exists, and null once it is renamed or removed
    // (a signal handler may remove it in between).
    void (*temporaryFile)(const char* path) = nullptr;
};

// Creates `archive` (which must not exist) from `files`. False with `error` set on failure,
// after removing what was written.
bool writeArchive(const std::string& archive, const std::vector<InputFile>& files, const WriteOptions& options,
                  std::string& error);

}  // namespace rarwriter
