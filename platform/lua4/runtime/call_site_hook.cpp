// The state's call-site sink and the register the translated code sets before each recorded
// call (platform/lua4/call_site_hook.h).
#include "platform/lua4/call_site_hook.h"
#include "platform/lua4/registry_slot.h"

#include <lua.hpp>

#include "platform/lua4/runtime/runtime_internal.h"

namespace lua4 {
namespace {

struct SiteSlot {
    CallSiteSink* sink = nullptr;
    int current = 0;
};

SiteSlot* siteSlot(lua_State* L, bool create) {
    static const char key = 0;
    return registrySlot<SiteSlot>(L, &key, create);
}

}  // namespace

void setCallSiteSink(lua_State* L, CallSiteSink* sink) {
    if (SiteSlot* slot = siteSlot(L, sink != nullptr)) *slot = SiteSlot{sink, 0};
}

CallSiteSink* callSiteSink(lua_State* L) {
    const SiteSlot* slot = siteSlot(L, false);
    return slot ? slot->sink : nullptr;
}

int takeCallSite(lua_State* L) {
    SiteSlot* slot = siteSlot(L, false);
    if (!slot) return 0;
    const int id = slot->current;
    slot->current = 0;
    return id;
}

namespace runtime {

// site(id, f): notes the recorded call `id` and gives back f, the function it calls.
int noteCallSite(lua_State* L) {
    if (SiteSlot* slot = siteSlot(L, false)) slot->current = static_cast<int>(lua_tointeger(L, 1));
    lua_settop(L, 2);
    return 1;
}

}  // namespace runtime
}  // namespace lua4
