/*
 * Builds a 2 x 2 floating-point picture with FreeImage, red and green above blue and white, and
 * returns it encoded as the bytes of an EXR file, or an empty string if encoding fails.
 */
#include "tests/import/freeimage_fixture.h"

#include <FreeImage.h>

namespace importtest {

std::string exrFile() {
    FIBITMAP* b = FreeImage_AllocateT(FIT_RGBAF, 2, 2);
    const float colours[4][3] = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}};  // bottom row first
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(b, y));
        for (int x = 0; x < 2; ++x) {
            const float* c = colours[y * 2 + x];
            row[x] = {c[0], c[1], c[2], 1};
        }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    std::string out;
    if (FreeImage_SaveToMemory(FIF_EXR, b, memory, EXR_FLOAT)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        // The memory stream keeps ownership of this buffer, so the bytes are copied before it is
        // closed.
        FreeImage_AcquireMemory(memory, &data, &size);
        out.assign(reinterpret_cast<const char*>(data), size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(b);
    return out;
}

}  // namespace importtest
