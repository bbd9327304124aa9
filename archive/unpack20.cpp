#include "archive/unpack20.h"

#include <algorithm>
#include <cstring>

#include "archive/audio_frames.h"
#include "archive/debug_log.h"
#include "archive/lz_tables.h"

namespace rarextract {

namespace {

// One match can write at most 224 + 31 + 3 + 2 bytes; the flush keeps more room than that.
constexpr std::uint32_t kFlushMargin = 270;

void flushWindow(UnpackState& s) {
    std::uint32_t written = (s.writePos - s.flushedPos) & kWindowMask;
    s.dirtyBytes = written >= kWindowSize - s.dirtyBytes ? kWindowSize : s.dirtyBytes + written;
    if (MemberOutput* out = s.output) {
        std::uint32_t from = s.flushedPos, to = s.writePos;
        std::uint32_t first = to < from ? kWindowSize - from : to - from;
        std::uint32_t second = to < from ? to : 0;
        std::uint64_t total = static_cast<std::uint64_t>(first) + second;
        if (out->size + total > out->limit || !out->data) {
            RAR_LOG("Fatal! Buffer overrun during decompression!");
            s.result = DecodeResult::Overrun;
            s.remaining = -1;
            s.flushedPos = s.writePos;
            return;
        }
        std::memcpy(out->data + out->size, s.window + from, first);
        std::memcpy(out->data + out->size + first, s.window, second);
        out->size += static_cast<std::uint32_t>(total);
    }
    s.flushedPos = s.writePos;
}

inline std::uint32_t distanceBonus(std::uint32_t distance) {
    return (distance >= 0x40000) + (distance >= 0x2000);
}

template <unsigned N>
inline void move(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t chunk[N];
    __builtin_memcpy(chunk, from, N);
    __builtin_memcpy(to, chunk, N);
}

// A match that neither wraps nor leaves the window, with the result of a byte-by-byte copy.
// Chunks never write past the match: the bytes after it are the oldest of the window and
// still reachable at the longest distances. A source that no byte of the match can reach
// before it is written (distance >= length, and not closer than length ahead after the
// window wrapped) is copied in chunks whose last one may overlap the one before it; a
// nearer source repeats the pattern, in 8-byte steps where the pattern is that long.
[[gnu::always_inline]] inline void copyInside(std::uint8_t* to, const std::uint8_t* from, std::uint32_t length,
                       std::uint32_t distance) {
    if (distance >= length && distance <= kWindowSize - length) {
        if (length >= 16) {
            for (std::uint32_t i = 0; i + 16 < length; i += 16) move<16>(to + i, from + i);
            move<16>(to + length - 16, from + length - 16);
        } else if (length >= 8) {
            move<8>(to, from);
            move<8>(to + length - 8, from + length - 8);
        } else if (length >= 4) {
            move<4>(to, from);
            move<4>(to + length - 4, from + length - 4);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
        }
    } else if (distance >= 8 && distance < length) {
        std::uint32_t i = 0;
        for (; i + 8 <= length; i += 8) move<8>(to + i, from + i);
        move<8>(to + length - 8, from + length - 8);
    } else {
        for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

// The write position after a match; a free function, so that the hot state's address is
// never taken.
std::uint32_t copyInWindow(std::uint8_t* window, std::uint32_t dst, std::uint32_t length,
                           std::uint32_t distance) {
    std::uint32_t src = (dst - distance) & kWindowMask;
    if (dst + length <= kWindowSize && src + length <= kWindowSize) {
        copyInside(window + dst, window + src, length, distance);
        return dst + length;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        window[dst] = window[(dst - distance) & kWindowMask];
        dst = (dst + 1) & kWindowMask;
    }
    return dst;
}

// The decoder's hot state, copied out of the decoder state for the length of the loop so
// that the compiler can keep it in registers: the window's byte stores could otherwise
// alias every field of it.
struct Cursor {
    explicit Cursor(UnpackState& state) : s(state) { load(); }

    UnpackState& s;
    BitInput in;
    std::uint8_t* window;
    std::uint32_t writePos, flushedPos;
    std::int64_t remaining;
    std::uint32_t ring[4];
    std::uint32_t ringCounter, lastDistance, lastLength;

    [[gnu::always_inline]] void load() {
        in = s.input;
        window = s.window;
        writePos = s.writePos;
        flushedPos = s.flushedPos;
        remaining = s.remaining;
        std::memcpy(ring, s.ring, sizeof ring);
        ringCounter = s.ringCounter;
        lastDistance = s.lastDistance;
        lastLength = s.lastLength;
    }
    [[gnu::always_inline]] void save() const {
        s.input = in;
        s.writePos = writePos;
        s.flushedPos = flushedPos;
        s.remaining = remaining;
        std::memcpy(s.ring, ring, sizeof ring);
        s.ringCounter = ringCounter;
        s.lastDistance = lastDistance;
        s.lastLength = lastLength;
    }

    [[gnu::always_inline]] void putLiteral(std::uint32_t symbol) {
        window[writePos] = static_cast<std::uint8_t>(symbol);
        writePos = (writePos + 1) & kWindowMask;
        --remaining;
    }

    [[gnu::always_inline]] void remember(std::uint32_t distance, std::uint32_t length) {
        ring[ringCounter++ & 3] = distance;
        lastDistance = distance;
        lastLength = length;
    }

    [[gnu::always_inline]] void copyMatch(std::uint32_t length, std::uint32_t distance) {
        remaining -= length;
        writePos = copyInWindow(window, writePos, length, distance);
    }

    // Everything of the LZ alphabet except literals and the table switch.
    [[gnu::always_inline]] void decodeMatch(std::uint32_t symbol) {
        if (symbol >= 270) {
            unsigned i = symbol - 270;
            std::uint32_t length = kLengthBase[i] + 3 + in.take(kLengthBits[i]);
            unsigned j = decodeSymbol(s.distance, in);
            std::uint32_t distance = kDistanceBase[j] + 1 + in.take(kDistanceBits[j]);
            length += distanceBonus(distance);
            remember(distance, length);
            copyMatch(length, distance);
        } else if (symbol == 256) {
            ring[ringCounter++ & 3] = lastDistance;
            copyMatch(lastLength, lastDistance);
        } else if (symbol < 261) {
            std::uint32_t distance = ring[(ringCounter - (symbol - 256)) & 3];
            unsigned k = decodeSymbol(s.repeatLength, in);
            std::uint32_t length = kLengthBase[k] + 2 + in.take(kLengthBits[k]);
            length += distanceBonus(distance) + (distance >= 0x101);
            remember(distance, length);
            copyMatch(length, distance);
        } else {
            unsigned i = symbol - 261;
            std::uint32_t distance = kShortBase[i] + 1 + in.take(kShortBits[i]);
            remember(distance, 2);
            copyMatch(2, distance);
        }
    }

    // Calls out of the loop work on the decoder state.
    template <typename F>
    [[gnu::always_inline]] void outside(F&& f) {
        save();
        f();
        load();
    }
};

void readTrailingTables(UnpackState& s) {
    BitInput& in = s.input;
    if (in.realBitsLeft() <= 32) return;
    in.fill();
    if (s.audioMode) {
        if (decodeSymbol(s.audio[s.currentChannel], in) == 256) readCodeLengths(s);
    } else if (decodeSymbol(s.main, in) == 269) {
        readCodeLengths(s);
    }
}

// Multimedia bytes until something needs the main loop (a flush, the end of the input or of
// the member, a table switch). The predictor state is held in locals meanwhile, out of reach
// of the window's stores. `frames` may decode whole frames first whenever the next byte is
// channel 0's; it returns true when it read a table switch. True when a table switch follows.
template <typename Channel, typename Predict, typename Frames>
[[gnu::always_inline]] inline bool audioBytes(Cursor& c, Channel (&channels)[4], unsigned& channel,
                                              int& channelDelta, Predict predict, Frames frames) {
    UnpackState& s = c.s;
    unsigned count = s.channels;
    for (;;) {
        if (channel == 0 && frames()) return true;
        std::uint32_t symbol = decodeSymbol(s.audio[channel], c.in);
        if (symbol == 256) return true;
        c.window[c.writePos] = predict(channels[channel], channelDelta, symbol);
        c.writePos = (c.writePos + 1) & kWindowMask;
        if (++channel >= count) channel = 0;
        if (--c.remaining < 0) return false;
        c.in.fill();
        if (c.in.exhausted()) return false;
        if (((c.flushedPos - c.writePos) & kWindowMask) < kFlushMargin && c.flushedPos != c.writePos)
            return false;
    }
}

// How many whole frames of n bytes (one byte of each channel) can come before anything
// audioBytes checks could stop the run: the flush margin, the window's end, the member's
// end, the input's block end (checked again before each frame).
std::int64_t frameBudget(const Cursor& c, unsigned n) {
    std::uint32_t room = (c.flushedPos - c.writePos) & kWindowMask;
    if (room == 0) room = kWindowSize;
    if (room <= kFlushMargin || c.in.bytesAhead() < 24) return 0;
    std::int64_t bytes = std::min<std::int64_t>(room - kFlushMargin, kWindowSize - c.writePos);
    return std::min(bytes, c.remaining) / n;
}

// Whole frames from channel 0 on, as far as the budget goes. True when a table switch was
// read.
bool audioFrames(Cursor& c, unsigned& channel, int& channelDelta) {
    UnpackState& s = c.s;
    std::int64_t frames = frameBudget(c, s.channels);
    if (frames <= 0) return false;
    AudioFrames run{s.audio, s.audioChannels, channelDelta, s.channels, s.channels};
    std::uint32_t written = decodeAudioFrames(run, c.in, c.window + c.writePos, frames);
    c.in.fill();
    c.writePos = (c.writePos + written) & kWindowMask;
    c.remaining -= written;
    channelDelta = run.channelDelta;
    if (run.switchChannel >= run.count) return false;
    channel = run.switchChannel;
    return true;
}

bool audioRun(Cursor& c, unsigned& channel, int& channelDelta) {
    return audioBytes(c, c.s.audioChannels, channel, channelDelta, predictAudioByte,
                      [&] { return audioFrames(c, channel, channelDelta); });
}

[[gnu::noinline]] void decodeAudioRun(UnpackState& s) {
    Cursor c(s);
    unsigned channel = s.currentChannel;
    int channelDelta = s.channelDelta;
    bool tableSwitch = audioRun(c, channel, channelDelta);
    s.currentChannel = channel;
    s.channelDelta = channelDelta;
    if (tableSwitch) c.outside([&] { readCodeLengths(s); });
    c.save();
}

void decodeLoop(UnpackState& s) {
    Cursor c(s);
    // One byte ahead: the loop runs while at least one byte is still to come.
    c.remaining -= 1;
    while (c.remaining >= 0) {
        c.writePos &= kWindowMask;
        c.in.fill();
        if (c.in.exhausted()) {
            RAR_LOG("Packed data ended before the member was complete.");
            s.result = DecodeResult::InputEnded;
            c.remaining = -1;
            break;
        }
        if (((c.flushedPos - c.writePos) & kWindowMask) < kFlushMargin && c.flushedPos != c.writePos) {
            c.outside([&] { flushWindow(s); });
            if (c.remaining < 0) break;
        }
        if (s.audioMode) {
            // Its own copy of the hot state: a reference to this one would keep it in memory.
            c.outside([&] { decodeAudioRun(s); });
            continue;
        }
        std::uint32_t symbol = decodeSymbol(s.main, c.in);
        if (symbol < 256) {
            c.putLiteral(symbol);
            if (c.remaining < 0) break;
            // A second symbol fits the same fill, and the flush margin leaves room for it
            // and a match after it.
            symbol = decodeSymbol(s.main, c.in);
            if (symbol < 256) {
                c.putLiteral(symbol);
                continue;
            }
            c.in.fill();
        }
        if (symbol == 269) c.outside([&] { readCodeLengths(s); });
        else c.decodeMatch(symbol);
    }
    c.save();
}

}  // namespace

void clearWindow(UnpackState& s) {
    if (s.window) std::memset(s.window, 0, s.dirtyBytes);
    s.dirtyBytes = 0;
}

void resetDecoder(UnpackState& s) {
    clearWindow(s);
    std::uint8_t* window = s.window;
    s = UnpackState{};
    s.window = window;
    s.channels = 1;
}

void readCodeLengths(UnpackState& s) {
    BitInput& in = s.input;
    in.fill();
    std::uint32_t v = in.peek16();
    s.audioMode = (v & 0x8000) != 0;
    if (!(v & 0x4000)) std::memset(s.previousLengths, 0, sizeof s.previousLengths);
    in.skip(2);
    unsigned tableSize = kLzTableSize;
    if (s.audioMode) {
        s.channels = ((v >> 12) & 3) + 1;
        if (s.currentChannel >= s.channels) s.currentChannel = 0;
        in.skip(2);
        tableSize = kAudioSymbols * s.channels;
    }
    std::uint8_t lengthLengths[kCodeLengthSymbols];
    for (auto& l : lengthLengths) {
        in.fill();
        l = static_cast<std::uint8_t>(in.take(4));
    }
    buildDecoder(s.codeLength, lengthLengths, kCodeLengthSymbols);

    // Lengths the stream does not reach stay 0, also for a later larger table.
    std::uint8_t lengths[kMaxTableSize] = {};
    for (unsigned i = 0; i < tableSize;) {
        in.fill();
        if (in.exhausted()) break;
        std::uint32_t c = decodeSymbol(s.codeLength, in);
        if (c < 16) {
            lengths[i] = static_cast<std::uint8_t>((c + s.previousLengths[i]) & 15);
            ++i;
            continue;
        }
        unsigned n;
        std::uint8_t value = 0;
        if (c == 16) {
            n = in.take(2) + 3;
            value = i > 0 ? lengths[i - 1] : 0;  // a repeat at the start repeats 0
        } else {
            n = c == 17 ? in.take(3) + 3 : in.take(7) + 11;
        }
        for (; n > 0 && i < tableSize; --n) lengths[i++] = value;
    }
    if (s.audioMode) {
        for (unsigned k = 0; k < s.channels; ++k)
            buildDecoder(s.audio[k], lengths + kAudioSymbols * k, kAudioSymbols);
    } else {
        buildDecoder(s.main, lengths, kMainSymbols);
        buildDecoder(s.distance, lengths + kMainSymbols, kDistanceSymbols);
        buildDecoder(s.repeatLength, lengths + kMainSymbols + kDistanceSymbols, kRepeatSymbols);
    }
    std::memcpy(s.previousLengths, lengths, sizeof lengths);
}

DecodeResult unpackMember(UnpackState& s, PackedInput& input, MemberOutput* output) {
    if (!s.solid) {
        std::int64_t remaining = s.remaining;
        resetDecoder(s);
        s.remaining = remaining;
    }
    s.output = output;
    s.result = DecodeResult::Complete;
    s.inputBuffer.source = &input;
    s.input.reset(s.inputBuffer);
    if (!s.solid) readCodeLengths(s);
    decodeLoop(s);
    readTrailingTables(s);
    flushWindow(s);
    s.flushedPos = s.writePos;
    s.output = nullptr;
    return s.result;
}

}  // namespace rarextract
