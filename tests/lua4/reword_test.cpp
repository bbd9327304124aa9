// 5.1's wording of run-time and syntax errors turned into 4.0's.
#include <lua.hpp>

#include <gtest/gtest.h>

#include "platform/lua4/reword.h"

namespace {

// Checks the conversion of error messages from 5.1's wording to 4.0's, each case pairing an input
// with the exact text wanted. Run-time messages go through a fixture helper that reads the
// converted string off the Lua stack, while syntax messages are pushed and read in the test
// itself. Each result is popped once read, so one state serves all cases of a test.
struct Reword {
    const char* in;
    const char* out;
};

class RewordTest : public testing::Test {
protected:
    lua_State* L = luaL_newstate();
    ~RewordTest() override { lua_close(L); }

    std::string reworded(const char* message, bool fromVm) {
        lua4::host::pushReworded(L, message, fromVm);
        // Copied before the pop, since Lua may free a string once nothing refers to it.
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
};

TEST_F(RewordTest, VirtualMachineMessages) {
    // A method is reported as a field, and an upvalue or a field known as '?' loses its name
    // altogether, leaving just the type of the value.
    const Reword cases[] = {
        {"attempt to call global 'foo' (a nil value)", "attempt to call global `foo' (a nil value)"},
        {"attempt to concatenate local 's' (a nil value)", "attempt to concat local `s' (a nil value)"},
        {"attempt to concatenate a table value", "attempt to concat a table value"},
        {"attempt to call method 'm' (a nil value)", "attempt to call field `m' (a nil value)"},
        {"attempt to call upvalue 'f' (a nil value)", "attempt to call a nil value"},
        {"attempt to index field '?' (a nil value)", "attempt to index a nil value"},
        {"attempt to perform arithmetic on a string value", "attempt to perform arithmetic on a string value"},
        {"'for' initial value must be a number", "`for' initial value must be a number"},
        {"attempt to compare number with nil", "attempt to compare number with nil"},
    };
    for (const Reword& c : cases) EXPECT_EQ(reworded(c.in, true), c.out) << c.in;
}

TEST_F(RewordTest, OtherMessagesKeepTheirQuotes) {
    // With fromVm false the text may be a script's own, so its quotes stay. The message about next
    // is still recognised and changes both its preposition and its quotes.
    EXPECT_EQ(reworded("it's 'mine'", false), "it's 'mine'");
    EXPECT_EQ(reworded("invalid key to 'next'", false), "invalid key for `next'");
}

TEST_F(RewordTest, SyntaxMessages) {
    const Reword cases[] = {
        {"file `a.lua':3: '=' expected near 'x'", "`=' expected;\n  last token read: `x' at line 3 in file `a.lua'"},
        {"file `a.lua':12: unexpected symbol near '<eof>'", "unexpected symbol;\n  last token read: `<eof>' at line 12 in file `a.lua'"},
        {"file `a.lua':1: 'end' expected (to close 'function' at line 1) near '<eof>'",
         "`end' expected (to close `function' at line 1);\n  last token read: `<eof>' at line 1 in file `a.lua'"},
    };
    for (const Reword& c : cases) {
        lua4::host::pushSyntaxReworded(L, c.in, "file `a.lua'");
        EXPECT_EQ(lua_tostring(L, -1), std::string(c.out)) << c.in;
        lua_pop(L, 1);
    }
}

}  // namespace
