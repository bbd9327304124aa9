#include "archive/rarextract.h"

#include <cstddef>

namespace rarextract {

// Interim: the reader lands in the next commits; until then packed mode finds nothing.
int extractMember(unsigned char** outData, std::uint32_t* outSize, const char*, const char*,
                  const char*) {
    if (outData) *outData = nullptr;
    if (outSize) *outSize = 0;
    return 0;
}

}  // namespace rarextract
