// The steps an extraction is made of, shared by the one-request form (extract), the pass
// over every member (extractEach) and the archive session, so that each gives the same
// results and debug-log entries.
#pragma once
#include "archive/extraction.h"

namespace rarextract {

// Opens the debug log on the first call, builds the CRC table, forgets the last request.
void beginExtraction(ExtractionContext& context);
// Copies the request into the context and logs it; NameTooLong or PasswordTooLong when a
// text does not fit its buffer.
ExtractReason copyRequest(ExtractionContext& context, const char* memberName, const char* archiveName,
                          const char* password);
// Opens the archive named in the context, checks its marker and readies the decoder; the
// archive is then positioned at its first block.
ExtractReason openArchive(ExtractionContext& context, bool& solid);
// Walks the blocks from the current position to the requested member and extracts it.
ExtractReason scanBlocks(ExtractionContext& context, bool solid);
// Wipes the password and keys, closes the archive, clears the window.
void endExtraction(ExtractionContext& context);
// The closing entry of one member's extraction.
void logOutcome(const ExtractionContext& context, const char* name, ExtractReason reason);
// Logs the outcome and hands the output over (Ok) or releases it.
ExtractReason finishRequest(ExtractionContext& context, ExtractReason reason, unsigned char*& data,
                            std::uint32_t& size);

}  // namespace rarextract
