// The archive reader's one-call form: extracts one named member of a RAR 2.x archive into a
// new buffer, decrypting it when the member is encrypted and checking it against its CRC-32.
// Each call works on a context of its own (see extraction.h for the context, the reason of
// a failure and the one-pass form). Problems are also written to the debug log (where
// DEMO_ARCHIVE_LOG names a file).
#pragma once
#include <cstdint>

namespace rarextract {

// Non-zero when the member was found, extracted and its CRC-32 matched. On success *outData
// is a malloc'ed buffer owned by the caller (free it with free) and *outSize its size; on
// failure they are null and 0. `password` may be null or empty: no decryption.
int extractMember(unsigned char** outData, std::uint32_t* outSize, const char* memberName,
                  const char* archiveName, const char* password);

}  // namespace rarextract
