// Small scripts and exactly what the console shows for them.
#include "tests/archive/rar_writer.h"
#include "tests/script/script_fixture.h"

namespace {

// Runs small scripts through the script host and compares success, standard output and standard
// error with exact texts. A table of one-script cases feeds a parameterised test, and the tests
// after it cover what takes more than one run or other data: a missing script, packed archives,
// reloads, failed runs, effect modules and the show's times and clear colour. Several of them rely
// on the Lua state and the show outliving a single run.
struct ScriptCase {
    const char* name;
    const char* script;
    bool ok;
    const char* out;
    const char* err;
};

// Wrong arguments raise an error that stops the script, while a missing file is only reported on
// standard output and the script goes on. The host's own errors carry no file or line; Lua's do.
// Layer and kind numbers are cut towards zero, so 7.9 is kind 7 and -0.5 is layer 0. In the
// degrees case sin(90) is about 1, and floor(sin(90) + 0.5) gives 1 even if the sine falls
// slightly short.
const ScriptCase kCases[] = {
    {"layer returns consecutive indices", "print(layer(7), layer(7), layer(7))\n", true,
     "0\t1\t2\n", ""},
    {"unknown kind", "layer(1)\n", false, "", "error: Invalid effect id for 'layer'\n"},
    {"kind id is truncated: 7.9 is 7", "print(layer(7.9))\n", true, "0\n", ""},
    {"failing init", "layer(8)\n", false, "", "error: Failed to init effect\n"},
    {"start on a bad layer", "start(0, 0)\n", false, "", "error: Invalid layer id for 'start'\n"},
    {"stop reports 'end'", "l = layer(7)\nstop(1, l + 1)\n", false, "",
     "error: Invalid layer id for 'end'\n"},
    {"clear on a negative layer", "layer(7)\nclear(-1, 1, 1)\n", false, "",
     "error: Invalid layer id for 'clear'\n"},
    {"-0.5 truncates to layer 0", "layer(7)\nstart(0, -0.5)\nprint('ok')\n", true, "ok\n", ""},
    {"key function out of range", "layer(7)\nsettestkey(0, 5, 1)\n", false, "",
     "error: Invalid layer id for some effect method (out of range)\n"},
    {"a non-number layer reads as 0", "layer(7)\nstart(0, 'x')\nprint('ok')\n", true, "ok\n",
     ""},
    {"loadtexture with two arguments", "loadtexture('a.png', 'b.png')\nprint('not reached')\n",
     false, "", "error: Bad params for loadtexture\n"},
    {"loadtexture with none", "loadtexture()\n", false, "", "error: Bad params for loadtexture\n"},
    {"loadtexture with nil", "loadtexture(nil)\n", false, "",
     "error: Bad params for loadtexture\n"},
    {"loadalphatexture with one", "loadalphatexture('a.png')\n", false, "",
     "error: Bad params for loadalphatexture\n"},
    {"createcapturetexture with two", "createcapturetexture('c', 64)\n", false, "",
     "error: Bad params for createcapturetexture\n"},
    {"loady3d with none", "loady3d()\n", false, "", "error: Bad params for loady3d\n"},
    {"loady3d with a table", "loady3d({})\n", false, "", "error: Bad params for loady3d\n"},
    {"loady3d with two", "loady3d('a.y3d', 'b.y3d')\n", false, "",
     "error: Bad params for loady3d\n"},
    {"a missing scene prints and goes on", "loady3d('room.y3d')\nprint('on')\n", true,
     "Couldn't open scene data/room.y3d, does file exist?\non\n", ""},
    {"loadmusic with two", "loadmusic('a.ogg', 1)\n", false, "",
     "error: Bad params for loadmusic\n"},
    {"a missing texture prints and goes on", "loadtexture('missing.png')\nprint('after')\n",
     true, "Failed to load texture missing.png\nafter\n", ""},
    {"a missing alpha image", "loadalphatexture('missing.png', 'alpha.png')\n", true,
     "Failed to load texture missing.png\n", ""},
    {"a syntax error runs nothing", "print('before')\nx = = 1\n", false, "",
     "error: <expression> expected;\n  last token read: `=' at line 2 in file `data/script.lua'\n"},
    {"a run-time error in a function names its line",
     "function f()\n  local a = nil\n  return a + 1\nend\nf()\n", false, "",
     "error: attempt to perform arithmetic on local `a' (a nil value)\n"
     "  <file `data/script.lua': line 3>\n"},
    {"the math library is in degrees", "print(floor(sin(90) + 0.5), PI > 3)\n", true, "1\t1\n",
     ""},
    {"the clear colour and times accept anything",
     "setclearcolor('a', nil, {}, 1)\nsetstarttime('x')\nsetendtime()\nsetmusicstarttime(1e400)\n",
     true, "", ""},
};

class ScriptCases : public ScriptFixture, public ::testing::WithParamInterface<ScriptCase> {};

// Both streams are compared in full, so an extra message fails a case even when the script's
// result is right.
TEST_P(ScriptCases, PrintsExactly) {
    const ScriptCase& c = GetParam();
    const ScriptRun r = run(c.script);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so other characters become '_': "unknown kind" turns into
                             // "unknown_kind". Case names must still differ after this change, or
                             // the suite is rejected for duplicate names.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

using ScriptHost = ScriptFixture;

TEST_F(ScriptHost, ARuntimeErrorInScriptCodeNamesFileAndLine) {
    const ScriptRun r = run("layer(7)\n\nnosuchfunction()\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err,
              "error: attempt to call global `nosuchfunction' (a nil value)\n"
              "  <file `data/script.lua': line 3>\n");
}

// A missing script says where it was looked for, on standard error and to the caller.
TEST_F(ScriptHost, AMissingScriptSaysWhereItWasLookedFor) {
    std::filesystem::remove(folder_ / "data" / "script.lua");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string why;
    // loadShowScript is called directly, because run takes a script to execute and this test needs
    // there to be none.
    EXPECT_FALSE(loadShowScript(show_.L, &why));
    const std::string text = "data/script.lua not found in " + std::filesystem::current_path().string();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The console text ends in a newline; the text handed to the caller does not.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
    EXPECT_EQ(why, text);
}

// Failing to unpack is reported on standard output, and the script given to run must not be used
// in place of the archived one.
TEST_F(ScriptHost, PackedModeWithoutArchivePrintsUnpackFailure) {
    openData(true);
    const ScriptRun r = run("print('never')\n");
    openData(false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "Failed to unpack script.lua\n");
    EXPECT_EQ(layerCount(show_), 0u);
}

TEST_F(ScriptHost, PackedModeRunsTheArchivedScriptAndNotData) {
    ASSERT_TRUE(rartest::writeFile(
        "data.rar",
        rartest::storedArchive({{"script.lua", rartest::bytesOf("print('from the archive')\n"
                                                                "layer(7)\n")}},
                               "script-test")));
    openData(true, ArchivePassword("script-test"));
    // The text given here goes to the data folder and must be ignored in packed mode, so only the
    // archive's message may appear.
    const ScriptRun r = run("print('from data')\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "from the archive\n");
    EXPECT_EQ(layerCount(show_), 1u);
    EXPECT_EQ(testEffectLog().events, (std::vector<std::string>{"init0", "init1"}));

    // The archive is replaced without another openData call, and the next run already sees the new
    // script, so nothing from the earlier archive may be kept between runs.
    ASSERT_TRUE(rartest::writeFile(
        "data.rar", rartest::storedArchive({{"script.lua", rartest::bytesOf("layer(1)\n")}},
                                           "script-test")));
    const ScriptRun failed = run("");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.err, "error: Invalid effect id for 'layer'\n");
    openData(false);
}

// dofile of a data file reads it from where the show's data are: data/ or the archive.
TEST_F(ScriptHost, DofileReadsTheShowsDataSource) {
    // The same library name exists in data/ and in the archive with different messages, so the
    // output tells which copy dofile read. The path in the script is 'data/lib.lua' both times,
    // although the archive stores the file as lib.lua.
    writeData("lib.lua", "print('lib from data')\n");
    ASSERT_TRUE(rartest::writeFile(
        "data.rar", rartest::storedArchive({{"script.lua", rartest::bytesOf("dofile('data/lib.lua')\n")},
                                            {"lib.lua", rartest::bytesOf("print('lib from the archive')\n")}},
                                           "script-test")));
    EXPECT_EQ(run("dofile('data/lib.lua')\n").out, "lib from data\n");
    openData(true, ArchivePassword("script-test"));
    EXPECT_EQ(run("").out, "lib from the archive\n");
    openData(false);
}

// The Lua state is kept between runs, so `runs` goes from 1 to 2. The layers are not kept: the
// first layer of the second run gets index 0 again.
TEST_F(ScriptHost, GlobalsSurviveAReloadAndLayersStartAgainAtZero) {
    ASSERT_TRUE(run("runs = (runs or 0) + 1\nlayer(7)\nlayer(7)\n").ok);
    EXPECT_EQ(layerCount(show_), 2u);
    const ScriptRun again = run("runs = runs + 1\nprint(runs, layer(7))\n");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.out, "2\t0\n");
    EXPECT_EQ(layerCount(show_), 1u);
}

// The bad loadtexture call stops the script before its third layer. The two layers made so far
// have had init phase 0 only, as phase 1 waits for the script to succeed. The next run, though
// empty, shuts them down and deletes them first.
TEST_F(ScriptHost, AFailedRunKeepsItsLayersUnpreparedUntilTheNextRun) {
    const ScriptRun r = run("layer(7)\nlayer(7)\nloadtexture()\nlayer(7)\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(layerCount(show_), 2u);
    EXPECT_EQ(testEffectLog().events, (std::vector<std::string>{"init0", "init0"}));
    testEffectLog().clear();
    ASSERT_TRUE(run("").ok);
    EXPECT_EQ(layerCount(show_), 0u);
    EXPECT_EQ(testEffectLog().events,
              (std::vector<std::string>{"shutdown 1", "delete", "shutdown 1", "delete"}));
}

// The log holds phase 0 of the good effect, then phase 0 of the failing one, then the failing
// one's shutdown and deletion. The first layer remains and gets no phase 1, because the script
// failed.
TEST_F(ScriptHost, AFailedInitAddsNoLayerAndFreesTheEffect) {
    EXPECT_FALSE(run("layer(7)\nlayer(8)\n").ok);
    EXPECT_EQ(layerCount(show_), 1u);
    EXPECT_EQ(testEffectLog().events,
              (std::vector<std::string>{"init0", "init0", "shutdown 1", "delete"}));
}

TEST_F(ScriptHost, EffectsReadOnlyTheLayerArgumentsGiven) {
    ASSERT_TRUE(run("layer(7)\nlayer(7, 'tex.png')\nlayer(7, 'tex.png', 2.5)\n").ok);
    const auto* a = static_cast<TestEffect*>(findLayer(show_, 0)->effect());
    const auto* b = static_cast<TestEffect*>(findLayer(show_, 1)->effect());
    const auto* c = static_cast<TestEffect*>(findLayer(show_, 2)->effect());
    // The count includes the effect kind, so layer(7) has one argument. Arguments not given leave
    // the effect's defaults in place: an empty name and the number -1.
    EXPECT_EQ(a->argCount, 1);
    EXPECT_EQ(a->name, "");
    EXPECT_EQ(b->argCount, 2);
    EXPECT_EQ(b->name, "tex.png");
    EXPECT_EQ(b->number, -1);
    EXPECT_EQ(c->number, 2.5);
}

TEST_F(ScriptHost, KeyFunctionsActOnlyOnTheirKind) {
    struct OtherEffect final : Effect {
        int kindId() const override { return 9; }
        // Succeeds in both init phases, so a layer of kind 9 can be created and prepared.
        bool init(int, lua_State*) override { return true; }
        void render(Show&, float, float) override {}
        void shutdown(int) override {}
    };
    struct OtherModule final : EffectModule {
        int kindCount() const override { return 1; }
        int kindId(int) const override { return 9; }
        std::unique_ptr<Effect> create(int) override { return std::make_unique<OtherEffect>(); }
    } other;
    addEffectModule(show_, &other);
    // The key for layer b, of kind 9, is dropped without an error. Those for layer a arrive out of
    // order, at times 2 and 0.
    const ScriptRun r = run("a = layer(7)\nb = layer(9)\nsettestkey(1, b, 5)\n"
                            "settestkey(2, a, 6)\nsettestkey(0, a, 4)\n");
    EXPECT_TRUE(r.ok) << r.err;
    const auto* effect = static_cast<TestEffect*>(findLayer(show_, 0)->effect());
    // The count is what shows that b's key was not added to this track, since that key would also
    // give 5 at time 1.
    ASSERT_EQ(effect->track.keyCount(), 2u);
    EXPECT_EQ(effect->track.keys()[0].time, 0.0f);  // sorted by init phase 1
    // Halfway between 4 at time 0 and 6 at time 2 the track gives 5.
    EXPECT_EQ(effect->track.valueAt(1), 5.0f);
    destroyAllLayers(show_);
}

TEST_F(ScriptHost, TheFirstModuleMakingAKindWins) {
    TestModule second;
    addEffectModule(show_, &second);  // makes the same kinds again, later in the list
    ASSERT_TRUE(run("layer(7)\n").ok);
    EXPECT_EQ(findLayer(show_, 0)->effect()->kindId(), TEST_KIND);
    // The second module is still added to the list, beside the two already there.
    EXPECT_EQ(show_.modules.size(), 3u);
}

TEST_F(ScriptHost, ShowTimesAndClearColour) {
    ASSERT_TRUE(run("setstarttime(10)\nsetendtime(20.5)\nsetmusicstarttime(0.1)\n"
                    "setclearcolor(255, 128, 0, 255)\n").ok);
    EXPECT_EQ(show_.startTime, 10.0f);
    EXPECT_EQ(show_.endTime, 20.5f);
    EXPECT_EQ(show_.musicStartTime, 0.1f);  // narrowed to the nearest float
    // Alpha 255, red 255, green 128 and blue 0 pack to FF, FF, 80 and 00.
    EXPECT_EQ(show_.clearColour, 0xFFFF8000u);
    // A later run that sets nothing keeps them.
    ASSERT_TRUE(run("").ok);
    EXPECT_EQ(show_.startTime, 10.0f);
    EXPECT_EQ(show_.clearColour, 0xFFFF8000u);
}

// Each component is cut to a whole number and shifted into place without being limited to 8 bits.
// Red 256 shifted by 16 therefore lands in the alpha byte as 0x01000000, and blue -1 sets all 32
// bits. Blue 255.9 is cut to 255. The case 1, 2, 3, 4 shows the byte order: alpha on top, then
// red, green and blue.
TEST_F(ScriptHost, ClearColourComponentsSpillWithoutMasking) {
    struct Case {
        const char* args;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"255, 0, 0, 255", 0xFFFF0000u},
        {"0, 0, 255.9, 0", 0x000000FFu},
        {"256, 0, 0, 0", 0x01000000u},
        {"0, 0, -1, 0", 0xFFFFFFFFu},
        {"1, 2, 3, 4", 0x04010203u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("setclearcolor(") + c.args + ")\n").ok) << c.args;
        EXPECT_EQ(show_.clearColour, c.colour) << c.args;
    }
}

}  // namespace
