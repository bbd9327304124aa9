#include "script/host.h"

#include <cstring>

#include "music/music.h"
#include <string>

#include "platform/lua4/file_note.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/effect.h"
#include "script/show_state.h"

namespace {

// Music, textures and the timeline come before the libraries, the effect modules after them.
constexpr int kTablesBeforeLibraries = 3;

}  // namespace

std::vector<std::span<const ScriptFunction>> scriptFunctionTables() {
    std::vector<std::span<const ScriptFunction>> tables{
        musicFunctions(), TextureLibrary::textureFunctions(), timelineFunctions()};
    for (EffectModule* module : effectModules()) tables.push_back(module->functions());
    return tables;
}

const ScriptFunction* findScriptFunction(const char* name) {
    for (std::span<const ScriptFunction> table : scriptFunctionTables())
        for (const ScriptFunction& f : table)
            if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

void registerScriptFunctions(lua_State* L) {
    const auto tables = scriptFunctionTables();
    for (int i = 0; i < kTablesBeforeLibraries; ++i) registerScriptTable(L, tables[i]);
    lua_baselibopen(L);
    lua_mathlibopen(L);
    for (std::size_t i = kTablesBeforeLibraries; i < tables.size(); ++i) registerScriptTable(L, tables[i]);
}

namespace {

// dofile and lua_dofile read through the show's data source.
bool readThroughDataSource(void* context, const char* path, std::string& out) {
    DataSource::DataBuffer bytes;
    if (!static_cast<ShowState*>(context)->data.readShowFile(path, bytes)) return false;
    out.assign(bytes.chars(), bytes.size());
    return true;
}

}  // namespace

lua_State* createScriptHost(ShowState& state) {
    state.L = lua_open(0);
    setShowState(&state);
    if (state.L) {
        lua4::setFileReader(state.L, readThroughDataSource, &state);
        registerScriptFunctions(state.L);
    }
    return state.L;
}
