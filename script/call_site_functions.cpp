/*
 * Wraps watched script functions so that each result can be traced to its call. A lua_CFunction
 * carries no data of its own, so each recorder is a template instance whose number leads back to
 * the real function through ShowSites::watched. The recorder compares the show before and after
 * the real call to find what was made, then attaches the origin to it.
 */
#include "script/call_site_functions.h"

#include <array>
#include <cstring>
#include <utility>

#include "anim/tracks.h"
#include "platform/lua4/lua4.h"
#include "script/args.h"
#include "script/call_sites.h"
#include "script/layers.h"
#include "script/script_function.h"
#include "script/show_state.h"

namespace {

// More than every show's key functions together; a function past it runs unrecorded.
constexpr std::size_t kMaxRecorded = 64;

// Effects list their tracks as const; the recorder needs to write origins into them, hence the
// const_cast.
KeyTrack* namedTrack(Layer* layer, const char* name) {
    if (!layer || !layer->effect()) return nullptr;
    for (const NamedTrack& t : layer->effect()->tracks())
        if (std::strcmp(t.name, name) == 0) return const_cast<KeyTrack*>(t.track);
    return nullptr;
}

int runRecorded(lua_State* L, std::size_t n) {
    Show& show = showOf(L);
    showsites::ShowSites& sites = *show.sites;
    // Not null: recorder n is registered only with the number watch() gave out.
    const ScriptFunction& f = *sites.watched(n);
    auto site = static_cast<std::uint32_t>(lua4::takeCallSite(L));
    // A site noted for another function (the script redefined a watched name) is not this
    // call's.
    if (const showsites::Site* s = sites.site(site); !s || s->call.function != f.name) site = 0;
    // Runs are counted only when an origin is made, so a key call that adds no key uses up no run
    // number.
    auto origin = [&] { return sites.newOrigin({site, sites.countRun(site)}); };
    if (f.rule.track) {
        // Argument 2 is read before the real function runs, while the arguments are surely still
        // on the stack.
        KeyTrack* track = namedTrack(findLayer(show, argInt(L, 2)), f.rule.track);
        const std::size_t before = track ? track->keyCount() : 0;
        const int results = f.function(L);
        // Going from 3 keys to 4 marks index 3; a call that leaves the count unchanged records
        // nothing.
        if (track && track->keyCount() == before + 1) track->setOriginAt(before, origin());
        return results;
    }
    if (std::strcmp(f.name, "layer") == 0) {
        const std::size_t before = show.layers.size();
        const int results = f.function(L);
        if (show.layers.size() == before + 1) {
            sites.setLayerSite(before, site);
            sites.countRun(site);
        }
        return results;
    }
    Layer* layer = findLayer(show, argInt(L, 2));
    const std::size_t before = layer ? layer->intervals().size() : 0;
    const int results = f.function(L);
    if (!layer || layer->intervals().empty()) return results;
    LayerInterval& latest = layer->editIntervals().back();
    if (std::strcmp(f.name, "start") == 0) {
        // A start counts only when it added an interval; a stop is noted on the latest interval
        // whatever the count.
        if (layer->intervals().size() == before + 1) latest.startOrigin = origin();
    } else {
        latest.stopOrigin = origin();
    }
    return results;
}

template <std::size_t N>
int recorder(lua_State* L) {
    return runRecorded(L, N);
}

template <std::size_t... N>
constexpr std::array<lua_CFunction, sizeof...(N)> recorders(std::index_sequence<N...>) {
    return {&recorder<N>...};
}

constexpr auto kRecorders = recorders(std::make_index_sequence<kMaxRecorded>{});

bool isRecorded(const ScriptFunction& f) {
    return f.rule.track || std::strcmp(f.name, "layer") == 0 || std::strcmp(f.name, "start") == 0 ||
           std::strcmp(f.name, "stop") == 0;
}

}  // namespace

void registerRecorded(lua_State* L, const ScriptFunction& f) {
    Show& show = showOf(L);
    // The count is checked before watch(), so the number it returns is always a valid index into
    // kRecorders.
    if (show.sites && isRecorded(f) && show.sites->watchedCount() < kMaxRecorded) {
        lua_register(L, f.name, kRecorders[show.sites->watch(&f)]);
        return;
    }
    lua_register(L, f.name, f.function);
}
