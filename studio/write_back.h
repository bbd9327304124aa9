// Writing the studio's edits into the script files they came from. Only the numbers of
// the calls that made edited keys and intervals change; every other byte stays. A new key
// becomes a new call on its own line after the last key call of its track; a deleted key's
// call goes (its line too when nothing else is on it). Each file is written whole to a
// temporary file beside it and renamed over it; when any file changed on disk since the
// show read it, nothing is written.
#pragma once
#include <string>
#include <vector>

#include "studio/show_model.h"

namespace studio {

struct FileEdit {
    std::string path;  // as the show ran it
    std::string text;  // the new contents
};

struct WriteBack {
    bool ok = false;
    std::vector<FileEdit> files;        // files whose contents change
    std::vector<std::string> refusals;  // one line per edit that cannot be written
    std::string message;                // what happened, for the author
};

// The new contents of every file an edit touches (nothing is written). Not ok when an
// edit cannot be written (a locked call, a new key on a track with no call to copy).
WriteBack planWriteBack(const ShowModel& model);
// planWriteBack, then writes every file (none when a plan failed or a file changed on disk).
WriteBack saveEdits(const ShowModel& model);

// The shortest decimal that reads back as exactly `value` (a 32-bit float), in the form a
// script writes numbers: "1", "-0.25", "1e+20", "3.4028235e+38". Empty for NaN and infinity.
std::string shortestNumber(float value);

}  // namespace studio
