// demo-check: runs a show's script in the current folder exactly as the player's script load
// does (demo.ini, data access, texture library, music module), on the null drawing device and
// without sound, prints the player's console output, then a summary of the show.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/ini/demo_ini.h"
#include "app/runner/show_runner.h"
#include "music/music.h"
#include "platform/d3d/null/null_d3d.h"
#include "platform/lua4/script_stop.h"
#include "resources/data/data_access.h"
#include "tools/demo-check/key_listing.h"
#include "tools/demo-check/data_names.h"
#include "tools/demo-check/lint.h"
#include "tools/demo-check/music_info.h"
#include "tools/demo-check/scene_check.h"
#include "tools/demo-check/summary.h"
#include "tools/demo-check/timeline.h"

namespace {

// Printed on stdout for --help and on stderr after a usage error. The options and exit statuses
// told here are those `main` implements, so both must change together.
constexpr const char* kUsage =
    "usage: demo-check [--quiet] [--strict] [--keys] [--timeline FILE.png] [--script-time S]\n"
    "       demo-check --music-files --load-order\n"
    "Runs the show in the current folder (demo.ini, data/ or data.rar) the way the player\n"
    "loads it, on a drawing device that draws nothing and without sound. Prints what the\n"
    "player prints while the script runs, then a summary of the show (--quiet: no summary\n"
    "and no line for a missing demo.ini; --music-files: instead of the summary, a line\n"
    "\"music file: NAME\" for each file the script hands to loadmusic; --load-order: instead\n"
    "of the summary, a line \"data file: NAME\" for each file of data/ the script reads, or\n"
    "tries to, in the order it first does, the order an archive of the show is best packed in).\n"
    "Warnings (\"warning: PLACE: ...\") name script calls the player accepts but that\n"
    "are likely mistakes: textures or scenes used before they are loaded, in another letter\n"
    "case or misspelt, a camera the scene lacks, an effect kind no module makes, files that\n"
    "fail to load (and the folder the function reads from), missing arguments, colours\n"
    "outside 0..255, keys out of time order, a track's first key after the layer's start,\n"
    "overlapping intervals, layers never started, ends before starts, a music start past\n"
    "the music's end; after a call of an unknown function, the registered name it is near;\n"
    "scenes that are damaged (also values that are not finite, parent cycles, ids used\n"
    "twice, a camera targeting itself) or whose textures do not load.\n"
    "  --strict         exit 1 when there are warnings\n"
    "  --keys           after the summary, every key of every track with its time and values\n"
    "  --timeline FILE  draw the show as a PNG picture: a row per layer (labelled with its\n"
    "                   number, kind and texture) with its intervals as bars and its key times as\n"
    "                   ticks, red lines at the start and end time, the music's waveform\n"
    "                   along the bottom over a time axis labelled in seconds\n"
    "  --script-time S  stop the script when it runs longer than S seconds (default 10;\n"
    "                   0: no limit). SIGINT and SIGTERM stop it too.\n"
    "Exit status: 0 the script ran, 1 it failed or was stopped (or warned, with --strict),\n"
    "2 usage error.\n";

// Accepts a whole argument that is a finite number, 0 included. `5s` is refused because parsing
// stops before the end of the text, and `inf` and `nan` because they are not finite. `value` is
// overwritten even when a parsed number is refused, so callers must not go on using it after
// false.
bool parseSeconds(const char* text, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(value) && value >= 0;
}

// After the player's "Failed to unpack" line: why the archive reader refused the member.
void reportUnpackFailure(void*, const std::string& name, rarextract::ExtractReason reason) {
    // Pushes out the player's line first, so the reason follows it when both streams go to one
    // place.
    std::fflush(stdout);
    std::fprintf(stderr, "demo-check: %s: %s\n", name.c_str(), rarextract::reasonText(reason));
}

// The files of data/ the script read, or tried to, each once, in the order of first reading.
struct DataFiles {
    // Holds the order for printing, while `seen` answers quickly whether a name is in it already.
    std::vector<std::string> inOrder;
    std::unordered_set<std::string> seen;
};

void noteDataFile(void* host, const char* path) {
    const std::string prefix = DataSource::kDataDirectory;
    const std::string p = path;
    if (p.compare(0, prefix.size(), prefix) != 0) return;  // a file outside data/ (dofile)
    auto& files = *static_cast<DataFiles*>(host);
    std::string name = p.substr(prefix.size());
    // The set keeps its own copy, so the name may be moved into the list afterwards. A file read
    // twice keeps the place of its first reading.
    if (files.seen.insert(name).second) files.inOrder.push_back(std::move(name));
}

// The null device with the player's largest texture side, so that what the linter says of a
// texture's size holds on the OpenGL device too.
IDirect3D8* createCheckDirect3D() {
    NullAdapterConfig adapter;
    adapter.maxTextureWidth = adapter.maxTextureHeight = kLargestTextureSide;
    return createNullDirect3D8With({adapter});
}

IDirect3DDevice8* createCheckDevice(IDirect3D8* d3d, const DemoIniSettings& settings) {
    // The depth format follows the show's settings: 24 bits asks for D24S8, any other value for
    // D16.
    return createNullWindowedDevice(d3d, 640, 480,
                                    settings.minDepthBits() == 24 ? D3DFMT_D24S8 : D3DFMT_D16);
}

}  // namespace

