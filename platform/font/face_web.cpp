#include <sys/stat.h>

#include "platform/font/face_file.h"

namespace gdi {

// A page has no fonts of its own to look up: every face is Liberation Sans Bold (Arial's
// metrics), which the page's build puts into its file system (scripts/build-web.sh).
bool resolveFace(const char*, bool, bool, FaceFile* out) {
    static const char* const kFace = "/fonts/LiberationSans-Bold.ttf";
    struct stat st {};
    if (stat(kFace, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *out = FaceFile{kFace, 0, kFaceWeightBold, false};
    return true;
}

}  // namespace gdi
