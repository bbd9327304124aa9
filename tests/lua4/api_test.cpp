// The API the player calls: registering functions, reading arguments, running files and
// buffers, and the state kept between runs.
#include <filesystem>
#include <fstream>

#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// Prints what a script function sees of its arguments through the API.
int describe(lua_State* L) {
    // The count covers everything the script passed, so describe() gives 0, skips the loop and
    // prints only the newline. That is the empty line in the expected output.
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        // A value that is neither string nor number, such as nil or the table in the test, gives a
        // null pointer here, which %s must not receive. The number read from the same argument is
        // then 0.
        const char* s = lua_tostring(L, i);
        // The string form of a number keeps 16 digits while %g shows six, so 1/3 appears as
        // 0.3333333333333333:0.333333.
        std::printf("%d:%s:%g ", i, s ? s : "(null)", lua_tonumber(L, i));
    }
    std::printf("\n");
    return 0;
}

int twice(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) * 2);
    return 1;
}

TEST_F(HostTest, ScriptFunctionsReadArgumentsThe40Way) {
    lua_register(L, "describe", describe);
    lua_register(L, "twice", twice);
    Output o = run("describe(1/3, '12', nil, {}, 'x')\ndescribe()\nprint(twice(21), twice('4'))");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "1:0.3333333333333333:0.333333 2:12:12 3:(null):0 4:(null):0 5:x:0 \n\n42\t8\n");
}

// 4.0 hands a C closure its upvalues after the arguments.
int withUpvalue(lua_State* L) {
    // The top counts the upvalue too: with 7 bound, f(1) sees 2 values, first 1 and last 7, and
    // f(2, 3) sees 3 values, first 2 and last 7. A function that checks its argument count must
    // allow for this.
    std::printf("%d %g %g\n", lua_gettop(L), lua_tonumber(L, 1), lua_tonumber(L, lua_gettop(L)));
    return 0;
}

TEST_F(HostTest, ClosureUpvaluesFollowTheArguments) {
    lua_pushnumber(L, 7);
    // The upvalue has to be on the stack first; the 1 says how many values the closure takes from
    // there.
    lua_pushcclosure(L, withUpvalue, 1);
    lua_setglobal(L, "f");
    Output o = run("f(1) f(2, 3)");
    EXPECT_EQ(o.out, "2 1 7\n3 2 7\n");
}

TEST_F(HostTest, GlobalsSurviveASecondRun) {
    // An unset global counts as 0, so the first run leaves 1 and the second 2. The function reads
    // the global when called, which is why both printed values are 2.
    const char* script = "runs = (runs or 0) + 1\nfunction shown() return runs end";
    ASSERT_EQ(run(script).status, 0);
    ASSERT_EQ(run(script).status, 0);
    EXPECT_EQ(run("print(runs, shown())").out, "2\t2\n");
}

TEST_F(HostTest, StateStaysUsableAfterErrors) {
    // The assignment takes effect before foo() fails and is not undone, which the last run of this
    // test relies on.
    EXPECT_EQ(run("layers = 1\nfoo()").status, LUA_ERRRUN);
    EXPECT_EQ(run("x = = 1").status, LUA_ERRSYNTAX);
    Output o = run("print(layers)");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "1\n");
}

class FileTest : public HostTest {
protected:
    // The test's own name is part of the path, so file tests do not share a directory. It is set
    // before the constructor body creates the directory.
    std::filesystem::path dir = std::filesystem::path(DEMO_BINARY_DIR) / "lua4-host-files" /
                                testing::UnitTest::GetInstance()->current_test_info()->name();

    FileTest() { std::filesystem::create_directories(dir); }
    ~FileTest() override { std::filesystem::remove_all(dir); }

    std::string write(const char* name, const char* text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a script is run from it. Binary mode keeps the line ends as given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

TEST_F(FileTest, MissingFileFailsWithoutAMessage) {
    Output o = captured([&] { return lua_dofile(L, (dir / "none.lua").c_str()); });
    EXPECT_EQ(o.status, LUA_ERRFILE);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

TEST_F(FileTest, FileRunsAndNamesItselfInErrors) {
    std::string good = write("good.lua", "print('from file')\n");
    std::string bad = write("bad.lua", "\n\nfoo()\n");
    Output o = captured([&] { return lua_dofile(L, good.c_str()); });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "from file\n");
    o = captured([&] { return lua_dofile(L, bad.c_str()); });
    EXPECT_EQ(o.status, LUA_ERRRUN);
    // The path depends on the build directory, so the expected name is computed: more than 47
    // characters become three dots and the last 47.
    std::string shown = bad.size() > 47 ? "..." + bad.substr(bad.size() - 47) : bad;
    EXPECT_EQ(o.err, "error: attempt to call global `foo' (a nil value)\n  <file `" + shown +
                         "': line 3>\n");
}

TEST_F(FileTest, DofileFromAScriptReturnsTheChunksResults) {
    std::string lib = write("lib.lua", "helper = 1\nreturn 'loaded', 2\n");
    Output o = run("print(dofile('" + lib + "')) print(helper)");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "loaded\t2\n1\n");
}

// A script that runs itself: the innermost dofile finds the stack full, says so once and
// gives nil; every level above it goes on.
TEST_F(FileTest, DofileOfItselfFailsOnceAndGoesOn) {
    // The script contains its own path, so the path is built before the file is written.
    std::string self = (dir / "self.lua").string();
    write("self.lua", ("runs = (runs or 0) + 1\nprint(dofile('" + self + "'))\n").c_str());
    Output o = captured([&] { return lua_dofile(L, self.c_str()); });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "error: stack overflow\n");
    // The innermost level finishes first, so its result is the first line of output; the lines of
    // the outer levels are not compared.
    EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), "nil\trun-time error\n");
    o = run("print(runs > 50, runs < 200)");
    EXPECT_EQ(o.out, "1\t1\n");
}

}  // namespace
}  // namespace lua4test
