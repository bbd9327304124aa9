// Runs 4.0 scripts through the host's 4.0 API, as the player does, and captures exactly what
// they print on standard output and standard error.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/lua4/lua4.h"

namespace lua4front {

struct Output {
    int status;
    std::string out, err;
};

struct Case {
    const char* name;
    const char* script;
    const char* out;
    const char* err = "";
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class Host : public testing::Test {
protected:
    lua_State* L = lua_open(0);

    Host() {
        lua_baselibopen(L);
        lua_mathlibopen(L);
    }
    ~Host() override { lua_close(L); }

    Output run(std::string_view script) {
        std::fflush(stdout);
        std::fflush(stderr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = lua_dobuffer(L, script.data(), script.size(), "data/script.lua");
        std::fflush(stdout);
        std::fflush(stderr);
        Output o{status, testing::internal::GetCapturedStdout(), ""};
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }

    void expect(const Case& c) {
        Output o = run(c.script);
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
    }
};

class Scripts : public Host, public testing::WithParamInterface<Case> {};

// The name gtest shows for a case.
inline std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

}  // namespace lua4front
