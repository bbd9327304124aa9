#include "tools/demo-check/lint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/lua4/lua4.h"
#include "platform/lua4/script_errors.h"
#include "script/show_state.h"
#include "tools/demo-check/lint_files.h"
#include "tools/demo-check/music_info.h"

namespace {

// How a script function reads its arguments (positions from 1; 0: none).
struct FunctionRule {
    const char* name;
    int reads;        // arguments it reads; fewer given read as 0
    int time;         // the show time it takes
    int colourFrom;   // first of four colour components
    bool key;         // a key of a track: (time, layer, values...)
};

constexpr FunctionRule kRules[] = {
    {"layer", 1, 0, 0, false},           {"start", 2, 1, 0, false},
    {"stop", 2, 1, 0, false},            {"clear", 1, 0, 0, false},
    {"setmusicstarttime", 1, 1, 0, false}, {"setstarttime", 1, 1, 0, false},
    {"setendtime", 1, 1, 0, false},      {"setclearcolor", 4, 0, 1, false},
    {"loadtexture", 1, 0, 0, false},     {"loadalphatexture", 2, 0, 0, false},
    {"createcapturetexture", 3, 0, 0, false}, {"loady3d", 1, 0, 0, false},
    {"loadmusic", 1, 0, 0, false},       {"setimagepos", 4, 1, 0, true},
    {"setimagepivot", 4, 1, 0, true},    {"setimagescale", 4, 1, 0, true},
    {"setimagerot", 3, 1, 0, true},      {"setimagecolor", 6, 1, 3, true},
    {"setmuglucolor", 6, 1, 3, true},    {"setmugluradius1", 4, 1, 0, true},
    {"setmugluradius2", 4, 1, 0, true},  {"setmuglutrackoffset1", 4, 1, 0, true},
    {"setmuglutrackoffset2", 4, 1, 0, true}, {"setmuglutrackradius1", 4, 1, 0, true},
    {"setmuglutrackradius2", 4, 1, 0, true}, {"setfogdensity", 3, 1, 0, true},
    {"setfogstart", 3, 1, 0, true},      {"setfogend", 3, 1, 0, true},
    {"setfogcolor", 6, 1, 3, true},
};

constexpr int kArgsPassed = 8;  // the wrapper passes this many arguments on to the check

// Every function in kRules gets a wrapper that shows its call to the linter first.
const char kPrelude[] =
    "function __lintwrap(name)\n"
    "  local f = getglobal(name)\n"
    "  if type(f) ~= 'function' then return end\n"
    "  setglobal(name, function(...)\n"
    "    __lintcall(%name, arg.n, arg[1], arg[2], arg[3], arg[4], arg[5], arg[6], arg[7], arg[8])\n"
    "    local r = call(%f, arg)\n"
    "    __lintresult(%name, r)\n"
    "    return r\n"
    "  end)\n"
    "end\n";

struct Interval {
    double start = 0, end = std::numeric_limits<double>::infinity();
    std::string startPlace, endPlace;
};

struct LayerRecord {
    std::string place;
    std::vector<Interval> intervals;
};

struct Loaded {
    std::string name, place;
    bool file;          // a file to load (not a capture texture)
    std::string alpha;  // the alpha image of loadalphatexture
    double width = 0, height = 0;  // the size a capture texture asks for
};

struct Lint {
    const Show* show = nullptr;  // the show whose script is linted
    std::vector<std::pair<std::string, std::string>> warnings;  // place, text
    std::vector<Loaded> textures;
    std::vector<std::pair<std::string, std::string>> layerTextures;  // name, place (not loaded then)
    std::vector<std::pair<std::string, std::string>> otherFiles;     // "scene"/"music" + name, place
    std::vector<std::string> otherKinds;
    std::map<int, LayerRecord> layers;
    std::map<std::pair<std::string, int>, double> lastKeyTime;
    std::string pendingLayerPlace;
    double startTime = 0, endTime = 100;
    std::string endPlace, startPlace, musicStartPlace, musicPlace;
};

Lint g_lint;

void warn(const std::string& place, const std::string& text) { g_lint.warnings.emplace_back(place, text); }

std::string number(double v) {
    if (std::isnan(v)) return "nan";  // without the sign bit's "-nan"
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

const FunctionRule* ruleFor(const char* name) {
    for (const FunctionRule& r : kRules)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool textureLoaded(const std::string& name) {
    return std::any_of(g_lint.textures.begin(), g_lint.textures.end(),
                       [&](const Loaded& t) { return t.name == name; });
}

// Argument `i` of the checked call (from 1) as a string, or "" when it is none.
std::string stringArg(lua_State* L, int i) {
    const char* s = lua_tostring(L, i + 2);
    return s ? s : "";
}

void checkValues(lua_State* L, const FunctionRule& rule, int given, const std::string& place) {
    if (given < rule.reads)
        warn(place, std::string(rule.name) + " is given " + std::to_string(given) + " argument" +
                        (given == 1 ? "" : "s") + " but reads " + std::to_string(rule.reads) +
                        ": the missing ones read as 0");
    if (rule.time && given >= rule.time) {
        const double t = lua_tonumber(L, rule.time + 2);
        if (!std::isfinite(t)) warn(place, std::string(rule.name) + " is given the show time " + number(t));
    }
    for (int c = 0; rule.colourFrom && c < 4 && rule.colourFrom + c <= given; ++c) {
        const double v = lua_tonumber(L, rule.colourFrom + c + 2);
        if (v < 0 || v > 255)
            warn(place, std::string(rule.name) + ": colour component " + number(v) +
                            " lies outside 0 to 255 and spills into the neighbouring channel");
    }
    if (rule.key && given >= 2) {
        const double t = lua_tonumber(L, 3);
        const auto track = std::make_pair(std::string(rule.name), int(lua_tonumber(L, 4)));
        auto last = g_lint.lastKeyTime.find(track);
        if (last != g_lint.lastKeyTime.end() && t < last->second)
            warn(place, std::string(rule.name) + ": the key at " + number(t) + " comes after one at " +
                            number(last->second) + " (keys of a track are best given in time order)");
        if (last == g_lint.lastKeyTime.end() || t > last->second) g_lint.lastKeyTime[track] = t;
    }
}

void noteCall(lua_State* L, const FunctionRule& rule, int given, const std::string& place) {
    const std::string name = rule.name;
    // The loading functions take exactly their arguments; other counts are errors.
    const bool loads = name.rfind("load", 0) == 0 || name == "createcapturetexture";
    if (loads && given != rule.reads) return;
    if (name == "loadtexture" || name == "loadalphatexture" || name == "createcapturetexture") {
        g_lint.textures.push_back({stringArg(L, 1), place, name != "createcapturetexture",
                                   name == "loadalphatexture" ? stringArg(L, 2) : "",
                                   lua_tonumber(L, 4), lua_tonumber(L, 5)});
    } else if (name == "loady3d" || name == "loadmusic") {
        if (given >= 1) g_lint.otherFiles.emplace_back(stringArg(L, 1), place);
        if (given >= 1) g_lint.otherKinds.push_back(name == "loady3d" ? "scene" : "music");
        if (given >= 1 && name == "loadmusic") g_lint.musicPlace = place;
    } else if (name == "layer") {
        g_lint.pendingLayerPlace = place;
        const int kind = int(lua_tonumber(L, 3));
        // Image, capture and muglu layers name a texture.
        if ((kind == 0 || kind == 3 || kind == 4) && given >= 2) {
            const std::string texture = stringArg(L, 2);
            if (!texture.empty() && !textureLoaded(texture)) g_lint.layerTextures.emplace_back(texture, place);
        }
    } else if (name == "start" && given >= 2) {
        auto it = g_lint.layers.find(int(lua_tonumber(L, 4)));
        if (it != g_lint.layers.end()) {
            Interval interval;
            interval.start = lua_tonumber(L, 3);
            interval.startPlace = place;
            it->second.intervals.push_back(interval);
        }
    } else if (name == "stop" && given >= 2) {
        auto it = g_lint.layers.find(int(lua_tonumber(L, 4)));
        if (it != g_lint.layers.end() && !it->second.intervals.empty()) {
            it->second.intervals.back().end = lua_tonumber(L, 3);
            it->second.intervals.back().endPlace = place;
        }
    } else if (name == "setstarttime" && given >= 1) {
        g_lint.startTime = lua_tonumber(L, 3);
        g_lint.startPlace = place;
    } else if (name == "setmusicstarttime" && given >= 1) {
        g_lint.musicStartPlace = place;
    } else if (name == "setendtime" && given >= 1) {
        g_lint.endTime = lua_tonumber(L, 3);
        g_lint.endPlace = place;
    }
}

// __lintcall(name, n, a1, ..., a8): the wrapper's report of a call, before it is made.
int lintCall(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    const FunctionRule* rule = name ? ruleFor(name) : nullptr;
    if (!rule) return 0;
    const int given = std::min(int(lua_tonumber(L, 2)), kArgsPassed);
    char place[128] = "";
    lua4::scriptPlace(L, 1, place, sizeof place);
    checkValues(L, *rule, given, place);
    noteCall(L, *rule, given, place);
    return 0;
}

// __lintresult(name, result): the layer index a layer call gave.
int lintResult(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    if (name && std::strcmp(name, "layer") == 0 && lua_tostring(L, 2))
        g_lint.layers[int(lua_tonumber(L, 2))] = LayerRecord{g_lint.pendingLayerPlace, {}};
    return 0;
}

void checkLayerTextures() {
    for (const auto& [name, place] : g_lint.layerTextures) {
        auto later = std::find_if(g_lint.textures.begin(), g_lint.textures.end(),
                                  [&](const Loaded& t) { return t.name == name; });
        auto other = std::find_if(g_lint.textures.begin(), g_lint.textures.end(),
                                  [&](const Loaded& t) { return lower(t.name) == lower(name); });
        if (later != g_lint.textures.end())
            warn(place, "layer names texture \"" + name + "\", which is loaded only later, at " + later->place);
        else if (other != g_lint.textures.end())
            warn(place, "layer names texture \"" + name + "\", which is never loaded; \"" + other->name +
                            "\" differs only in letter case (names are case sensitive)");
        else
            warn(place, "layer names texture \"" + name + "\", which is never loaded");
    }
}

void checkIntervals() {
    for (auto& [index, layer] : g_lint.layers) {
        if (layer.intervals.empty()) {
            warn(layer.place, "layer " + std::to_string(index) + " is never started");
            continue;
        }
        for (const Interval& i : layer.intervals)
            if (i.end < i.start)
                warn(i.endPlace, "layer " + std::to_string(index) + " stops at " + number(i.end) +
                                     ", before its start at " + number(i.start) + " (" + i.startPlace + ")");
        std::vector<Interval> sorted = layer.intervals;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Interval& a, const Interval& b) { return a.start < b.start; });
        // The player draws the first interval (by start) that holds the time, and nothing
        // after the end of the last one: an overlapped interval goes on, and may be cut there.
        const float windowEnd = sorted.back().end;
        for (std::size_t k = 0; k + 1 < sorted.size(); ++k)
            if (sorted[k].end > sorted[k + 1].start)
                warn(sorted[k + 1].startPlace,
                     "layer " + std::to_string(index) + " starts again at " + number(sorted[k + 1].start) +
                         " while its interval from " + number(sorted[k].start) + " (" + sorted[k].startPlace +
                         ") runs: " +
                         (sorted[k].end > windowEnd
                              ? "that interval goes on, but the layer stops drawing at " + number(windowEnd) +
                                    ", where its last interval ends"
                              : std::string("that interval goes on, and this one draws only after it ends")));
    }
    if (g_lint.endTime < g_lint.startTime)
        warn(g_lint.endPlace, "the show's end time " + number(g_lint.endTime) + " lies before its start time " +
                                  number(g_lint.startTime));
}

void checkFiles() {
    for (const Loaded& t : g_lint.textures) {
        if (t.file) {
            if (const std::string why = textureFailure(g_lint.show->textures, t.name, t.alpha);
                !why.empty())
                warn(t.place, "texture file \"" + t.name + "\" " + why);
        } else if (const std::string why =
                       captureFailure(g_lint.show->textures, t.name, t.width, t.height);
                   !why.empty()) {
            warn(t.place, "capture texture \"" + t.name + "\" " + why);
        }
    }
    for (std::size_t i = 0; i < g_lint.otherFiles.size(); ++i)
        if (const char* why = fileFailure(g_lint.otherFiles[i].first, g_lint.otherKinds[i] == "scene"))
            warn(g_lint.otherFiles[i].second,
                 g_lint.otherKinds[i] + " file \"" + g_lint.otherFiles[i].first + "\" " + why);
}

// The player positions the music at musicStartPosition's byte; a byte at or past the end is
// refused and the music plays from its beginning instead.
void checkMusicStart(const ShowMusic& m) {
    if (!m.loads || !m.pastEnd) return;
    const std::string& place = !g_lint.musicStartPlace.empty() ? g_lint.musicStartPlace
                               : !g_lint.startPlace.empty()    ? g_lint.startPlace
                                                               : g_lint.musicPlace;
    char text[320];
    std::snprintf(text, sizeof text,
                  "the music starts at %s s (music start time + start time), past the end of \"%s\" "
                  "(%.3f s) as the player computes it (byte %u of %u at %u bytes a second): "
                  "the music then starts at 0 s",
                  number(m.startSeconds).c_str(), m.file.c_str(), m.lengthSeconds, m.startByte,
                  m.lengthBytes, m.byteRate);
    warn(place, text);
}

}  // namespace

