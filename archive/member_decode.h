// One member's part of an extraction: the output buffer, reading or decoding the packed
// data, and the CRC check. Used by the reader's scans.
#pragma once
#include "archive/extraction.h"

namespace rarextract {

// Handles a block met by a scan: refuses a sub-block, allocates the output when `wanted`,
// and reads or decodes the member when it is wanted or `solid` (its state is then needed
// by the members after it). Ok when the block passed; a wanted member is then in
// context.output. A wanted member of a solid archive that cannot be given an output is
// still decoded, so that the members after it keep their state.
ExtractReason handleBlock(ExtractionContext& context, const BlockHeader& block, bool wanted, bool solid);

// The entry a block whose header fails its CRC check gets when a scan meets it.
void noteBrokenHeader();

// Wipes the derived keys; the next encrypted member derives them again.
void forgetKeys(ExtractionContext& context);

// Releases the output buffer, if any.
void dropOutput(ExtractionContext& context);

}  // namespace rarextract
