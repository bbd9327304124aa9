// The version 2.0 decompressor: a sliding-window LZ coder with canonical Huffman codes,
// four remembered distances and a multimedia mode with an adaptive predictor per channel.
// Decoded bytes go into a 1 MB circular window and are handed to the extraction's output
// buffer in large runs. Solid members carry the whole decoder state over.
#pragma once
#include <cstdint>

#include "archive/audio_predictor.h"
#include "archive/bit_input.h"
#include "archive/huffman.h"

namespace rarextract {

constexpr std::uint32_t kWindowSize = 0x100000;
constexpr std::uint32_t kWindowMask = kWindowSize - 1;
constexpr unsigned kMainSymbols = 298, kDistanceSymbols = 48, kRepeatSymbols = 28;
constexpr unsigned kCodeLengthSymbols = 19, kAudioSymbols = 257;
constexpr unsigned kLzTableSize = kMainSymbols + kDistanceSymbols + kRepeatSymbols;  // 374
constexpr unsigned kMaxTableSize = 4 * kAudioSymbols;                              // 1028

// Where a member's bytes go: `data` has room for `limit` bytes, `size` of them are written.
struct MemberOutput {
    unsigned char* data = nullptr;
    std::uint32_t size = 0, limit = 0;
};

enum class DecodeResult { Complete, InputEnded, Overrun };

struct UnpackState {
    std::uint8_t* window = nullptr;  // kWindowSize bytes, owned by the extraction context
    // Bytes written since the window was last all zero (capped at kWindowSize): writing
    // starts at 0 after every clear, so only [0, dirtyBytes) needs clearing again.
    std::uint32_t dirtyBytes = 0;
    std::uint32_t writePos = 0, flushedPos = 0;
    std::int64_t remaining = 0;
    bool solid = false;  // the member continues the previous member's state
    MemberOutput* output = nullptr;  // null: the member is decoded and its bytes dropped
    DecodeResult result = DecodeResult::Complete;

    Decoder main, distance, repeatLength, codeLength, audio[4];
    std::uint8_t previousLengths[kMaxTableSize];

    std::uint32_t ring[4];
    std::uint32_t ringCounter, lastDistance, lastLength;

    bool audioMode;
    unsigned channels, currentChannel;
    int channelDelta;
    AudioChannel audioChannels[4];

    BitInput input;
    InputBuffer inputBuffer;
};

// Clears every part of the decoder state (tables, history, predictor, window) but the
// window's address.
void resetDecoder(UnpackState& s);
// Zeroes the part of the window that decoding wrote, so that it holds no member's bytes.
void clearWindow(UnpackState& s);

// Decodes one member from `input`: s.remaining = unpacked size and s.solid must be set.
// Bytes go to `output` unless it is null; more bytes than its limit end the decoding.
DecodeResult unpackMember(UnpackState& s, PackedInput& input, MemberOutput* output);

// Reads a table header and its code lengths from the input (exposed for tests).
void readCodeLengths(UnpackState& s);

}  // namespace rarextract
