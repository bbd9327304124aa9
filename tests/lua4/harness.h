// Runs 4.0 scripts through the host's 4.0 API, as the player does, on a fresh state with the
// base and math libraries, and captures exactly what they print on standard output and
// standard error. Shared by the host's tests and the front end's.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/lua4/lua4.h"

namespace lua4test {

struct Output {
    int status;
    std::string out;
    std::string err;
};

// A named script with everything it must print, and its result code.
struct Case {
    const char* name;
    const char* script;
    const char* out;
    const char* err = "";
    int status = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// The name gtest shows for a case.
inline std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

template <typename Run>
Output captured(Run&& run) {
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = run();
    std::fflush(stdout);
    std::fflush(stderr);
    Output o{status, testing::internal::GetCapturedStdout(), ""};
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

class HostTest : public testing::Test {
protected:
    lua_State* L = lua_open(0);

    HostTest() {
        lua_baselibopen(L);
        lua_mathlibopen(L);
    }
    ~HostTest() override { lua_close(L); }

    // As the player runs a packed script: a buffer under a file-like chunk name.
    Output run(std::string_view script, const char* chunk = "data/script.lua") {
        return captured([&] { return lua_dobuffer(L, script.data(), script.size(), chunk); });
    }

    void expect(const Case& c) {
        Output o = run(c.script);
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
        EXPECT_EQ(o.status, c.status) << c.name;
    }
};

class ScriptTable : public HostTest, public testing::WithParamInterface<Case> {};

}  // namespace lua4test
