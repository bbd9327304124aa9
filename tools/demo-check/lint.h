// demo-check's linter: watches every call of the show's script functions (through wrappers
// put around each function of the host's tables before the script runs, checked by each
// function's argument rule) and warns, with the script line of the call, about what the
// player accepts silently but a show author did not mean: a layer naming a texture or scene
// that is not loaded at that point, a scene layer's camera the scene lacks, an effect kind no
// module makes, a file that fails to load (and the folder its function reads from), too few
// arguments, colour components outside 0..255, keys out of time order, a track whose first key
// comes after the layer's start, overlapping intervals, layers never started, an interval
// ending before it starts, a music start past the music's end, show times that are not finite,
// and a call of an unknown function that is close to a registered name.
#pragma once
#include <cstdio>
#include <memory>

struct Lint;
struct lua_State;
struct ShowMusic;

// One show's linter: what it hears of a run of the script, kept until the warnings are out.
class ScriptLint {
public:
    ScriptLint();
    ~ScriptLint();
    ScriptLint(const ScriptLint&) = delete;
    ScriptLint& operator=(const ScriptLint&) = delete;

    // Puts the wrappers around the script functions of `L` (registered already; the show's
    // `host` becomes this linter). False when they could not be installed (the script then
    // runs unwatched).
    bool install(lua_State* L);

    // After the run: the checks that need the whole script (when it `ran` to its end), then
    // every warning on `out`, one a line ("warning: data/script.lua line 3: ..."), in line
    // order. `music`: the show's music, for a start past its end. Returns the number of
    // warnings.
    int printWarnings(std::FILE* out, bool ran, const ShowMusic& music);

private:
    std::unique_ptr<Lint> lint_;
};
