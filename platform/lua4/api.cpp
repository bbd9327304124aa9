// The Lua 4.0 API. Five of its functions carry the names of 5.1 functions with the same
// signature but C linkage, so this file sees 5.1 only through the declarations below.
#include "platform/lua4/lua4.h"

#include "platform/lua4/host.h"

namespace lua51 {
extern "C" {
// C linkage makes these the 5.1 library's own functions despite the namespace, and ::lua_State
// keeps their parameter the same type as the global one.
int lua_gettop(::lua_State* L);
double lua_tonumber(::lua_State* L, int index);
void lua_pushnumber(::lua_State* L, double n);
}
}  // namespace lua51

namespace host = lua4::host;

// The argument, a stack size in 4.0, is ignored.
lua_State* lua_open(int) { return host::newState(); }
void lua_close(lua_State* L) { host::closeState(L); }

void lua_baselibopen(lua_State* L) { host::openBase(L); }
void lua_mathlibopen(lua_State* L) { host::openMath(L); }

// The qualification matters: a plain lua_gettop here would name this very function and recurse
// without end. The same goes for lua_tonumber and lua_pushnumber.
int lua_gettop(lua_State* L) { return lua51::lua_gettop(L); }
double lua_tonumber(lua_State* L, int index) { return lua51::lua_tonumber(L, index); }
const char* lua_tostring(lua_State* L, int index) { return host::toString(L, index); }
void lua_pushnumber(lua_State* L, double n) { lua51::lua_pushnumber(L, n); }
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) { host::pushClosure(L, fn, n); }
void lua_setglobal(lua_State* L, const char* name) { host::setGlobal(L, name); }

int lua_dofile(lua_State* L, const char* filename) { return host::doFile(L, filename); }
int lua_dobuffer(lua_State* L, const char* buffer, std::size_t size, const char* name) {
    return host::doBuffer(L, buffer, size, name);
}
int lua_dostring(lua_State* L, const char* text) { return host::doString(L, text); }

// 5.1's own lua_error takes no message but raises the value on top of the stack, so this goes
// through the host.
void lua_error(lua_State* L, const char* message) { host::raise(L, message); }

void lua4_sethostdata(lua_State* L, void* data) { host::setHostData(L, data); }
void* lua4_hostdata(lua_State* L) { return host::hostData(L); }

// The lua_do functions return host statuses unconverted, so both sets of numbers must agree.
static_assert(host::ErrRun == LUA_ERRRUN && host::ErrFile == LUA_ERRFILE &&
              host::ErrSyntax == LUA_ERRSYNTAX && host::ErrMem == LUA_ERRMEM &&
              host::ErrErr == LUA_ERRERR);
