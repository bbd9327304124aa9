// Writing a whole archive: the files under the given paths (folders recursively, names
// relative to the folder given, back slashes between folders), each stored or compressed,
// encrypted with the password when there is one. A failed write leaves no archive behind.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/writer/member_packer.h"

namespace rarwriter {

struct InputFile {
    std::string path;  // where to read it
    std::string name;  // the member name
};

// The largest member the writer takes: the format's 32-bit sizes, less room for the window
// a solid stream keeps and the cipher's padding.
constexpr std::uint64_t kMaxMemberSize = 0xFFFFFFFFull - (2u << 20);

// The files under `paths`, in sorted order per folder. False with `error` set when a path
// cannot be read or a name does not fit the format.
bool collectInputs(const std::vector<std::string>& paths, std::vector<InputFile>& files, std::string& error);

struct WriteOptions {
    PackOptions pack;
    std::string password;  // empty: no encryption
    // Told the bytes done and the total, now and then, for inputs worth reporting on.
    std::function<void(std::uint64_t, std::uint64_t)> progress;
};

// Creates `archive` (which must not exist) from `files`. False with `error` set on failure,
// after removing what was written.
bool writeArchive(const std::string& archive, const std::vector<InputFile>& files, const WriteOptions& options,
                  std::string& error);

}  // namespace rarwriter
