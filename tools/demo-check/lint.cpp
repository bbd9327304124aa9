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
#include "scene/scene_list.h"
#include "script/args.h"
#include "script/effect.h"
#include "script/host.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "tools/demo-check/key_listing.h"
#include "tools/demo-check/lint_files.h"
#include "tools/demo-check/lint_names.h"
#include "tools/demo-check/music_info.h"

namespace {

// Must match the arg[1] to arg[8] spelled out in kPrelude. No rule reads more than 6, so capping
// the count at 8 never makes a full call look short.
constexpr int kArgsPassed = 8;  // the wrapper passes this many arguments on to the check

// Every registered script function gets a wrapper that shows its call to the linter first;
// __lintnames hands the linter the name of every global function, for its spelling hints.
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
    "end\n"
    "function __lintnames()\n"
    "  for k, v in globals() do\n"
    "    if type(v) == 'function' then __lintname(k) end\n"
    "  end\n"
    "end\n";

// The end stays infinite until a stop arrives, so an interval never stopped overlaps one that
// starts later at a finite time, and cannot end before its start.
struct Interval {
    double start = 0, end = std::numeric_limits<double>::infinity();
    std::string startPlace, endPlace;
};

// Intervals stay in the order of the start calls, since stop acts on the latest one;
// checkIntervals sorts a copy.
struct LayerRecord {
    std::string place;
    std::vector<Interval> intervals;
};

// The script key of a track with the earliest time, and the track's default key before it.
struct FirstKey {
    std::string function, place;
    double time = 0;
    std::vector<double> values, defaults;
    double defaultTime = 0;
};

struct Loaded {
    std::string name, place;
    const char* function;  // the function that loaded it
    bool file;          // a file to load (not a capture texture)
    std::string alpha;  // the alpha image of loadalphatexture
    double width = 0, height = 0;  // the size a capture texture asks for
};

}  // namespace

// What the linter heard of one run of the script.
struct Lint {
    Show* show = nullptr;  // the show whose script is linted; its `host` is this record
    std::vector<std::pair<std::string, std::string>> warnings;  // place, text
    std::vector<Loaded> textures;
    std::vector<std::pair<std::string, std::string>> layerTextures;  // name, place (not loaded then)
    std::vector<std::pair<std::string, std::string>> layerScenes;    // name, place (not loaded then)
    std::vector<std::pair<std::string, std::string>> otherFiles;     // name, place
    std::vector<const ScriptFunction*> otherLoaders;                 // loady3d or loadmusic
    std::map<std::pair<int, std::string>, FirstKey> firstKeys;       // (layer, track)
    std::vector<std::string> functionNames;
    std::map<int, LayerRecord> layers;
    std::map<std::pair<std::string, int>, double> lastKeyTime;
    std::string pendingLayerPlace;
    double startTime = 0, endTime = 100;
    std::string endPlace, startPlace, musicStartPlace, musicPlace;
};

