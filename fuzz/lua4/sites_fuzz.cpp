// With call sites recorded, any input gets the same verdict as without, and every recorded
// site points at its call in the source: the function's name at its start, `)` at its end,
// its arguments inside in order, lines and columns that match the offsets, ids in order. The
// code still loads in 5.1.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua4/front/translate.h"

namespace {

constexpr int kFirstId = 7;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Watched: globals from a to s, so that some calls are recorded and some are not.
bool watched(std::string_view name) { return !name.empty() && name[0] >= 'a' && name[0] <= 's'; }

// The line and column (from 1) of a byte offset, counted from the start of the source.
struct Lines {
    std::string_view s;
    std::size_t at = 0, start = 0;
    int line = 1;
    void place(std::size_t offset, int& l, int& column) {
        if (offset < at) at = 0, start = 0, line = 1;
        for (; at < offset; ++at)
            if (s[at] == '\n') ++line, start = at + 1;
        l = line;
        column = int(offset - start) + 1;
    }
};

bool isName(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (64u << 10)) return 0;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const lua4::Translation plain = lua4::translate(source, "file `fuzz.lua'");
    lua4::SiteOptions options;
    options.watch = watched;
    options.firstId = kFirstId;
    std::vector<lua4::CallSite> sites;
    const lua4::Translation t = lua4::translate(source, "file `fuzz.lua'", options, sites);
    check(t.ok == plain.ok && t.error == plain.error, "recording sites changed the verdict");
    if (!t.ok) {
        check(sites.empty(), "sites of a refused chunk");
        return 0;
    }
    int id = kFirstId;
    Lines lines{source};
    for (const lua4::CallSite& s : sites) {
        check(s.id == id++, "ids out of order");
        check(watched(s.function), "a site of a global not watched");
        check(s.begin < s.end && s.end <= size, "a site outside the source");
        check(source.substr(s.begin, s.function.size()) == s.function, "a site that does not start at its name");
        check(source[s.end - 1] == ')', "a site that does not end at `)'");
        int line, column;
        lines.place(s.begin, line, column);
        check(line == s.line && column == s.column, "a site's line or column");
        lines.place(s.end - 1, line, column);
        check(line == s.endLine, "a site's end line");
        check(s.target.empty() || isName(s.target), "a target that is not a name");
        std::size_t after = s.begin + s.function.size();
        for (const lua4::ArgSite& a : s.args) {
            check(after <= a.begin && a.begin < a.end && a.end < s.end, "arguments out of place or order");
            lines.place(a.begin, line, column);
            check(line == a.line && column == a.column, "an argument's line or column");
            if (a.literal) {
                const char c = source[a.begin];
                check(c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c)), "a literal that is not a number");
            }
            after = a.end;
        }
    }
    lua_State* L = luaL_newstate();
    if (!L) return 0;
    const int status = luaL_loadbuffer(L, t.code.data(), t.code.size(), "=fuzz");
    if (status == LUA_ERRSYNTAX) {
        const std::string message = lua_tostring(L, -1);
        bool limit = false;
        for (const char* m : {"too many", "too complex", "overflow", "too long", "not enough memory"})
            limit = limit || message.find(m) != std::string::npos;
        if (!limit) {
            std::fprintf(stderr, "5.1 refused the translation with sites: %s\n", message.c_str());
            std::abort();
        }
    }
    lua_close(L);
    return 0;
}
