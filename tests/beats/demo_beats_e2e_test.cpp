// demo-beats run as a program on synthetic music with known beats: the tempo and every beat
// against the truth, the bars, --bpm and --meter, bad input, and the written file run by a
// show script through the Lua 4.0 front end (demo-check).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/beats/synth_music.h"
#include "tests/democheck/demo_check_run.h"

namespace fs = std::filesystem;

namespace {

using democheck::Result;
using democheck::slurp;

Result runBeats(const fs::path& scratch, const std::string& args) {
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string command = "'" DEMO_BINARY_DIR "/bin/demo-beats' " + args + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// The numbers of `name = {...}` (a table) or `name = N` in the written file.
std::vector<double> field(const std::string& text, const std::string& name) {
    std::vector<double> values;
    const size_t at = text.find("\n" + name + " = ");
    if (at == std::string::npos) return values;
    const char* p = text.c_str() + at + name.size() + 4;
    if (*p != '{') return {std::strtod(p, nullptr)};
    for (++p; *p && *p != '}';) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = end;
    }
    return values;
}

// The largest distance from a time in `a` to the nearest in `b`.
double worstDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0;
    for (double t : a) {
        double nearest = 1e9;
        for (double u : b) nearest = std::min(nearest, std::fabs(t - u));
        worst = std::max(worst, nearest);
    }
    return worst;
}

class DemoBeats : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("demo-beats-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the pattern as `file`, runs the tool on it with `args`; the written file's text.
    std::string analyse(const synth::Pattern& p, const std::string& file, const std::string& args = "") {
        const fs::path music = root_ / file, out = root_ / "beats.lua";
        EXPECT_TRUE(synth::write(music.string(), synth::render(p)));
        const Result r = runBeats(root_, "'" + music.string() + "' --out '" + out.string() + "' " + args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "");
        return slurp(out);
    }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
};