namespace {

void warn(Lint& lint, const std::string& place, const std::string& text) { lint.warnings.emplace_back(place, text); }

// Six significant digits at most: 12.3456789 becomes 12.3457.
std::string number(double v) {
    if (std::isnan(v)) return "nan";  // without the sign bit's "-nan"
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// ": did you mean ...?" with the nearest candidate (quoted, for file names), or "".
std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates, bool quote = true) {
    const std::string near = nearestName(name, candidates);
    return near.empty() ? "" : ": did you mean " + (quote ? quoted(near) : near) + "?";
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a plain char beyond ASCII may
    // be negative, hence the cast to unsigned char.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool textureLoaded(Lint& lint, const std::string& name) {
    return std::any_of(lint.textures.begin(), lint.textures.end(),
                       [&](const Loaded& t) { return t.name == name; });
}

// Argument `i` of the checked call (from 1) as a string, or "" when it is none.
std::string stringArg(lua_State* L, int i) {
    // Slots 1 and 2 hold the function's name and argument count, so script argument i sits in slot
    // i + 2. The direct lua_tonumber reads use the same shift.
    const char* s = lua_tostring(L, i + 2);
    return s ? s : "";
}

// Argument `i` of the checked call (from 1) as a number, as the script functions read it.
double numberArg(lua_State* L, int i) { return lua_tonumber(L, i + 2); }
std::int32_t intArg(lua_State* L, int i) { return truncateToInt(numberArg(L, i)); }

void checkValues(Lint& lint, lua_State* L, const ScriptFunction& f, int given, const std::string& place) {
    const ArgRule& rule = f.rule;
    const std::string name = f.name;
    if (given < rule.reads)
        warn(lint, place, name + " is given " + std::to_string(given) + " argument" + (given == 1 ? "" : "s") +
                        " but reads " + std::to_string(rule.reads) + ": the missing ones read as 0");
    if (rule.time && given >= rule.time) {
        const double t = numberArg(L, rule.time);
        if (!std::isfinite(t)) warn(lint, place, name + " is given the show time " + number(t));
    }
    for (int c = 0; rule.colourFrom && c < 4 && rule.colourFrom + c <= given; ++c) {
        const double v = numberArg(L, rule.colourFrom + c);
        if (v < 0 || v > 255)
            warn(lint, place, name + ": colour component " + number(v) +
                            " lies outside 0 to 255 and spills into the neighbouring channel");
    }
    if (rule.track && given >= 2) {
        const double t = numberArg(L, 1);
        const auto track = std::make_pair(name, int(intArg(L, 2)));
        auto last = lint.lastKeyTime.find(track);
        if (last != lint.lastKeyTime.end() && t < last->second)
            warn(lint, place, name + ": the key at " + number(t) + " comes after one at " + number(last->second) +
                            " (keys of a track are best given in time order)");
        if (last == lint.lastKeyTime.end() || t > last->second) lint.lastKeyTime[track] = t;
    }
}

// The track that key function `f` feeds in `effect`, or null when the effect's module does not
// own `f` (a key function given a layer of another kind does nothing).
const KeyTrack* trackFed(Lint& lint, const Effect& effect, const ScriptFunction& f) {
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(*lint.show, effect.kindId(), &module, &kindNumber)) return nullptr;
    const auto owned = module->functions();
    if (std::none_of(owned.begin(), owned.end(),
                     [&](const ScriptFunction& o) { return std::strcmp(o.name, f.name) == 0; }))
        return nullptr;
    for (const NamedTrack& t : effect.tracks())
        if (t.track && std::strcmp(t.name, f.rule.track) == 0) return t.track;
    return nullptr;
}

// Keeps each track's earliest script key and, at its first key, the default key it had.
void noteKey(Lint& lint, lua_State* L, const ScriptFunction& f, int given, const std::string& place) {
    const Layer* layer = findLayer(*lint.show, intArg(L, 2));
    const KeyTrack* track = layer && layer->effect() ? trackFed(lint, *layer->effect(), f) : nullptr;
    if (!track) return;
    const auto id = std::make_pair(int(intArg(L, 2)), std::string(f.rule.track));
    auto found = lint.firstKeys.find(id);
    const double time = numberArg(L, 1);
    if (found != lint.firstKeys.end() && !(time < found->second.time)) return;
    FirstKey key;
    if (found != lint.firstKeys.end()) {
        key = found->second;
    } else if (track->keyCount() > 0) {
        key.defaults = keyValues(*track, 0);
        key.defaultTime = keyTime(*track, 0);
    }
    key.function = f.name;
    key.place = place;
    key.time = time;
    key.values.clear();
    for (int i = 3; i <= f.rule.reads; ++i) key.values.push_back(i <= given ? narrowToFloat(numberArg(L, i)) : 0.0);
    lint.firstKeys[id] = key;
}

std::string kindList(Lint& lint) {
    std::string list;
    for (EffectModule* m : lint.show->modules)
        for (int j = 0; j < m->kindCount(); ++j) {
            const KindRule kind = m->kindRule(j);
            list += (list.empty() ? "" : ", ") + std::to_string(m->kindId(j)) + " " + kind.name +
                    (kind.about ? std::string(" (") + kind.about + ")" : "");
        }
    return list;
}

