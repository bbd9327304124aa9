// The one table of script functions: every function the host registers has its rule there,
// each rule fits the function (positions within what it reads, a key function's track among
// its effect's tracks), and README's tables list exactly those names with the argument counts
// the functions insist on, and the kinds the modules make.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lua4/lua4.h"
#include "script/effect.h"
#include "script/host.h"
#include "script/modules/show_modules.h"

namespace {

std::vector<std::string>* g_names = nullptr;

int collectName(lua_State* L) {
    if (const char* name = lua_tostring(L, 1)) g_names->push_back(name);
    return 0;
}

// The names of the global functions of `L` (the collector itself left out).
std::set<std::string> globalFunctions(lua_State* L) {
    std::vector<std::string> names;
    g_names = &names;
    lua_register(L, "__collect", collectName);
    EXPECT_EQ(lua_dostring(L, "for k, v in globals() do if type(v) == 'function' then __collect(k) end end"), 0);
    g_names = nullptr;
    std::set<std::string> set(names.begin(), names.end());
    set.erase("__collect");
    return set;
}

class FunctionTable : public ::testing::Test {
protected:
    void SetUp() override {
        clearEffectModules();
        appendShowEffectModules();
    }
    void TearDown() override { clearEffectModules(); }
};

TEST_F(FunctionTable, EveryRegisteredFunctionHasARuleThatFitsIt) {
    lua_State* libraries = lua_open(0);
    lua_baselibopen(libraries);
    lua_mathlibopen(libraries);
    const std::set<std::string> libraryNames = globalFunctions(libraries);
    lua_close(libraries);

    lua_State* L = lua_open(0);
    registerScriptFunctions(L);
    std::set<std::string> shown;
    for (const std::string& name : globalFunctions(L))
        if (!libraryNames.count(name)) shown.insert(name);
    lua_close(L);

    std::set<std::string> tabled;
    for (auto table : scriptFunctionTables())
        for (const ScriptFunction& f : table) {
            EXPECT_TRUE(tabled.insert(f.name).second) << f.name << " is in the tables twice";
            EXPECT_GE(f.rule.reads, 1) << f.name;
            EXPECT_LE(f.rule.time, f.rule.reads) << f.name;
            if (f.rule.colourFrom) {
                EXPECT_LE(f.rule.colourFrom + 3, f.rule.reads) << f.name;
            }
            if (f.rule.track) {
                EXPECT_EQ(f.rule.time, 1) << f.name << ": keys are (time, layer, values...)";
            }
        }
    EXPECT_EQ(shown, tabled) << "a function registered without its rule, or a rule for nothing";
    EXPECT_GE(tabled.size(), 29u);
}

TEST_F(FunctionTable, EveryKindHasANameAndEveryKeyFunctionFeedsATrackOfItsKind) {
    for (EffectModule* module : effectModules()) {
        for (int j = 0; j < module->kindCount(); ++j)
            EXPECT_STRNE(module->kindRule(j).name, "") << "kind " << module->kindId(j);
        std::unique_ptr<Effect> effect;
        for (const ScriptFunction& f : module->functions()) {
            if (!f.rule.track) continue;
            if (!effect) effect = module->create(0);
            ASSERT_TRUE(effect);
            bool found = false;
            for (const NamedTrack& t : effect->tracks()) found = found || std::string(t.name) == f.rule.track;
            EXPECT_TRUE(found) << f.name << " feeds \"" << f.rule.track << "\", which its effect lacks";
        }
        if (effect) effect->shutdown(1);
    }
}

// README's "Script functions for show authors" table: its rows name every function (some rows
// several), and "exactly n" where the function stops the script on any other count.
TEST_F(FunctionTable, ReadmeListsEveryFunctionWithTheCountsItInsistsOn) {
    std::ifstream in(DEMO_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in);
    std::string line;
    bool inSection = false;
    std::map<std::string, int> listed;  // name -> the "exactly n" its row says, or 0
    const std::regex name("`([a-z0-9]+)`"), exactly("exactly ([0-9]+)");
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Script functions for show authors";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const std::size_t split = line.find(" | ", 2);
        ASSERT_NE(split, std::string::npos) << line;
        const std::string names = line.substr(0, split), rest = line.substr(split);
        std::smatch count;
        const int n = std::regex_search(rest, count, exactly) ? std::stoi(count[1]) : 0;
        for (std::sregex_iterator m(names.begin(), names.end(), name), end; m != end; ++m)
            listed[(*m)[1]] = n;
    }
    std::map<std::string, int> registered;
    for (auto table : scriptFunctionTables())
        for (const ScriptFunction& f : table) registered[f.name] = f.rule.exact ? f.rule.reads : 0;
    EXPECT_EQ(listed, registered);
}

// README's table of effect kinds: one row "| 2 scene | ..." for each kind the show modules make.
TEST_F(FunctionTable, ReadmeListsEveryEffectKindByItsName) {
    std::ifstream in(DEMO_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in);
    std::map<int, std::string> listed, made;
    const std::regex row(R"(^\| ([0-9]+) ([a-z ]+) \| .*)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) listed[std::stoi(m[1])] = m[2];
    }
    for (EffectModule* module : effectModules())
        for (int j = 0; j < module->kindCount(); ++j) made[module->kindId(j)] = module->kindRule(j).name;
    EXPECT_EQ(listed, made);
}

}  // namespace