struct Case {
    const char* name;
    synth::Pattern pattern;
    const char* file;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

synth::Pattern pattern(double bpm, double lead = 0, bool pad = false, bool swing = false, double noise = 0.05) {
    synth::Pattern p;
    p.bpm = bpm, p.lead = lead, p.pad = pad, p.swing = swing, p.noise = noise;
    return p;
}

const Case kCases[] = {
    {"kick90", pattern(90), "music.wav"},
    {"kick120", pattern(120, 0, false, false, 0.15), "music.wav"},
    {"kick128", pattern(128), "music.ogg"},
    {"kick174", pattern(174), "music.wav"},
    {"pad100", pattern(100, 0, true), "music.wav"},
    {"silence2s", pattern(110, 2), "music.wav"},
    {"swing96", pattern(96, 0, false, true), "music.wav"},
};

class Accuracy : public DemoBeats, public ::testing::WithParamInterface<Case> {};

// Steady music: the tempo within 0.5 BPM, every beat of the music found within 15 ms and
// nothing else called a beat; bars on the loud first beat of each bar, every 4 beats.
TEST_P(Accuracy, TempoAndEveryBeat) {
    const Case& c = GetParam();
    const std::string text = analyse(c.pattern, c.file);
    const std::vector<double> truth = synth::beatTimes(c.pattern), beats = field(text, "beats");
    const std::vector<double> bpm = field(text, "bpm"), bars = field(text, "bars");
    ASSERT_EQ(bpm.size(), 1u) << text.substr(0, 400);
    ASSERT_FALSE(beats.empty()) << text.substr(0, 400);
    const double missed = worstDistance(truth, beats), extra = worstDistance(beats, truth);
    std::printf("%s: bpm %.3f (true %.3f), beats %zu of %zu, worst beat error %.1f ms\n", c.name, bpm[0],
                c.pattern.bpm, beats.size(), truth.size(), 1000 * std::max(missed, extra));
    EXPECT_NEAR(bpm[0], c.pattern.bpm, 0.5);
    EXPECT_LE(missed, 0.015) << "a beat of the music has no beat near it";
    EXPECT_LE(extra, 0.015) << "a beat where the music has none";
    EXPECT_EQ(field(text, "meter"), std::vector<double>{4});
    std::vector<double> trueBars;
    for (size_t k = 0; k < truth.size(); k += 4) trueBars.push_back(truth[k]);
    EXPECT_EQ(bars.size(), trueBars.size());
    EXPECT_LE(worstDistance(bars, trueBars), 0.015);
    EXPECT_FALSE(field(text, "onsets").empty());
    EXPECT_EQ(field(text, "rms").size(), size_t(std::ceil(c.pattern.seconds * 50)));
}

INSTANTIATE_TEST_SUITE_P(Synthetic, Accuracy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --bpm: the tempo as given, only the phase found (here after 1.3 s of silence); --meter
// forces the bar, and a pattern accented every third beat is guessed as 3.
TEST_F(DemoBeats, KnownTempoAndMeter) {
    synth::Pattern late = pattern(120, 1.3);
    std::string text = analyse(late, "late.wav", "--bpm 120");
    EXPECT_EQ(field(text, "bpm"), std::vector<double>{120});
    EXPECT_LE(worstDistance(synth::beatTimes(late), field(text, "beats")), 0.015);
    EXPECT_LE(worstDistance(field(text, "beats"), synth::beatTimes(late)), 0.015);

    synth::Pattern waltz = pattern(150);
    waltz.meter = 3;
    const std::vector<double> truth = synth::beatTimes(waltz);
    text = analyse(waltz, "waltz.wav");
    EXPECT_EQ(field(text, "meter"), std::vector<double>{3});
    const std::vector<double> bars = field(text, "bars");
    ASSERT_GE(bars.size(), 2u);
    EXPECT_NEAR(bars[0], truth[0], 0.015);
    EXPECT_NEAR(bars[1], truth[3], 0.015);
    text = analyse(waltz, "waltz.wav", "--meter 4");
    EXPECT_EQ(field(text, "meter"), std::vector<double>{4});
    EXPECT_NEAR(field(text, "bars")[1], truth[4], 0.015);
}

// A tempo that changes halfway is not one grid: the beats are the tracker's and follow it.
TEST_F(DemoBeats, ChangingTempoKeepsTheTrackedBeats) {
    synth::Pattern slow = pattern(100), fast = pattern(140);
    slow.seconds = fast.seconds = 15;
    std::vector<float> samples = synth::render(slow), second = synth::render(fast);
    samples.insert(samples.end(), second.begin(), second.end());
    const fs::path music = root_ / "change.wav", out = root_ / "beats.lua";
    ASSERT_TRUE(synth::write(music.string(), samples));
    const Result r = runBeats(root_, "'" + music.string() + "' --out '" + out.string() + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string text = slurp(out);
    EXPECT_NE(text.find("not steady"), std::string::npos) << text.substr(0, 300);
    std::vector<double> early, late;
    const std::vector<double> beats = field(text, "beats");
    for (size_t i = 1; i < beats.size(); ++i)
        (beats[i] < 15 ? early : late).push_back(beats[i] - beats[i - 1]);
    ASSERT_GE(early.size(), 4u);
    ASSERT_GE(late.size(), 4u);
    std::sort(early.begin(), early.end());
    std::sort(late.begin(), late.end());
    EXPECT_NEAR(early[early.size() / 2], 0.6, 0.03);
    EXPECT_NEAR(late[late.size() / 2], 60.0 / 140, 0.03);
}

// Usage errors exit 2 with the usage, files it cannot read or write exit 1, each with a
// message naming the problem; --help prints the usage on standard output.
TEST_F(DemoBeats, BadInput) {
    write(root_ / "text.ogg", "not music\n");
    write(root_ / "empty.wav", "");
    ASSERT_TRUE(synth::write((root_ / "ok.wav").string(), synth::render(pattern(120))));
    const std::string dir = "'" + root_.string() + "/";
    const struct {
        std::string args;
        int exit;
        const char* message;
    } cases[] = {
        {"", 2, "demo-beats: no music file\nusage: demo-beats"},
        {dir + "ok.wav' --bpm", 2, "--bpm needs a tempo"},
        {dir + "ok.wav' --bpm 0", 2, "--bpm needs a tempo"},
        {dir + "ok.wav' --bpm 12x", 2, "--bpm needs a tempo"},
        {dir + "ok.wav' --meter 2.5", 2, "--meter needs a whole number"},
        {dir + "ok.wav' --out", 2, "--out needs a file name"},
        {dir + "ok.wav' --fast", 2, "unknown option --fast"},
        {dir + "ok.wav' " + dir + "ok.wav'", 2, "only one music file"},
        {dir + "missing.ogg'", 1, "missing.ogg: No such file or directory"},
        {dir + "text.ogg'", 1, "text.ogg: not a music file loadmusic can play"},
        {dir + "empty.wav'", 1, "empty.wav: not a music file loadmusic can play"},
        {dir + "'", 1, "cannot read"},
        {dir + "ok.wav' --out " + dir + "no/such/dir.lua'", 1, "cannot write"},
    };
    for (const auto& c : cases) {
        const Result r = runBeats(root_, c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    const Result help = runBeats(root_, "--help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("usage: demo-beats MUSIC", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // Silence has no beats, and says so.
    ASSERT_TRUE(synth::write((root_ / "silence.wav").string(), std::vector<float>(synth::kRate * 5, 0.0f)));
    const Result silence = runBeats(root_, dir + "silence.wav'");
    EXPECT_EQ(silence.exit, 0) << silence.err;
    EXPECT_EQ(field(silence.out, "bpm"), std::vector<double>{0});
    EXPECT_NE(silence.out.find("\nbeats = {}\nbars = {}\n"), std::string::npos) << silence.out.substr(0, 300);
    EXPECT_NE(silence.out.find("No beats were found"), std::string::npos);
    // Without --out the file goes to standard output.
    const Result stdoutRun = runBeats(root_, dir + "ok.wav'");
    EXPECT_EQ(stdoutRun.exit, 0) << stdoutRun.err;
    EXPECT_EQ(field(stdoutRun.out, "bpm").size(), 1u) << stdoutRun.out.substr(0, 200);
}

// Ten minutes of music at 174 BPM: the written file runs in a show script through the
// Lua 4.0 front end (demo-check), which sees the same tables and places a key on each beat.
TEST_F(DemoBeats, TenMinutesRunInAShowScript) {
    synth::Pattern p = pattern(174);
    p.seconds = 600;
    const fs::path show = root_ / "show";
    fs::create_directories(show / "data");
    const std::string text = analyse(p, "show/data/music.wav");
    fs::rename(root_ / "beats.lua", show / "data/beats.lua");
    const size_t beats = field(text, "beats").size(), bars = field(text, "bars").size();
    const size_t onsets = field(text, "onsets").size(), rms = field(text, "rms").size();
    ASSERT_GT(beats, 1700u);
    EXPECT_EQ(rms, 30000u);
    write(show / "demo.ini", "packed 0\nsetup 0\nzb24bit 0\n");
    write(show / "data/script.lua",
          "setendtime(600)\n"
          "loadmusic(\"data/music.wav\")\n"
          "dofile(\"data/beats.lua\")\n"
          "print(\"beats \" .. getn(beats) .. \" bars \" .. getn(bars) .. \" onsets \" .. getn(onsets) ..\n"
          "      \" rms \" .. getn(rms) .. \" meter \" .. meter)\n"
          "l = layer(0, \"\", 2, 2, 1)\n"
          "start(0, l)\n"
          "for i = 1, getn(beats) do setimagecolor(beats[i], l, 255, 255, 255, 255) end\n");
    const Result r = democheck::runDemoCheck(show, "", root_ / "check");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("beats " + std::to_string(beats) + " bars " + std::to_string(bars) + " onsets " +
                         std::to_string(onsets) + " rms " + std::to_string(rms) + " meter 4\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.out.find("keys: colour " + std::to_string(beats + 1)), std::string::npos) << r.out;
}

// The example show's beats file, written at build time from its generated music: a kick at
// 120 BPM under an arpeggio in threes, which a tracker may take for 160 BPM.
TEST(ExampleShowBeats, MatchTheGeneratorsTempo) {
    const std::string text = slurp(fs::path(EXAMPLE_SHOW_DIR) / "data/beats.lua");
    const std::vector<double> bpm = field(text, "bpm"), beats = field(text, "beats"), bars = field(text, "bars");
    ASSERT_EQ(bpm.size(), 1u) << text.substr(0, 300);
    EXPECT_NEAR(bpm[0], 120, 0.5);
    std::vector<double> truth, trueBars;
    for (int k = 0; k < 16; ++k) truth.push_back(k * 0.5);
    for (int k = 0; k < 16; k += 4) trueBars.push_back(k * 0.5);
    EXPECT_EQ(beats.size(), truth.size());
    EXPECT_LE(worstDistance(beats, truth), 0.015);
    EXPECT_LE(worstDistance(truth, beats), 0.015);
    EXPECT_EQ(bars.size(), trueBars.size());
    EXPECT_LE(worstDistance(bars, trueBars), 0.015);
}

}  // namespace
