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
    {0, 0, 0}, {2, 16, 1u << 15, 16}, {4, 32, 1u << 15, 32}, {128, 128, 1u << 15, 64, 8, 4}, {48, 258, kWindowSize}, {400, 258, kWindowSize, 0, 16, 4, 32},
};
constexpr std::uint32_t kSegment = 1u << 16;
// The effort from which the parser looks for the cheapest path instead of the best step.
constexpr unsigned kOptimalFrom = 5;
// The stream's buffer drops all but the window before the parse once it grows past this.
constexpr std::size_t kCompactAt = 64u << 20;
// Members shorter than this are not worth a predictor trial.
constexpr std::size_t kMinAudioSize = 256;

// Flat guesses in bits, for a stream that has no LZ tables yet: 8 for a literal, 7 for the other
// main symbols. The average is scaled by 16, so 8 bits is 128.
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
    // Reached when no symbol but the switch has a code; bitsEnd then adds nothing.
    return nullptr;
}

// Bytes past a segment a parse may read: matches reach at most 260 bytes past its end.
constexpr std::uint32_t kLookahead = 300;

// A member being packed: the codes it moves through, its bits so far and where its parse is.
struct OpenMember {
    OpenMember(MatchFinder& finder, const ParseEffort& effort, const StreamState& start, bool cheapest)
        : state(start), parser(finder, effort), optimal(finder, effort), cheapestPaths(cheapest) {}
    StreamState state;
    std::vector<std::uint8_t> bytes;  // packed bytes not yet handed out
    BitWriter bits{bytes};
    LzBlockCoder coder{bits, state};
    LzParser parser;
    OptimalParser optimal;
    bool cheapestPaths;
    SymbolCosts costs = startingCosts();
    std::vector<Token> tokens;
    std::uint32_t pos = 0;     // the next stream position to parse
    std::uint64_t parsed = 0;  // member bytes parsed
    std::uint64_t fed = 0;     // member bytes given
    bool continues = false;    // continues the stream of an earlier member
    PackProgress progress;     // the latest feed's
};

}  // namespace

struct MemberPacker::Impl {
    PackOptions options;
    MatchFinder finder;
    StreamState state;
    std::vector<std::uint8_t> stream;  // the window and the bytes not yet parsed
    bool started = false;              // a compressed member has been packed
    bool padded = false;
    std::unique_ptr<OpenMember> open;
    std::uint64_t storedBytes = 0;  // of the member being stored

    // Drops all but the window before the parse position once the buffer would grow past
    // kCompactAt, so memory stays bounded however long the stream runs.
    void compact(std::size_t adding) {
        if (stream.size() + adding <= kCompactAt || open->pos <= kWindowSize) return;
        std::uint32_t shift = open->pos - kWindowSize;
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(shift));
        finder.rebase(shift);
        open->pos -= shift;
    }

    // Parses whole segments while a segment and its lookahead are there; everything at the end.
    void parseAvailable(bool last, const PackProgress& progress) {
        OpenMember& m = *open;
        const auto end = static_cast<std::uint32_t>(stream.size());
        while (m.pos < end && (last || end - m.pos >= kSegment + kLookahead)) {
            std::uint32_t to = end - m.pos > kSegment ? m.pos + kSegment : end;
            m.tokens.clear();
            std::uint32_t next = m.cheapestPaths ? m.optimal.parse(stream.data(), m.pos, to, end, m.state, m.costs, m.tokens)
                                                 : m.parser.parse(stream.data(), m.pos, to, end, m.state, m.costs, m.tokens);
            m.coder.add(m.tokens);
            m.costs.fromLengths(m.coder.latestLengths(), 15);
            LzFrequencies f;
            for (const Token& t : m.tokens) f.count(t);
            m.costs.averageLiterals(f.main);
            m.parsed += next - m.pos;
            m.pos = next;
            if (progress) progress(static_cast<std::size_t>(m.parsed));
        }
    }

    void handOut(std::vector<std::uint8_t>& out) {
        out.insert(out.end(), open->bytes.begin(), open->bytes.end());
        open->bytes.clear();
    }

    void bitsEnd(BitWriter& bits, const StreamState& s) {
        if (padded)
            if (const Code* c = harmlessCode(s)) bits.put(c->bits, c->length);
        bits.flush();
    }

    // The best predictor plan when it beats `lzBytes` by a 64th at least; channels 0
    // otherwise. A plan that saves less is not worth the predictor it leaves: in a solid
    // stream the next member starts from it, and weights that move one step per 32 bytes can
    // settle where they fit that member badly for all of it (noise coded by one predictor
    // made the 4-channel records after it 25 % larger).
    AudioPlan bestAudio(const StreamState& before, const std::uint8_t* data, std::size_t size, std::size_t lzBytes) {
        AudioPlan best;
        if (size < kMinAudioSize) return best;
        for (unsigned channels = 1; channels <= 4; ++channels) {
            AudioPlan p = planAudio(before, data, size, channels);
            if (p.bits < best.bits) best = std::move(p);
        }
        if (best.bits + 16 + lzBytes * 8ull / 64 >= lzBytes * 8ull) best = AudioPlan{};
        return best;
    }
};

