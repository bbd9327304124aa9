// The font file of a face name, as the system finds it: fontconfig on Linux, the system's
// font folder or the fonts shipped beside the program on Windows.
#pragma once
#include <string>

namespace gdi {

// Weights on fontconfig's scale.
constexpr int kFaceWeightRegular = 80;
constexpr int kFaceWeightDemibold = 180;
constexpr int kFaceWeightBold = 200;

struct FaceFile {
    std::string path;
    int index = 0;                      // face within the file
    int weight = kFaceWeightRegular;    // of the face found, which may be lighter than asked
    bool slanted = false;               // the face found is italic or oblique
};

// False when no file can be found for the face.
bool resolveFace(const char* family, bool bold, bool italic, FaceFile* out);
// Loads what the first resolveFace would (fontconfig's configuration and caches, some
// milliseconds), so that a thread can do it while the program does something else. Safe to
// call beside resolveFace.
void prepareFaceLookup();

}  // namespace gdi