std::string cameraList(const Y3dScene& scene) {
    if (scene.cameras.empty()) return "it has no camera";
    std::string list = scene.cameras.size() == 1 ? "its camera is " : "its cameras are ";
    for (std::size_t i = 0; i < scene.cameras.size(); ++i)
        list += (i ? ", " : "") + quoted(scene.cameras[i]->name);
    return list;
}

// A scene layer's scene and camera as the scene effect will look them up.
void noteSceneLayer(Lint& lint, lua_State* L, int given, const std::string& place) {
    if (given < 2) return;
    const std::string name = stringArg(L, 2);
    const Y3dScene* scene = lint.show->scenes.findByName(name);
    bool failedLoad = false;  // given to loady3d already: the file's warning says why it failed
    for (std::size_t i = 0; i < lint.otherFiles.size(); ++i)
        failedLoad = failedLoad ||
                     (lint.otherLoaders[i]->rule.loads == Loads::Scene && lint.otherFiles[i].first == name);
    if (!scene) {
        if (!failedLoad) lint.layerScenes.emplace_back(name, place);
    } else if (given < 3) {
        warn(lint, place, "layer names scene " + quoted(name) + " but no camera: " + cameraList(*scene));
    } else if (!scene->findCamera(stringArg(L, 3))) {
        warn(lint, place, "layer names camera " + quoted(stringArg(L, 3)) + ", which scene " + quoted(name) +
                        " lacks: " + cameraList(*scene));
    }
}

void noteLayer(Lint& lint, lua_State* L, int given, const std::string& place) {
    lint.pendingLayerPlace = place;
    EffectModule* module = nullptr;
    int kindNumber = 0;
    if (!findEffectKind(*lint.show, intArg(L, 1), &module, &kindNumber)) {
        warn(lint, place, "layer: there is no effect kind " + number(numberArg(L, 1)) + "; the kinds are " + kindList(lint));
        return;
    }
    const LayerNames names = module->kindRule(kindNumber).names;
    if (names == LayerNames::SceneAndCamera) noteSceneLayer(lint, L, given, place);
    if (names == LayerNames::Texture && given >= 2) {
        const std::string texture = stringArg(L, 2);
        if (!texture.empty() && !textureLoaded(lint, texture)) lint.layerTextures.emplace_back(texture, place);
    }
}

void noteLoad(Lint& lint, lua_State* L, const ScriptFunction& f, const std::string& place) {
    switch (f.rule.loads) {
        case Loads::Texture:
        case Loads::AlphaTexture:
        case Loads::CaptureTexture:
            lint.textures.push_back({stringArg(L, 1), place, f.name, f.rule.loads != Loads::CaptureTexture,
                                       f.rule.loads == Loads::AlphaTexture ? stringArg(L, 2) : "",
                                       numberArg(L, 2), numberArg(L, 3)});
            break;
        case Loads::Scene:
        case Loads::Music:
            lint.otherFiles.emplace_back(stringArg(L, 1), place);
            lint.otherLoaders.push_back(&f);
            if (f.rule.loads == Loads::Music) lint.musicPlace = place;
            break;
        case Loads::Nothing: break;
    }
}

void noteCall(Lint& lint, lua_State* L, const ScriptFunction& f, int given, const std::string& place) {
    const std::string name = f.name;
    // Functions that take exactly their arguments stop the script on other counts.
    if (f.rule.exact && given != f.rule.reads) return;
    if (f.rule.loads != Loads::Nothing) {
        noteLoad(lint, L, f, place);
    } else if (f.rule.track && given >= 2) {
        noteKey(lint, L, f, given, place);
    } else if (name == "layer") {
        noteLayer(lint, L, given, place);
    } else if (name == "start" && given >= 2) {
        auto it = lint.layers.find(intArg(L, 2));
        if (it != lint.layers.end()) {
            Interval interval;
            interval.start = numberArg(L, 1);
            interval.startPlace = place;
            it->second.intervals.push_back(interval);
        }
    } else if (name == "stop" && given >= 2) {
        auto it = lint.layers.find(intArg(L, 2));
        if (it != lint.layers.end() && !it->second.intervals.empty()) {
            it->second.intervals.back().end = numberArg(L, 1);
            it->second.intervals.back().endPlace = place;
        }
    } else if (name == "setstarttime" && given >= 1) {
        lint.startTime = numberArg(L, 1);
        lint.startPlace = place;
    } else if (name == "setmusicstarttime" && given >= 1) {
        lint.musicStartPlace = place;
    } else if (name == "setendtime" && given >= 1) {
        lint.endTime = numberArg(L, 1);
        lint.endPlace = place;
    }
}