bool installLint(lua_State* L) {
    if (!L) return false;
    g_lint = Lint{};
    g_lint.show = &showOf(L);
    lua_register(L, "__lintcall", lintCall);
    lua_register(L, "__lintresult", lintResult);
    if (lua_dostring(L, kPrelude) != 0) return false;
    for (const FunctionRule& r : kRules) {
        const std::string wrap = std::string("__lintwrap(\"") + r.name + "\")";
        if (lua_dostring(L, wrap.c_str()) != 0) return false;
    }
    return true;
}

int printLintWarnings(std::FILE* out, bool ran, const ShowMusic& music) {
    if (ran) {
        checkLayerTextures();
        checkIntervals();
        checkFiles();
        checkMusicStart(music);
    }
    // In the order of the script's lines; warnings without a place last.
    auto lineOf = [](const std::string& place) {
        const std::size_t at = place.rfind(" line ");
        return at == std::string::npos ? std::numeric_limits<long>::max() : std::atol(place.c_str() + at + 6);
    };
    std::stable_sort(g_lint.warnings.begin(), g_lint.warnings.end(),
                     [&](const auto& a, const auto& b) { return lineOf(a.first) < lineOf(b.first); });
    for (const auto& [place, text] : g_lint.warnings)
        std::fprintf(out, "warning: %s%s%s\n", place.c_str(), place.empty() ? "" : ": ", text.c_str());
    return int(g_lint.warnings.size());
}
