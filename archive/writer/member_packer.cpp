#include "archive/writer/member_packer.h"

#include <algorithm>
#include <cstring>

#include "archive/writer/audio_coder.h"
#include "archive/writer/bit_writer.h"
#include "archive/writer/lz_block_coder.h"
#include "archive/writer/lz_optimal.h"
#include "archive/writer/lz_parser.h"
#include "archive/writer/lz_symbols.h"
#include "archive/writer/match_finder.h"
#include "archive/writer/stream_state.h"

namespace rarwriter {

using rarextract::kWindowSize;

namespace {

constexpr ParseEffort kEfforts[6] = {
    {0, 0, 0}, {2, 16, 1u << 15, 16}, {4, 32, 1u << 15, 32}, {32, 64, 1u << 16, 64}, {48, 258, kWindowSize}, {400, 258, kWindowSize},
};
constexpr std::uint32_t kSegment = 1u << 16;
// The effort from which the parser looks for the cheapest path instead of the best step.
constexpr unsigned kOptimalFrom = 5;
// A solid stream's buffer drops all but the last window once it grows past this.
constexpr std::size_t kCompactAt = 64u << 20;
// Members shorter than this are not worth a predictor trial.
constexpr std::size_t kMinAudioSize = 256;

SymbolCosts startingCosts() {
    SymbolCosts c;
    std::memset(c.main, 8, sizeof c.main);
    std::memset(c.main + 256, 7, sizeof c.main - 256);
    std::memset(c.distance, 5, sizeof c.distance);
    std::memset(c.repeat, 4, sizeof c.repeat);
    c.averageLiteral = 8 * 16;
    return c;
}

// A symbol the decompressor may read after the member's end without harm: anything but
// the table switch of the current mode.
const Code* harmlessCode(const StreamState& s) {
    const Code* codes = s.audioMode ? s.audio[s.currentChannel] : s.main;
    unsigned count = s.audioMode ? rarextract::kAudioSymbols : rarextract::kMainSymbols;
    unsigned avoid = s.audioMode ? kAudioSwitch : kTableSwitch;
    for (unsigned i = 0; i < count; ++i)
        if (i != avoid && codes[i].length) return &codes[i];
    return nullptr;
}

}  // namespace

struct MemberPacker::Impl {
    PackOptions options;
    MatchFinder finder;
    StreamState state;
    std::vector<std::uint8_t> stream;  // the solid stream's bytes (this member's alone when not solid)
    bool started = false;              // a compressed member has been packed

    void append(const std::uint8_t* data, std::size_t size) {
        if (!options.solid) {
            stream.assign(data, data + size);
            finder.reset();
            state = StreamState{};
            return;
        }
        if (stream.size() + size > kCompactAt && stream.size() > kWindowSize) {
            std::size_t shift = stream.size() - kWindowSize;
            stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(shift));
            finder.rebase(static_cast<std::uint32_t>(shift));
        }
        stream.insert(stream.end(), data, data + size);
    }

    std::vector<std::uint8_t> packLz(StreamState& s, std::uint32_t from, const PackProgress& progress,
                                     unsigned& tables) {
        std::vector<std::uint8_t> out;
        BitWriter bits(out);
        LzBlockCoder coder(bits, s);
        LzParser greedy(finder, kEfforts[options.method]);
        OptimalParser optimal(finder, kEfforts[options.method]);
        SymbolCosts costs = startingCosts();
        if (s.haveTables && !s.audioMode) costs.fromLengths(s.lzLengths, 15);
        std::vector<Token> tokens;
        std::uint32_t end = static_cast<std::uint32_t>(stream.size());
        for (std::uint32_t pos = from; pos < end;) {
            std::uint32_t to = end - pos > kSegment ? pos + kSegment : end;
            tokens.clear();
            pos = options.method >= kOptimalFrom ? optimal.parse(stream.data(), pos, to, end, s, costs, tokens)
                                                 : greedy.parse(stream.data(), pos, to, end, s, costs, tokens);
            coder.add(tokens);
            costs.fromLengths(coder.latestLengths(), 15);
            LzFrequencies f;
            for (const Token& t : tokens) f.count(t);
            costs.averageLiterals(f.main);
            if (progress) progress(pos - from);
        }
        coder.finish();
        tables = coder.tablesSent();
        bitsEnd(bits, s);
        return out;
    }

    bool padded = false;
    void bitsEnd(BitWriter& bits, const StreamState& s) {
        if (padded)
            if (const Code* c = harmlessCode(s)) bits.put(c->bits, c->length);
        bits.flush();
    }

    // The best predictor plan when it beats `lzBytes`; channels 0 otherwise.
    AudioPlan bestAudio(const StreamState& before, const std::uint8_t* data, std::size_t size, std::size_t lzBytes) {
        AudioPlan best;
        if (size < kMinAudioSize) return best;
        for (unsigned channels = 1; channels <= 4; ++channels) {
            AudioPlan p = planAudio(before, data, size, channels);
            if (p.bits < best.bits) best = std::move(p);
        }
        if (best.bits + 16 >= lzBytes * 8ull) best = AudioPlan{};
        return best;
    }
};

MemberPacker::MemberPacker(const PackOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->options.method = std::min(options.method, 5u);
    const ParseEffort& e = kEfforts[impl_->options.method];
    impl_->finder.setEffort(e.chainDepth, e.niceLength, e.reach);
}

MemberPacker::~MemberPacker() = default;

PackedMember MemberPacker::pack(const std::uint8_t* data, std::size_t size, bool cipherPadding,
                                const PackProgress& progress) {
    Impl& m = *impl_;
    PackedMember out;
    if (m.options.method == 0 || size == 0) {
        out.data.assign(data, data + size);
        if (progress) progress(size);
        return out;
    }
    m.padded = cipherPadding;
    out.solidMember = m.options.solid && m.started;
    out.method = static_cast<std::uint8_t>(0x30 + m.options.method);
    m.append(data, size);
    std::uint32_t from = static_cast<std::uint32_t>(m.stream.size() - size);

    StreamState lz = m.state;
    out.data = m.packLz(lz, from, progress, out.tables);
    AudioPlan audio;
    if (m.options.multimedia) audio = m.bestAudio(m.state, data, size, out.data.size());
    if (audio.channels) {
        out.data.clear();
        BitWriter bits(out.data);
        sendAudio(bits, m.state, audio);
        m.bitsEnd(bits, m.state);
        out.audioChannels = audio.channels;
        out.tables = 1;
    } else {
        m.state = lz;
    }
    m.started = true;
    if (!m.options.solid && out.data.size() >= size) {
        out.data.assign(data, data + size);
        out.method = 0x30;
        out.audioChannels = 0;
        out.tables = 0;
    }
    return out;
}

}  // namespace rarwriter