Lint& lintOf(lua_State* L) { return *static_cast<Lint*>(showOf(L).host); }

// __lintcall(name, n, a1, ..., a8): the wrapper's report of a call, before it is made.
int lintCall(lua_State* L) {
    Lint& lint = lintOf(L);
    const char* name = lua_tostring(L, 1);
    const ScriptFunction* f = name ? findScriptFunction(*lint.show, name) : nullptr;
    if (!f) return 0;
    const int given = std::clamp(int(truncateToInt(lua_tonumber(L, 2))), 0, kArgsPassed);
    char place[128] = "";
    lua4::scriptPlace(L, 1, place, sizeof place);
    checkValues(lint, L, *f, given, place);
    noteCall(lint, L, *f, given, place);
    return 0;
}

// __lintresult(name, result): the layer index a layer call gave.
int lintResult(lua_State* L) {
    Lint& lint = lintOf(L);
    const char* name = lua_tostring(L, 1);
    if (name && std::strcmp(name, "layer") == 0 && lua_tostring(L, 2))
        lint.layers[truncateToInt(lua_tonumber(L, 2))] = LayerRecord{lint.pendingLayerPlace, {}};
    return 0;
}

// __lintname(name): a global function's name.
int lintName(lua_State* L) {
    Lint& lint = lintOf(L);
    const char* name = lua_tostring(L, 1);
    if (name && std::strncmp(name, "__lint", 6) != 0) lint.functionNames.push_back(name);
    return 0;
}

// Layers naming a texture or scene that was not loaded when the layer was made: loaded later,
// in another letter case, or never (with the nearest loaded name when it is close).
void checkLayerNames(Lint& lint, const std::string& what, const std::vector<std::pair<std::string, std::string>>& uses,
                     const std::vector<std::pair<std::string, std::string>>& loads) {
    std::vector<std::string> loaded;
    for (const auto& load : loads) loaded.push_back(load.first);
    for (const auto& [name, place] : uses) {
        auto later = std::find_if(loads.begin(), loads.end(), [&](const auto& l) { return l.first == name; });
        auto other = std::find_if(loads.begin(), loads.end(),
                                  [&](const auto& l) { return lower(l.first) == lower(name); });
        const std::string named = "layer names " + what + " " + quoted(name);
        if (later != loads.end())
            warn(lint, place, named + ", which is loaded only later, at " + later->second);
        else if (other != loads.end())
            warn(lint, place, named + ", which is never loaded; " + quoted(other->first) +
                            " differs only in letter case (names are case sensitive)");
        else
            warn(lint, place, named + ", which is never loaded" + didYouMean(name, loaded));
    }
}

void checkLayerTextures(Lint& lint) {
    std::vector<std::pair<std::string, std::string>> textures;
    for (const Loaded& t : lint.textures) textures.emplace_back(t.name, t.place);
    checkLayerNames(lint, "texture", lint.layerTextures, textures);
}

// A scene layer naming a scene not loaded yet fails, and the script stops there: a load further
// down is found in the text of the file the layer call is in.
void checkLayerScenes(Lint& lint) {
    std::vector<std::pair<std::string, std::string>> scenes;
    for (std::size_t i = 0; i < lint.otherFiles.size(); ++i)
        if (lint.otherLoaders[i]->rule.loads == Loads::Scene) scenes.push_back(lint.otherFiles[i]);
    for (const auto& [name, place] : lint.layerScenes) {
        const std::size_t at = place.rfind(" line ");
        if (at == std::string::npos) continue;
        const std::string file = place.substr(0, at);
        if (const int line = laterCallLine(*lint.show, file, std::atoi(place.c_str() + at + 6), "loady3d", name))
            scenes.emplace_back(name, file + " line " + std::to_string(line));
    }
    checkLayerNames(lint, "scene", lint.layerScenes, scenes);
}

