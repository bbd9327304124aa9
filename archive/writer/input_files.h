// The files `demo-rar a` packs: every regular file under the paths given (folders
// recursively, in sorted order per folder), named relative to the folder given with back
// slashes between folders, a single file by its own name. Within a folder, a link is
// followed only to a file inside that folder; links to folders, broken links, links out of
// the folder and entries that are not files (FIFOs, sockets, devices) are skipped and told.
#pragma once
#include <string>
#include <vector>

namespace rarwriter {

struct InputFile {
    std::string path;  // where to read it
    std::string name;  // the member name
};

// What was left out, and why ("data/fifo: not a regular file (a FIFO)").
using SkippedEntries = std::vector<std::string>;

// False with `error` set when a path cannot be read, a name does not fit the format, or two
// names would be one member to the reader (rarextract::indistinctNames; one line per pair).
bool collectInputs(const std::vector<std::string>& paths, std::vector<InputFile>& files, std::string& error,
                   SkippedEntries* skipped = nullptr);

}  // namespace rarwriter
