#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/audio_predictor.h"
#include "tests/archive/archive_test_support.h"
#include "tests/archive/rar_stream.h"

using namespace rartest;

namespace {

// The bytes an LZ stream means, built the plain way.
struct Expected {
    Bytes bytes;
    Expected& lit(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The source is looked up anew for each byte, so a copy can read what it has just written.
    // Positions before the start read as 0: after "abc", copy(4, 5) appends 0, 0, 'a', 'b'. The
    // distance must be at least 1.
    Expected& copy(std::size_t length, std::size_t distance) {
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(distance <= bytes.size() ? bytes[bytes.size() - distance] : 0);
        return *this;
    }
};

class UnpackTest : public ::testing::Test {
protected:
    // The expected bytes supply the member's declared size and CRC, so a result of 1 already means
    // that the decoded bytes passed both.
    Extracted run(const Bytes& packed, const Bytes& expected) {
        Archive a;
        Member m;
        m.name = "m";
        m.data = expected;
        m.packed = packed;
        a.members.push_back(m);
        writeArchiveFile(dir.file("a.rar"), a);
        return extract(dir.file("a.rar"), "m");
    }
    void expectDecodes(PackedStream& s, const Expected& e, const char* what) {
        Extracted x = run(s.finish(), e.bytes);
        EXPECT_EQ(x.result, 1) << what;
        EXPECT_EQ(x.data, e.bytes) << what;
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(UnpackTest, LiteralsAndOverlappingMatches) {
    PackedStream s;
    s.lzTable();
    s.literal('x');
    // The distance is shorter than the length, so the source runs into bytes this same match
    // writes.
    s.longMatch(10, 1);  // ten more x
    s.literal('a');
    s.literal('b');
    s.shortMatch(2);  // "ab" again
    expectDecodes(s, Expected{}.lit("x").copy(10, 1).lit("ab").copy(2, 2), "matches");
}

// The distances sit on both sides of each limit. At 0x40000 a written length of 5 decodes to 7
// bytes, which gives 'a', seven zeros and 'b'; a wrong bonus would move the 'b'.
TEST_F(UnpackTest, LongMatchLengthGrowsWithDistance) {
    struct Case {
        std::uint32_t distance;
        unsigned bonus;
    } cases[] = {{0x1FFF, 0}, {0x2000, 1}, {0x3FFFF, 1}, {0x40000, 2}, {0xFFFFF, 2}};
    for (const auto& c : cases) {
        PackedStream s;
        s.lzTable();
        s.literal('a');
        s.longMatch(5, c.distance);
        s.literal('b');
        // The window starts cleared, so a match reaching before the start copies zeros.
        expectDecodes(s, Expected{}.lit("a").copy(5 + c.bonus, c.distance).lit("b"), "bonus");
    }
}

TEST_F(UnpackTest, RememberedDistanceBonusStartsAt0x101) {
    for (std::uint32_t distance : {0x100u, 0x101u}) {
        PackedStream s;
        s.lzTable();
        s.literal('a');
        s.longMatch(5, distance);
        s.remembered(1, 4);
        s.literal('b');
        // Comes on top of the written length of 4, so distance 0x101 gives 12 bytes in all and
        // 0x100 gives 11.
        unsigned extra = distance >= 0x101 ? 1 : 0;
        expectDecodes(s, Expected{}.lit("a").copy(5, distance).copy(4 + extra, distance).lit("b"),
                      "remembered");
    }
}

TEST_F(UnpackTest, RepeatOfLastMatchPushesItsDistanceAgain) {
    PackedStream s;
    s.lzTable();
    s.literal('a');
    s.literal('b');
    s.literal('c');
    s.longMatch(4, 3);
    s.repeatLast();      // 4 more from 3; distance 3 enters the ring a second time
    s.shortMatch(1);     // ring: 3, 3, 1
    s.remembered(2, 3);  // the second newest is 3 only because of the repeat
    // By now 3, 3, 1 and 3 have been pushed, so the fourth newest is in the first slot. Without
    // the push by the repeat just three would be there and this slot would still be unfilled.
    s.remembered(4, 2);  // the oldest of the four, counted modulo 4: the first 3
    expectDecodes(s, Expected{}.lit("abc").copy(4, 3).copy(4, 3).copy(2, 1).copy(3, 3).copy(2, 3),
                  "ring");
}

// Lengths are sent as differences modulo 16, from the previous table when keep is set and from
// zeros when not. Both streams must end in the same table and so decode to the same bytes.
TEST_F(UnpackTest, TableHeaderKeepsOrDropsPreviousLengths) {
    std::vector<std::uint8_t> second(374, 10);
    for (unsigned i = 298; i < 346; ++i) second[i] = 5;  // from 6: a delta of 15, mod 16
    second['A'] = 12;                                     // from 9: a delta of 3
    for (bool keep : {false, true}) {
        PackedStream s;
        s.lzTable();
        s.literal('x');
        // Symbol 269 announces a new table in the middle of a stream.
        s.mainSymbol(269);
        s.lzTable(second, keep);
        // The literal and the match after it use the two parts whose lengths were changed
        // specially, 12 for 'A' and 5 for the distances.
        s.literal('A');
        s.longMatch(3, 2);
        expectDecodes(s, Expected{}.lit("xA").copy(3, 2), keep ? "kept" : "dropped");
    }
}

// Symbol 16 repeats the last length 3 times plus its extra value, 17 writes 3 zeros plus extra and
// 18 writes 11 plus extra. The runs cover positions 0-2, 3-12, 13-18, 19-29 and 30-39, and the
// rest up to 373 is 9.
TEST_F(UnpackTest, CodeLengthRepeatsAndZeroRuns) {
    std::vector<std::uint8_t> lengths(374, 9);
    std::vector<std::pair<unsigned, unsigned>> symbols = {{16, 0}};  // at position 0: three 0s
    for (int i = 0; i < 10; ++i) symbols.push_back({9, 0});
    symbols.push_back({16, 3});   // six more 9s
    symbols.push_back({18, 0});   // eleven 0s
    symbols.push_back({17, 7});   // ten 0s
    for (unsigned i = 40; i < 374; ++i) symbols.push_back({9, 0});
    for (unsigned i = 0; i < 3; ++i) lengths[i] = 0;
    for (unsigned i = 19; i < 40; ++i) lengths[i] = 0;
    PackedStream s;
    s.rawTable(false, false, 1, symbols);
    // The raw symbols went out as they were, so the writer is told which lengths they amount to;
    // both must agree position by position.
    s.useLzLengths(lengths);
    s.literal('x');
    s.literal(5);
    s.longMatch(4, 1);
    Expected e;
    e.lit("x");
    e.bytes.push_back(5);
    expectDecodes(s, e.copy(4, 1), "repeats");
}

TEST_F(UnpackTest, LengthsBeyondASmallerTableAreZero) {
    PackedStream s;
    s.lzTable();
    s.literal('q');
    s.mainSymbol(269);
    s.audioTable(1);  // 257 lengths: positions 257 to 373 must read as 0 afterwards
    s.audioDelta(0, 0);
    s.audioSwitch(0);
    // The kept lengths are the base here. If position 257 still held 9 instead of 0, adding the
    // difference of 9 would give 18, which is 2 modulo 16, and the code for 'z' would shift.
    s.lzTable(uniformLzLengths(), true);
    s.literal('z');
    Expected e;
    e.lit("q");
    e.bytes.push_back(0);  // nothing predicted yet, delta 0
    expectDecodes(s, e.lit("z"), "kept lengths");
}

TEST_F(UnpackTest, TwoChannelAudioAlternatesPredictors) {
    const unsigned deltas[] = {5, 250, 7, 1, 3, 3, 128, 0, 17, 200, 44, 9};
    PackedStream s;
    s.lzTable();
    s.mainSymbol(269);
    s.audioTable(2);
    rarextract::AudioChannel channels[2] = {};
    // One variable serves both channels, while each channel has a predictor state of its own.
    int channelDelta = 0;
    Expected e;
    for (unsigned i = 0; i < std::size(deltas); ++i) {
        s.audioDelta(i % 2, deltas[i]);
        // The expected bytes come from the library's own predictor, so this test checks which
        // channel each byte goes to, not the arithmetic.
        e.bytes.push_back(rarextract::predictAudioByte(channels[i % 2], channelDelta, deltas[i]));
    }
    expectDecodes(s, e, "audio");
}

// Long multimedia runs against the plain predictor: whole frames, switches in the middle of
// a frame, channel counts that change (and with them the channels' byte counts fall out of
// step), a member that ends inside a frame, and more than a window of output.
TEST_F(UnpackTest, LongAudioRunsMatchThePlainPredictor) {
    struct Part {
        unsigned channels;
        std::size_t bytes;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
    } cases[] = {
        {"one channel", {{1, 70001}}},
        {"two channels, switch inside a frame", {{2, 30001}, {2, 40000}}},
        {"three channels", {{3, 50000}, {3, 20002}}},
        {"four channels, switches at every position of a frame", {{4, 20000}, {4, 20001}, {4, 20002}, {4, 20003}}},
        {"four, two, four channels", {{4, 30001}, {2, 1001}, {4, 40002}}},
        {"four channels beyond the window", {{4, 1100003}}},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        PackedStream s;
        s.lzTable();
        s.mainSymbol(269);
        rarextract::AudioChannel channels[4] = {};
        int channelDelta = 0;
        unsigned channel = 0;
        Expected e;
        for (std::size_t p = 0; p < c.parts.size(); ++p) {
            const Part& part = c.parts[p];
            if (p > 0) s.audioSwitch(channel);
            s.audioTable(part.channels, p > 0);
            if (channel >= part.channels) channel = 0;
            for (std::size_t n = 0; n < part.bytes; ++n) {
                // Stretches of one delta push the weights to their bounds.
                unsigned delta = (n / 700) % 4 == 1 ? 0x7F : rng() & 0xFF;
                s.audioDelta(channel, delta);
                e.bytes.push_back(rarextract::predictAudioByte(channels[channel], channelDelta, delta));
                channel = (channel + 1) % part.channels;
            }
        }
        expectDecodes(s, e, c.name);
    }
}

TEST_F(UnpackTest, SolidMembersDecodeLikeOnePiece) {
    PackedStream s;
    s.lzTable();
    for (char c : std::string("solid data ")) s.literal(static_cast<std::uint8_t>(c));
    Bytes first = s.finish();
    s.longMatch(11, 11);  // reaches back into the first member
    s.remembered(1, 5);
    // The same writer goes on without a new table, so the second part can be decoded only with the
    // table, window and distances left by the first.
    Bytes second = s.finish();
    Expected whole = Expected{}.lit("solid data ").copy(11, 11).copy(5, 11);
    // "solid data " has 11 characters, so the first member gets 11 bytes and the second the 16
    // from both matches.
    Bytes a(whole.bytes.begin(), whole.bytes.begin() + 11), b(whole.bytes.begin() + 11, whole.bytes.end());

    Archive archive;
    archive.solid = true;
    Member m1;
    m1.name = "one";
    m1.data = a;
    m1.packed = first;
    Member m2;
    m2.name = "two";
    m2.data = b;
    m2.packed = second;
    m2.extraFlags = 0x0010;
    archive.members = {m1, m2};
    writeArchiveFile(dir.file("solid.rar"), archive);
    EXPECT_EQ(extract(dir.file("solid.rar"), "one").data, a);
    Extracted x = extract(dir.file("solid.rar"), "two");
    EXPECT_EQ(x.result, 1);
    EXPECT_EQ(x.data, b);
}

// Random literals and matches of every kind against the plain byte-by-byte model, over more
// than one window: overlapping matches at every short distance, sources just behind and,
// after the window wrapped, just ahead of the write position, and matches across the wrap.
TEST_F(UnpackTest, RandomMatchesAgreeWithAByteByByteCopy) {
    // A fixed seed lets a failure be repeated.
    std::mt19937 rng(99);
    PackedStream s;
    s.lzTable();
    Expected e;
    std::uint32_t ring[4] = {}, counter = 0, lastDistance = 0, lastLength = 0;
    auto bonus = [](std::uint32_t d) { return (d >= 0x2000) + (d >= 0x40000); };
    // The stored length includes the bonus, because a repeat takes it over without adding one
    // again.
    auto push = [&](std::uint32_t d, std::uint32_t length) {
        ring[counter++ & 3] = lastDistance = d;
        lastLength = length;
    };
    for (std::uint32_t n = 0; e.bytes.size() < 0x100000 + 300000; ++n) {
        // The four forced long matches also give the repeat a length and distance to use.
        unsigned kind = n < 4 ? 5 : rng() % 16;  // four distances remembered before any reuse
        if (kind < 5) {
            std::uint8_t b = static_cast<std::uint8_t>(rng() % 7 + 'a');
            s.literal(b);
            e.bytes.push_back(b);
        } else if (kind < 11) {
            unsigned length = rng() % 2 ? 3 + rng() % 20 : 3 + rng() % 256;
            std::uint32_t d;
            switch (rng() % 4) {
                case 0: d = 1 + rng() % 24; break;
                case 1: d = 0x100000 - rng() % (rng() % 2 ? 16 : 300); break;  // ahead once wrapped
                default: d = 1 + rng() % 0x100000; break;
            }
            s.longMatch(length, d);
            push(d, length + bonus(d));
            e.copy(length + bonus(d), d);
        } else if (kind < 13) {
            std::uint32_t d = 1 + rng() % 255;
            s.shortMatch(d);
            push(d, 2);
            e.copy(2, d);
        } else if (kind < 15) {
            unsigned which = 1 + rng() % 4, length = 2 + rng() % 200;
            // Read before push moves the counter: with which at 1 this is the newest distance, at
            // 4 the oldest.
            std::uint32_t d = ring[(counter - which) & 3];
            // The bonuses add up: a distance of 0x40000 gets 2 for its size and 1 more for being
            // remembered.
            std::uint32_t total = length + bonus(d) + (d >= 0x101);
            s.remembered(which, length);
            push(d, total);
            e.copy(total, d);
        } else {
            s.repeatLast();
            ring[counter++ & 3] = lastDistance;
            e.copy(lastLength, lastDistance);
        }
    }
    expectDecodes(s, e, "random matches");
}

TEST_F(UnpackTest, OutputBeyondTheMemberIsAnOverrun) {
    LogCapture log;
    PackedStream s;
    s.lzTable();
    s.literal('a');
    s.longMatch(10, 1);
    // The stream makes 11 bytes for a member of 3. The overrun does not replace the CRC check, so
    // both entries are expected.
    Extracted x = run(s.finish(), bytesOf("aaa"));
    EXPECT_EQ(x.result, 0);
    EXPECT_TRUE(log.has("Fatal! Buffer overrun during decompression!"));
    EXPECT_TRUE(log.has("CRC32 error - file couldn't be decompressed correctly!"));
}

TEST_F(UnpackTest, EmptyMemberDecodesNothing) {
    PackedStream s;
    s.lzTable();
    Extracted x = run(s.finish(), {});
    EXPECT_EQ(x.result, 1);
    EXPECT_TRUE(x.data.empty());
}

// A stream that stops early (here: right after its table) must end the member, not spin
// on table switches or zeros.
TEST_F(UnpackTest, TruncatedStreamEndsTheMember) {
    LogCapture log;
    PackedStream s;
    s.lzTable();
    s.literal('a');
    // The member claims 100000 bytes and the stream holds one literal, so the decoder has to
    // notice the end of its input.
    Extracted x = run(s.finish(), Bytes(100000, 'a'));
    EXPECT_EQ(x.result, 0);
    EXPECT_TRUE(log.has("Packed data ended before the member was complete."));
}