// A track whose earliest script key comes after the layer starts holds its default key until
// then: a fade-in from 0 then first fades out.
void checkFirstKeys(Lint& lint) {
    for (const auto& [id, key] : lint.firstKeys) {
        auto layer = lint.layers.find(id.first);
        if (layer == lint.layers.end() || layer->second.intervals.empty() || key.defaults.empty()) continue;
        const Interval& first = *std::min_element(layer->second.intervals.begin(), layer->second.intervals.end(),
                                                  [](const Interval& a, const Interval& b) { return a.start < b.start; });
        if (!(key.time > first.start)) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.values.size() && i < key.defaults.size(); ++i)
            same = same && float(key.values[i]) == float(key.defaults[i]);
        if (same) continue;
        std::string defaults;
        for (std::size_t i = 0; i < key.values.size() && i < key.defaults.size(); ++i)
            defaults += (i ? ", " : "") + number(key.defaults[i]);
        warn(lint, key.place, key.function + ": the first " + id.second + " key of layer " + std::to_string(id.first) +
                            " is at " + number(key.time) + ", after the layer starts at " + number(first.start) +
                            " (" + first.startPlace + "): until then the track runs from its default key (" +
                            defaults + " at " + number(key.defaultTime) + ")");
    }
}

// An unknown function's call stopped the script: the registered name it may have meant.
void checkUnknownFunction(Lint& lint) {
    const lua4::ScriptErrorRecord& error = lua4::lastScriptError();
    static const char kCall[] = "attempt to call global `";
    if (!error.any || std::strncmp(error.message, kCall, sizeof kCall - 1) != 0) return;
    const char* name = error.message + sizeof kCall - 1;
    const char* end = std::strchr(name, '\'');
    if (!end) return;
    const std::string called(name, end);
    const std::string hint = didYouMean(called, lint.functionNames, false);
    if (!hint.empty()) warn(lint, error.place, called + " is not a script function" + hint);
}

void checkIntervals(Lint& lint) {
    for (auto& [index, layer] : lint.layers) {
        if (layer.intervals.empty()) {
            warn(lint, layer.place, "layer " + std::to_string(index) + " is never started");
            continue;
        }
        for (const Interval& i : layer.intervals)
            if (i.end < i.start)
                warn(lint, i.endPlace, "layer " + std::to_string(index) + " stops at " + number(i.end) +
                                     ", before its start at " + number(i.start) + " (" + i.startPlace + ")");
        std::vector<Interval> sorted = layer.intervals;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Interval& a, const Interval& b) { return a.start < b.start; });
        // The player draws the first interval (by start) that holds the time, and nothing
        // after the end of the last one: an overlapped interval goes on, and may be cut there.
        const float windowEnd = sorted.back().end;
        for (std::size_t k = 0; k + 1 < sorted.size(); ++k)
            if (sorted[k].end > sorted[k + 1].start)
                warn(lint, sorted[k + 1].startPlace,
                     "layer " + std::to_string(index) + " starts again at " + number(sorted[k + 1].start) +
                         " while its interval from " + number(sorted[k].start) + " (" + sorted[k].startPlace +
                         ") runs: " +
                         (sorted[k].end > windowEnd
                              ? "that interval goes on, but the layer stops drawing at " + number(windowEnd) +
                                    ", where its last interval ends"
                              : std::string("that interval goes on, and this one draws only after it ends")));
    }
    if (lint.endTime < lint.startTime)
        warn(lint, lint.endPlace, "the show's end time " + number(lint.endTime) + " lies before its start time " +
                                  number(lint.startTime));
}