// Reads the options, sets up the null device and the linter, runs the script once, then reports on
// what it built. The reports need the show that the runner holds, so they all come before it is
// closed.
int main(int argc, char** argv) {
    // Line buffering holds even when stdout is a pipe or a file, so the script's output appears as
    // each line ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quiet = false, musicFiles = false, loadOrder = false, strict = false, keys = false;
    double scriptTime = lua4::kDefaultScriptTimeLimit;
    const char* timeline = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
            continue;
        }
        if (std::strcmp(argv[i], "--music-files") == 0) {
            // Setting `quiet` as well suppresses the summary, leaving the list to take its place;
            // --load-order does the same.
            quiet = musicFiles = true;
            continue;
        }
        if (std::strcmp(argv[i], "--load-order") == 0) {
            quiet = loadOrder = true;
            continue;
        }
        if (std::strcmp(argv[i], "--keys") == 0) {
            keys = true;
            continue;
        }
        if (std::strcmp(argv[i], "--strict") == 0) {
            strict = true;
            continue;
        }
        if (std::strcmp(argv[i], "--timeline") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "demo-check: --timeline needs a file name\n%s", kUsage);
                return 2;
            }
            timeline = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--script-time") == 0) {
            // A missing value arrives as null, which `parseSeconds` refuses. The index moves past
            // the value only after it was accepted.
            if (!parseSeconds(i + 1 < argc ? argv[i + 1] : nullptr, scriptTime)) {
                std::fprintf(stderr, "demo-check: --script-time needs seconds, 0 or more\n%s",
                             kUsage);
                return 2;
            }
            ++i;
            continue;
        }
        std::fprintf(stderr, "demo-check: unknown argument '%s'\n%s", argv[i], kUsage);
        return 2;
    }

    // The signal handling and the time limit must be in place before the script runs, or a script
    // that never ends could not be stopped by them.
    lua4::stopScriptsOnSignals();
    lua4::setScriptTimeLimit(scriptTime);
    // Read before the device and the runner are made, because the depth format and the choice
    // between folder and archive both come from it.
    const DemoIniSettings settings = readDemoIni("demo.ini", quiet);

    // The factory has to be set before `Direct3DCreate8` is called, so that the call yields the
    // null device's interface.
    setDirect3DFactory(createCheckDirect3D);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8* device = d3d ? createCheckDevice(d3d, settings) : nullptr;
    if (!device) {
        std::fprintf(stderr, "demo-check: could not create the drawing device\n");
        return 1;
    }
    // Without music: the show is silent and `loadmusic` loads nothing.
    ShowRunner runner;
    ShowRunnerOptions options;
    options.data.developmentMode = !settings.packedMode();
    // The data hooks get a pointer to this, so it must stay alive for as long as the show may read
    // data.
    DataFiles dataFiles;
    options.dataHooks.host = &dataFiles;
    options.dataHooks.unpackFailureReport = reportUnpackFailure;
    if (loadOrder) options.dataHooks.dataReadNote = noteDataFile;
    runner.open(device, options);
    ScriptLint lint;
    // Has to stand between opening the runner, which provides the script state, and loading the
    // script, whose calls are to be watched. The result is not needed: without wrappers the script
    // still runs.
    lint.install(runner.script());
    const bool ran = runner.loadScript();
    std::fflush(stderr);
    // A stopped script has said where it was; what it built so far is no show to sum up.
    const bool stopped = lua4::scriptStopCause() != lua4::STOP_NONE;
    lua4::endStopOnSignals();  // the summary, the keys and the timeline end on a signal
    std::fflush(stdout);  // the console output first, then the warnings about it
    const ShowMusic music =
        stopped ? ShowMusic{} : readShowMusic(runner.show().musicStartTime, runner.show().startTime);
    // The three checks each return a count, and the sum matters only for --strict in the exit
    // status.
    const int warnings = stopped ? 0
                                 : lint.printWarnings(stderr, ran, music) + warnIndistinctDataNames(stderr) +
                                       printSceneWarnings(stderr, runner.show());
    // A script that failed by itself still gets a summary, which is told of the failure through
    // `ran` and the script problem.
    if (!quiet && !stopped) printShowSummary(stdout, runner.show(), music, ran, runner.scriptProblem());
    if (keys && !stopped) printAllKeys(stdout, runner.show());
    bool drawn = true;
    // `drawn` is assigned only when a timeline is asked for and the script was not stopped;
    // otherwise it stays true and does not affect the exit status.
    if (timeline && !stopped && !(drawn = writeTimeline(timeline, runner.show(), music)))
        std::fprintf(stderr, "demo-check: cannot write %s\n", timeline);
    if (musicFiles)
        for (const std::string& name : scriptMusicFiles()) std::printf("music file: %s\n", name.c_str());
    if (loadOrder)
        for (const std::string& name : dataFiles.inOrder) std::printf("data file: %s\n", name.c_str());
    std::fflush(stdout);

    // The runner was opened on the device, so it closes first; then the device goes, and last the
    // interface that made it.
    runner.close();
    device->Release();
    d3d->Release();
    // A script that ran with 2 warnings gives 0, or 1 with --strict. A timeline that could not be
    // written gives 1 in either case.
    return ran && !stopped && drawn && !(strict && warnings > 0) ? 0 : 1;
}
