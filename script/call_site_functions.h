// The script functions of a show that records call sites: layer, start, stop and every key
// function run through a recorder that notes which call (platform/lua4/call_site_hook.h)
// made the layer, the interval's start or stop, or the key.
#pragma once

struct ScriptFunction;
struct lua_State;

// Registers `f` through a recorder when the show of L records call sites and `f` is one of
// those functions; otherwise registers it as it is.
void registerRecorded(lua_State* L, const ScriptFunction& f);
