// State shared by the reader, the decompressor and the packed-data reader during the one
// extraction in progress.
#pragma once
#include <cstdint>
#include <cstdio>

namespace rarextract {

struct ExtractionState {
    std::FILE* archive = nullptr;     // open for binary reading during an extraction
    unsigned char* output = nullptr;  // malloc'ed, unpacked size of the requested member
    std::uint32_t outputSize = 0;     // bytes written into output so far
    std::uint32_t outputLimit = 0;    // unpacked size of the member being decoded
};

extern ExtractionState extraction;

}  // namespace rarextract
