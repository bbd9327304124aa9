// Every archive the writer makes extracts with the reader: the corpus through every
// method, solid and not, with and without a password and the multimedia mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "archive/writer/member_packer.h"
#include "tests/archive_writer/writer_corpus.h"

using namespace writertest;

namespace {

const Corpus& corpus() {
    static const Corpus c = standardCorpus();
    return c;
}

using Variant = std::tuple<unsigned, bool, bool, bool>;  // method, solid, password, multimedia

class WriterRoundTrip : public ::testing::TestWithParam<Variant> {};

TEST_P(WriterRoundTrip, EveryMemberExtractsUnchanged) {
    auto [method, solid, password, multimedia] = GetParam();
    rartest::ScratchDir dir;
    writeCorpus(dir.file("in"), corpus());
    rarwriter::WriteOptions options;
    options.pack = {method, solid, multimedia};
    if (password) options.password = "pass word 2";
    expectRoundTrip(dir.file("in"), corpus(), dir.file("out.rar"), options);
    if (password) {
        // Nothing of the text is left in the clear, and a wrong password fails the CRC check.
        Bytes archive = rartest::bytesOf(rartest::readText(dir.file("out.rar")));
        const Bytes& text = corpus().at("text.txt");
        Bytes probe(text.begin() + 1000, text.begin() + 1032);
        EXPECT_TRUE(std::search(archive.begin(), archive.end(), probe.begin(), probe.end()) == archive.end());
        EXPECT_EQ(rartest::extract(dir.file("out.rar"), "text.txt", "pass word 3").result, 0);
    }
}

std::string variantName(const ::testing::TestParamInfo<Variant>& info) {
    auto [method, solid, password, multimedia] = info.param;
    return "m" + std::to_string(method) + (solid ? "_solid" : "") + (password ? "_password" : "") +
           (multimedia ? "_mm" : "");
}

INSTANTIATE_TEST_SUITE_P(AllOptions, WriterRoundTrip,
                         ::testing::Combine(::testing::Range(0u, 6u), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Bool()),
                         variantName);

rarwriter::PackedMember packAlone(const Bytes& data, const rarwriter::PackOptions& options) {
    rarwriter::MemberPacker packer(options);
    return packer.pack(data.data(), data.size(), false);
}

TEST(WriterChoices, MultimediaModeOnlyWhereItPacksSmaller) {
    Bytes wav = speechWav();
    ASSERT_FALSE(wav.empty());
    auto lz = packAlone(wav, {5, false, false});
    auto mm = packAlone(wav, {5, false, true});
    EXPECT_EQ(lz.audioChannels, 0u);
    EXPECT_GT(mm.audioChannels, 0u);
    EXPECT_LT(mm.data.size(), lz.data.size());
    Bytes text = wordText(100000, 5);
    auto textMm = packAlone(text, {5, false, true});
    EXPECT_EQ(textMm.audioChannels, 0u);
    EXPECT_EQ(textMm.data, packAlone(text, {5, false, false}).data);
}

TEST(WriterChoices, TablesSwitchWhenStatisticsChange) {
    Bytes text = wordText(300000, 9), binary = records(20000);
    Bytes mixed = text;
    mixed.insert(mixed.end(), binary.begin(), binary.end());
    auto uniform = packAlone(text, {3, false, false});
    auto changing = packAlone(mixed, {3, false, false});
    // The records get tables of their own.
    EXPECT_GT(changing.tables, uniform.tables);
    // The switch pays: within 1% of packing the two parts on their own, each with its own
    // statistics from the start.
    std::size_t apart = uniform.data.size() + packAlone(binary, {3, false, false}).data.size();
    EXPECT_LE(changing.data.size(), apart + apart / 100);
}

TEST(WriterChoices, MoreEffortPacksTighterAndIncompressibleDataIsStored) {
    Bytes data = beyondWindow();
    std::size_t previous = data.size();
    for (unsigned m = 1; m <= 5; m += 2) {
        auto p = packAlone(data, {m, false, false});
        EXPECT_EQ(p.method, 0x30 + m);
        EXPECT_LT(p.data.size(), previous) << "m" << m;
        previous = p.data.size();
    }
    auto random = packAlone(randomBytes(50000, 4), {3, false, false});
    EXPECT_EQ(random.method, 0x30);
    EXPECT_EQ(random.data.size(), 50000u);
}

}  // namespace

