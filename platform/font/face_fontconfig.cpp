/*
 * Describes the wanted face as a fontconfig pattern, lets the configuration adjust it, and copies
 * the nearest match into the caller's struct. Both entry points go through one shared
 * initialisation, so calling prepareFaceLookup early only moves its cost; a failed initialisation
 * is remembered and makes later lookups return false too.
 */
#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include "platform/font/face_file.h"

namespace gdi {
namespace {

// fontconfig's configuration is loaded once and released at exit, so that leak checkers see
// nothing of it.
bool fontconfigReady() {
    static const bool ready = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

}  // namespace

void prepareFaceLookup() { fontconfigReady(); }

bool resolveFace(const char* family, bool bold, bool italic, FaceFile* out) {
    static_assert(kFaceWeightRegular == FC_WEIGHT_REGULAR && kFaceWeightDemibold == FC_WEIGHT_DEMIBOLD &&
                  kFaceWeightBold == FC_WEIGHT_BOLD);
    if (!fontconfigReady()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (family && *family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules go first and the defaults fill what they leave open; FcFontMatch
    // expects both done.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        // The string belongs to `match`, so it is copied before the pattern is destroyed.
        out->path = reinterpret_cast<const char*>(file);
        int slant = FC_SLANT_ROMAN;
        // A property the match lacks leaves its variable as it was.
        FcPatternGetInteger(match, FC_INDEX, 0, &out->index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &out->weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out->slanted = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace gdi