MemberPacker::MemberPacker(const PackOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->options.method = std::min(options.method, 5u);
    const ParseEffort& e = kEfforts[impl_->options.method];
    impl_->finder.setEffort(e.chainDepth, e.niceLength, e.reach, e.goodLength, e.hashedBytes, e.threeByteDepth);
}

MemberPacker::~MemberPacker() = default;

void MemberPacker::begin(bool cipherPadding) {
    Impl& m = *impl_;
    m.padded = cipherPadding;
    m.storedBytes = 0;
    if (m.options.method == 0) return;
    if (!m.options.solid) {
        m.stream.clear();
        m.finder.reset();
        m.state = StreamState{};
    }
    m.open = std::make_unique<OpenMember>(m.finder, kEfforts[m.options.method], m.state,
                                          m.options.method >= kOptimalFrom);
    OpenMember& o = *m.open;
    if (o.state.haveTables && !o.state.audioMode) o.costs.fromLengths(o.state.lzLengths, 15);
    o.pos = static_cast<std::uint32_t>(m.stream.size());
    o.continues = m.options.solid && m.started;
}

void MemberPacker::feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                        const PackProgress& progress) {
    Impl& m = *impl_;
    if (!m.open) {
        out.insert(out.end(), data, data + size);
        m.storedBytes += size;
        if (progress) progress(static_cast<std::size_t>(m.storedBytes));
        return;
    }
    m.compact(size);
    m.stream.insert(m.stream.end(), data, data + size);
    m.open->fed += size;
    m.open->progress = progress;
    m.parseAvailable(false, progress);
    m.handOut(out);
}

PackedMember MemberPacker::end(std::vector<std::uint8_t>& out) {
    Impl& m = *impl_;
    PackedMember packed;
    if (!m.open || m.open->fed == 0) {  // stored, and an empty member changes no stream
        m.open.reset();
        return packed;
    }
    OpenMember& o = *m.open;
    m.parseAvailable(true, o.progress);
    o.coder.finish();
    m.bitsEnd(o.bits, o.state);
    m.handOut(out);
    packed.method = static_cast<std::uint8_t>(0x30 + m.options.method);
    packed.solidMember = o.continues;
    packed.tables = o.coder.tablesSent();
    m.state = o.state;
    m.started = true;
    m.open.reset();
    return packed;
}

bool MemberPacker::shouldStore(std::uint64_t size, std::uint64_t packedSize) const {
    return !impl_->options.solid && impl_->options.method != 0 && packedSize >= size;
}

PackedMember MemberPacker::pack(const std::uint8_t* data, std::size_t size, bool cipherPadding,
                                const PackProgress& progress) {
    Impl& m = *impl_;
    PackedMember out;
    if (m.options.method == 0 || size == 0) {
        out.data.assign(data, data + size);
        if (progress) progress(size);
        return out;
    }
    begin(cipherPadding);
    const StreamState before = m.state;
    std::vector<std::uint8_t> lzBytes;
    feed(data, size, lzBytes, progress);
    out = end(lzBytes);
    out.data = std::move(lzBytes);
    AudioPlan audio;
    if (m.options.multimedia) audio = m.bestAudio(before, data, size, out.data.size());
    if (audio.channels) {
        m.state = before;
        out.data.clear();
        BitWriter bits(out.data);
        sendAudio(bits, m.state, audio);
        m.bitsEnd(bits, m.state);
        out.audioChannels = audio.channels;
        out.tables = 1;
    }
    if (shouldStore(size, out.data.size())) {
        out.data.assign(data, data + size);
        out.method = 0x30;
        out.audioChannels = 0;
        out.tables = 0;
    }
    return out;
}

}  // namespace rarwriter