namespace {

// A random block, zeros, the block again: the copy is a match at exactly `distance`, on
// both sides of each threshold where matches get longer, out to the window's end.
TEST(WriterChoices, FarMatchesAtTheBonusThresholdsRoundTrip) {
    for (std::uint32_t distance : {0x100u, 0x101u, 0x1FFFu, 0x2000u, 0x3FFFFu, 0x40000u, 0xFFFFFu}) {
        SCOPED_TRACE(distance);
        const Bytes block = randomBytes(std::min<std::uint32_t>(65536, distance / 2), distance);
        Bytes data = block;
        data.resize(distance, 0);
        data.insert(data.end(), block.begin(), block.end());
        rartest::ScratchDir dir;
        Corpus c = {{"far.bin", data}};
        writeCorpus(dir.file("in"), c);
        rarwriter::WriteOptions options;
        options.pack = {5, false, false};
        expectRoundTrip(dir.file("in"), c, dir.file("far.rar"), options);
        if (block.size() >= 4096) {
            // The second block costs next to nothing: it went out as matches.
            EXPECT_LT(std::filesystem::file_size(dir.file("far.rar")), block.size() * 3 / 2);
        }
    }
}

}  // namespace

namespace {

// The cheapest-path parser of -m5 where its shortcuts and limits are: runs long enough to be
// taken at once (with bytes that break them), a two-byte pattern repeated at one remembered
// distance, matches across the 64 KB stretches it parses at a time, files too short for a
// match, each alone and in one solid stream.
TEST(WriterChoices, CheapestPathsRoundTripOnRunsAndRepeats) {
    Bytes runs(300000, 0);
    for (std::size_t i = 1000; i < runs.size(); i += 7919) runs[i] = static_cast<std::uint8_t>(i);
    Bytes pattern;
    for (int i = 0; i < 50000; ++i) pattern.push_back(i % 2 ? 'b' : 'a');
    Bytes stretches = wordText(40000, 21);
    stretches.insert(stretches.end(), stretches.begin(), stretches.begin() + 40000);
    Corpus c = {{"runs.bin", runs},  {"pattern.txt", pattern}, {"stretches.txt", stretches},
                {"two.bin", {1, 2}}, {"three.bin", {7, 7, 7}}, {"records.bin", records(30000)}};
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "alone");
        rartest::ScratchDir dir;
        writeCorpus(dir.file("in"), c);
        rarwriter::WriteOptions options;
        options.pack = {5, solid, false};
        expectRoundTrip(dir.file("in"), c, dir.file("a.rar"), options);
    }
    EXPECT_LT(packAlone(runs, {5, false, false}).data.size(), runs.size() / 100);
    // Records of slowly changing fields: the cheapest path takes the remembered distances
    // that the best single steps miss.
    Bytes r = records(30000);
    EXPECT_LT(packAlone(r, {5, false, false}).data.size() * 100, packAlone(r, {4, false, false}).data.size() * 92);
}

// Packing in windows of any size gives the bytes of packing the member whole, in a solid
// stream too (the second member continues the first's).
TEST(WriterWindows, AnyWindowSizeGivesTheBytesOfTheWholeMember) {
    Bytes first = wordText(400000, 3), second = records(30000);
    const Bytes noise = randomBytes(70000, 6);
    second.insert(second.end(), noise.begin(), noise.end());
    for (unsigned method : {1u, 3u, 5u}) {
        for (bool solid : {false, true}) {
            rarwriter::MemberPacker whole({method, solid, false});
            auto wholeFirst = whole.pack(first.data(), first.size(), true);
            auto wholeSecond = whole.pack(second.data(), second.size(), true);
            for (std::size_t window : {std::size_t{1}, std::size_t{4093}, std::size_t{65836}, std::size_t{1} << 20}) {
                SCOPED_TRACE("m" + std::to_string(method) + (solid ? " solid" : "") + " window " +
                             std::to_string(window));
                rarwriter::MemberPacker packer({method, solid, false});
                for (const auto* expected : {&wholeFirst, &wholeSecond}) {
                    const Bytes& data = expected == &wholeFirst ? first : second;
                    Bytes out;
                    packer.begin(true);
                    for (std::size_t at = 0; at < data.size(); at += window)
                        packer.feed(data.data() + at, std::min(window, data.size() - at), out);
                    rarwriter::PackedMember end = packer.end(out);
                    EXPECT_EQ(end.method, expected->method);
                    EXPECT_EQ(end.solidMember, expected->solidMember);
                    EXPECT_TRUE(out == expected->data) << out.size() << " bytes instead of " << expected->data.size();
                }
            }
        }
    }
}

// A member longer than the stream's buffer: the buffer drops all but the window part way
// through the member, and the member still extracts.
TEST(WriterWindows, AMemberLongerThanTheBufferRoundTrips) {
    rartest::ScratchDir dir;
    Corpus c = {{"long.txt", wordText(80u << 20, 11)}};
    writeCorpus(dir.file("in"), c);
    rarwriter::WriteOptions options;
    options.pack = {1, false, false};
    expectRoundTrip(dir.file("in"), c, dir.file("long.rar"), options);
    EXPECT_LT(std::filesystem::file_size(dir.file("long.rar")), (80u << 20) / 2);
}

}  // namespace