void checkFiles(Lint& lint) {
    for (const Loaded& t : lint.textures) {
        if (t.file) {
            if (const std::string why = textureFailure(*lint.show, t.name, t.alpha);
                !why.empty())
                warn(lint, t.place, "texture file " + quoted(t.name) + " " + why +
                                  (why == "fails to load: it is missing" ? otherBaseHint(*lint.show, t.name, t.function, true) : ""));
        } else if (const std::string why =
                       captureFailure(*lint.show, t.name, t.width, t.height);
                   !why.empty()) {
            warn(lint, t.place, "capture texture " + quoted(t.name) + " " + why);
        }
    }
    for (std::size_t i = 0; i < lint.otherFiles.size(); ++i) {
        const auto& [name, place] = lint.otherFiles[i];
        const ScriptFunction& f = *lint.otherLoaders[i];
        const bool scene = f.rule.loads == Loads::Scene;
        if (const char* why = fileFailure(*lint.show, name, scene))
            warn(lint, place, std::string(scene ? "scene" : "music") + " file " + quoted(name) + " " + why +
                            otherBaseHint(*lint.show, name, f.name, scene));
    }
}

// The player positions the music at musicStartPosition's byte; a byte at or past the end is
// refused and the music plays from its beginning instead.
void checkMusicStart(Lint& lint, const ShowMusic& m) {
    if (!m.loads || !m.pastEnd) return;
    const std::string& place = !lint.musicStartPlace.empty() ? lint.musicStartPlace
                               : !lint.startPlace.empty()    ? lint.startPlace
                                                               : lint.musicPlace;
    char text[320];
    std::snprintf(text, sizeof text,
                  "the music starts at %s s (music start time + start time), past the end of \"%s\" "
                  "(%.3f s) as the player computes it (byte %u of %u at %u bytes a second): "
                  "the music then starts at 0 s",
                  number(m.startSeconds).c_str(), m.file.c_str(), m.lengthSeconds, m.startByte,
                  m.lengthBytes, m.byteRate);
    warn(lint, place, text);
}

}  // namespace

ScriptLint::ScriptLint() : lint_(std::make_unique<Lint>()) {}
ScriptLint::~ScriptLint() {
    if (lint_->show && lint_->show->host == lint_.get()) lint_->show->host = nullptr;
}

bool ScriptLint::install(lua_State* L) {
    if (!L) return false;
    Lint& lint = *lint_;
    lint = Lint{};
    lint.show = &showOf(L);
    lint.show->host = &lint;
    lua_register(L, "__lintcall", lintCall);
    lua_register(L, "__lintresult", lintResult);
    lua_register(L, "__lintname", lintName);
    if (lua_dostring(L, kPrelude) != 0 || lua_dostring(L, "__lintnames()") != 0) return false;
    for (std::span<const ScriptFunction> table : scriptFunctionTables(*lint.show))
        for (const ScriptFunction& f : table) {
            const std::string wrap = std::string("__lintwrap(\"") + f.name + "\")";
            if (lua_dostring(L, wrap.c_str()) != 0) return false;
        }
    return true;
}

int ScriptLint::printWarnings(std::FILE* out, bool ran, const ShowMusic& music) {
    Lint& lint = *lint_;
    if (ran) {
        checkLayerTextures(lint);
        checkIntervals(lint);
        checkFiles(lint);
        checkFirstKeys(lint);
        checkMusicStart(lint, music);
    } else {
        checkUnknownFunction(lint);
    }
    checkLayerScenes(lint);
    // In the order of the script's lines; warnings without a place last.
    auto lineOf = [](const std::string& place) {
        const std::size_t at = place.rfind(" line ");
        return at == std::string::npos ? std::numeric_limits<long>::max() : std::atol(place.c_str() + at + 6);
    };
    std::stable_sort(lint.warnings.begin(), lint.warnings.end(),
                     [&](const auto& a, const auto& b) { return lineOf(a.first) < lineOf(b.first); });
    for (const auto& [place, text] : lint.warnings)
        std::fprintf(out, "warning: %s%s%s\n", place.c_str(), place.empty() ? "" : ": ", text.c_str());
    return int(lint.warnings.size());
}
