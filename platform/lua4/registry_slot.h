// A plain struct kept in a script state's registry as userdata, under the address of a
// key object of the caller's own: host settings that belong to one state (its file reader,
// its call-site sink) and go with it when it closes.
#pragma once
#include <lua.hpp>

namespace lua4 {

// The state's slot under `key`; made (value-initialised) when `create` and there is none,
// else null when there is none. T must be trivially destructible: the state frees the block
// without running a destructor.
template <class T>
T* registrySlot(lua_State* L, const void* key, bool create) {
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* slot = static_cast<T*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!slot && create) {
        lua_pushlightuserdata(L, const_cast<void*>(key));
        slot = static_cast<T*>(lua_newuserdata(L, sizeof(T)));
        *slot = T{};
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return slot;
}

}  // namespace lua4
