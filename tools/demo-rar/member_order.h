// The order members go into an archive: the files a list names first, in the list's order,
// then the others in the order they were collected. A show's archive packed in the order
// its script loads (demo-check --load-order) is read front to back.
#pragma once
#include <string>
#include <vector>

#include "archive/writer/archive_writer.h"

namespace demorar {

// Names are matched as the reader matches member names, so a data name such as
// "tex/a.png" places the member "tex\a.png". Names that match no file are passed over.
void orderByNames(const std::vector<std::string>& names, std::vector<rarwriter::InputFile>& files);

// The same with the names read from a file, one per line ("data file: " before a name is
// allowed, as demo-check prints it). False with `error` set when the file cannot be read.
bool orderByList(const std::string& listPath, std::vector<rarwriter::InputFile>& files, std::string& error);

}  // namespace demorar
