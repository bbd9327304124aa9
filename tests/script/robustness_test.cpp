// Random calls of every host function with hostile arguments: no crash, no read outside
// anything (under the sanitizers), and only the host's own error texts.
#include <random>
#include <set>

#include "tests/script/script_fixture.h"
#include "tests/d3d/null_report.h"

namespace {

using Robustness = ScriptFixture;

// Builds random scripts from a table of host function names and a table of Lua argument texts,
// runs them, and draws the layers that result. A script may succeed or fail, but a failure must
// carry one of the listed host errors, and the null device must have recorded no rule violation by
// the end.
const char* const kFunctions[] = {
    "layer", "start", "stop", "clear", "setclearcolor", "setstarttime", "setendtime",
    "setmusicstarttime", "loadtexture", "loadalphatexture", "createcapturetexture", "loady3d",
    "settestkey",
};
const char* const kArguments[] = {
    "0", "1", "7", "8", "-1", "0.99", "-0.5", "1e300", "-1e300", "0/0", "1/0", "2147483648",
    "nil", "'x'", "''", "'7'", "{}", "'missing.png'", "'data/../script.lua'", "4096", "64",
};
// Texts are matched whole, newline included, so a Lua syntax or run-time error would fail the
// test.
const std::set<std::string> kErrors = {
    "error: Invalid effect id for 'layer'\n",
    "error: Failed to init effect\n",
    "error: Invalid layer id for 'start'\n",
    "error: Invalid layer id for 'end'\n",
    "error: Invalid layer id for 'clear'\n",
    "error: Invalid layer id for some effect method (out of range)\n",
    "error: Bad params for loadtexture\n",
    "error: Bad params for loadalphatexture\n",
    "error: Bad params for createcapturetexture\n",
    "error: Bad params for loady3d\n",
};

TEST_F(Robustness, RandomCallsOnlyRaiseTheHostsErrors) {
    // The fixed seed and the plain remainders below give the same scripts on each run.
    std::mt19937 rng(4);
    for (int round = 0; round < 150; ++round) {
        // Starting with a valid layer and an open interval gives index 0 a meaning and the draws
        // something to do.
        std::string script = "l = layer(7)\nstart(0, l)\n";
        for (int call = 0; call < 25; ++call) {
            script += kFunctions[rng() % std::size(kFunctions)];
            script += "(";
            const int count = static_cast<int>(rng() % 5);
            for (int a = 0; a < count; ++a) {
                if (a) script += ", ";
                script += kArguments[rng() % std::size(kArguments)];
            }
            script += ")\n";
        }
        const ScriptRun r = run(script);
        if (!r.ok) {
            EXPECT_EQ(kErrors.count(r.err), 1u) << script << r.err;
        }
        // Drawing follows failed scripts too, since the layers made before the error remain.
        device_.device()->BeginScene();
        for (float t : {0.0f, 1.0f, 1e30f}) renderAllLayers(show_, t);
        device_.device()->EndScene();
    }
    EXPECT_TRUE(reportsOf(device_.device()).violations().empty()) << reportsOf(device_.device()).describeViolations();
}

}  // namespace
