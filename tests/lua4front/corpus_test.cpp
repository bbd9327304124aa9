// The reference corpus: 600 Lua 4.0 programs with what the 4.0.1 interpreter printed for each
// (standard output, standard error, whether the run failed). Every one must give exactly that.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/lua4/harness.h"

namespace lua4test {
namespace {

// One line of the corpus file: a flat JSON object of strings and booleans. Returns false on
// anything else, so that a damaged file fails the test instead of passing it unread.
bool parseObject(const std::string& line, std::map<std::string, std::string>& out) {
    size_t i = 0;
    auto skip = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    auto string = [&](std::string& s) {
        skip();
        if (i >= line.size() || line[i] != '"') return false;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] != '\\') {
                s += line[i];
                continue;
            }
            if (++i >= line.size()) return false;
            switch (line[i]) {
                case 'n': s += '\n'; break;
                case 't': s += '\t'; break;
                case 'r': s += '\r'; break;
                case '"': case '\\': case '/': s += line[i]; break;
                case 'u': {
                    if (i + 4 >= line.size()) return false;
                    unsigned code = std::stoul(line.substr(i + 1, 4), nullptr, 16);
                    if (code > 0xFF) return false;  // the corpus is bytes
                    s += static_cast<char>(code);
                    i += 4;
                    break;
                }
                default: return false;
            }
        }
        return i++ < line.size();
    };
    skip();
    if (i >= line.size() || line[i++] != '{') return false;
    for (;;) {
        std::string key, value;
        if (!string(key)) return false;
        skip();
        if (i >= line.size() || line[i++] != ':') return false;
        skip();
        if (line.compare(i, 4, "true") == 0) {
            value = "true";
            i += 4;
        } else if (line.compare(i, 5, "false") == 0) {
            value = "false";
            i += 5;
        } else if (!string(value)) {
            return false;
        }
        out[key] = value;
        skip();
        if (i < line.size() && line[i] == ',') {
            ++i;
            continue;
        }
        return i < line.size() && line[i] == '}';
    }
}

struct Program {
    std::string name, script, out, err;
    bool failed;
};

std::vector<Program> readCorpus(const std::string& path) {
    std::vector<Program> programs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::map<std::string, std::string> o;
        if (!parseObject(line, o) || !o.count("name") || !o.count("script") || !o.count("stdout") ||
            !o.count("stderr") || !o.count("failed")) {
            ADD_FAILURE() << "unreadable corpus line " << programs.size() + 1;
            return {};
        }
        programs.push_back({o["name"], o["script"], o["stdout"], o["stderr"], o["failed"] == "true"});
    }
    return programs;
}

TEST(ReferenceCorpus, EveryProgramPrintsWhatLua401Prints) {
    std::vector<Program> programs = readCorpus(DEMO_SHARED_DIR "/lua4-reference/programs.jsonl");
    ASSERT_GE(programs.size(), 600u);  // the corpus as shipped
    for (const Program& p : programs) {
        lua_State* L = lua_open(0);
        lua_baselibopen(L);
        lua_mathlibopen(L);
        Output o = captured([&] { return lua_dobuffer(L, p.script.data(), p.script.size(), "data/script.lua"); });
        lua_close(L);
        EXPECT_EQ(o.out, p.out) << p.name;
        EXPECT_EQ(o.err, p.err) << p.name;
        EXPECT_EQ(o.status != 0, p.failed) << p.name;
    }
}

}  // namespace
}  // namespace lua4test
