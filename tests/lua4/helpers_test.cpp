// Errors raised inside the front end's helper functions are reported at the line of the code
// that called the helper, in the virtual machine's 4.0 wording.
#include <cstring>
#include <lua.hpp>

#include <gtest/gtest.h>

#include "platform/lua4/helpers.h"
#include "platform/lua4/host.h"

namespace {

// A stand-in for a comparison helper: compares with 5.1's own rules.
int lessHelper(lua_State* L) {
    if (lua_lessthan(L, 1, 2))
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

// A stand-in for a helper that blames its caller through luaL_error.
int checkingHelper(lua_State* L) { return luaL_error(L, "attempt to call global '%s' (a nil value)", "g"); }

// A script function that is not a helper: its errors keep showing no line.
int plainFunction(lua_State* L) { return luaL_error(L, "bad argument #1 to 'plain'"); }

class HelperTest : public testing::Test {
protected:
    lua_State* L = lua4::host::newState();

    HelperTest() {
        lua4::host::openBase(L);
        markHelper("lt", lessHelper);
        markHelper("check", checkingHelper);
        lua_register(L, "plain", plainFunction);
        lua4::host::doString(L, "function luacat(a, b) return a .. b end");
        lua_getfield(L, LUA_REGISTRYINDEX, lua4::kHelperRegistryKey);
        lua_getfield(L, LUA_GLOBALSINDEX, "luacat");
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    ~HelperTest() override { lua4::host::closeState(L); }

    void markHelper(const char* name, lua_CFunction fn) {
        lua_register(L, name, fn);
        lua_getfield(L, LUA_REGISTRYINDEX, lua4::kHelperRegistryKey);
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    std::string errorOf(const char* script) {
        testing::internal::CaptureStderr();
        lua4::host::doBuffer(L, script, std::strlen(script), "data/script.lua");
        std::fflush(stderr);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(HelperTest, ErrorsInsideHelpersShowTheCallersLine) {
    struct {
        const char* script;
        const char* err;
    } cases[] = {
        {"x = 1\nif lt(1, nil) then end",
         "error: attempt to compare number with nil\n  <file `data/script.lua': line 2>\n"},
        {"\n\ncheck()", "error: attempt to call global `g' (a nil value)\n  <file `data/script.lua': line 3>\n"},
        {"local s\nprint(luacat('a', s))",
         "error: attempt to concat local `b' (a nil value)\n  <file `data/script.lua': line 2>\n"},
        {"\nplain()", "error: bad argument #1 to `plain'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.script), c.err) << c.script;
}

}  // namespace
