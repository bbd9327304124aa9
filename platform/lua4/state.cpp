// The state itself and the small API operations whose 4.0 meaning differs from 5.1's.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/lua4/host.h"
#include "platform/lua4/libcheck.h"
#include "platform/lua4/report.h"
#include "platform/lua4/runtime/runtime.h"
#include "platform/lua4/script_stop.h"

namespace lua4::host {

namespace {

// Only reached when an error escapes every protected call, which 4.0 also could not survive.
int atPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    if (message) std::fprintf(stderr, "error: %s\n", message);
    std::fputs("unable to recover; exiting\n", stderr);
    return 0;
}

struct ClosureInfo {
    lua_CFunction fn;
    int count;
};

// 4.0 hands a C closure its upvalues as extra arguments after the real ones.
int callWithUpvalues(lua_State* L) {
    const auto* info = static_cast<const ClosureInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    luaL_checkstack(L, info->count, "too many upvalues");
    for (int i = 0; i < info->count; ++i) lua_pushvalue(L, lua_upvalueindex(i + 2));
    return info->fn(L);
}

}  // namespace

namespace {

// What a state carries for its host: reached through the allocator's own pointer, which
// costs no table lookup (script functions ask for it at every call).
struct HostBlock {
    void* data = nullptr;
};

// The standard allocator; its pointer is the state's HostBlock.
void* hostAlloc(void*, void* block, std::size_t, std::size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

HostBlock* hostBlock(lua_State* L) {
    void* block = nullptr;
    lua_getallocf(L, &block);
    return static_cast<HostBlock*>(block);
}

}  // namespace

lua_State* newState() {
    auto* block = new (std::nothrow) HostBlock;
    if (!block) return nullptr;
    lua_State* L = lua_newstate(hostAlloc, block);
    if (!L) {
        delete block;
        return nullptr;
    }
    lua_atpanic(L, atPanic);
    lua4::guardScript(L);
    openReporting(L);
    return L;
}

void closeState(lua_State* L) {
    if (!L) return;
    HostBlock* block = hostBlock(L);
    lua_close(L);
    delete block;
}

void setHostData(lua_State* L, void* data) { hostBlock(L)->data = data; }

void* hostData(lua_State* L) { return hostBlock(L)->data; }

const char* toString(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        char text[32];
        formatNumber(lua_tonumber(L, index), text);
        int slot = absIndex(L, index);
        lua_pushstring(L, text);
        lua_replace(L, slot);
    }
    return lua_tostring(L, index);
}

void setGlobal(lua_State* L, const char* name) { lua_setfield(L, LUA_GLOBALSINDEX, name); }

void pushClosure(lua_State* L, lua_CFunction fn, int n) {
    if (n <= 0) {
        lua_pushcclosure(L, fn, 0);
        return;
    }
    auto* info = static_cast<ClosureInfo*>(lua_newuserdata(L, sizeof(ClosureInfo)));
    info->fn = fn;
    info->count = n;
    lua_insert(L, -(n + 1));
    lua_pushcclosure(L, callWithUpvalues, n + 1);
}

}  // namespace lua4::host
