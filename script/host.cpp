#include "script/host.h"

#include <cstring>

#include "music/music.h"
#include <string>

#include "platform/lua4/file_note.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/call_site_functions.h"
#include "script/call_sites.h"
#include "script/effect.h"
#include "script/show_state.h"

namespace {

// Music, textures and the timeline come before the libraries, the effect modules after them.
constexpr int kTablesBeforeLibraries = 3;

}  // namespace

std::vector<std::span<const ScriptFunction>> scriptFunctionTables(const Show& show) {
    std::vector<std::span<const ScriptFunction>> tables{
        musicFunctions(), TextureLibrary::textureFunctions(), timelineFunctions()};
    for (EffectModule* module : show.modules) tables.push_back(module->functions());
    return tables;
}

const ScriptFunction* findScriptFunction(const Show& show, const char* name) {
    for (std::span<const ScriptFunction> table : scriptFunctionTables(show))
        for (const ScriptFunction& f : table)
            if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

void registerScriptFunctions(lua_State* L) {
    Show& show = showOf(L);
    const auto tables = scriptFunctionTables(show);
    // A show that records call sites registers layer, start, stop and the key functions
    // through recorders, and watches their calls from the next chunk on.
    auto registerTable = [&](std::span<const ScriptFunction> table) {
        if (!show.sites) return registerScriptTable(L, table);
        for (const ScriptFunction& f : table) registerRecorded(L, f);
    };
    for (int i = 0; i < kTablesBeforeLibraries; ++i) registerTable(tables[i]);
    lua_baselibopen(L);
    lua_mathlibopen(L);
    for (std::size_t i = kTablesBeforeLibraries; i < tables.size(); ++i) registerTable(tables[i]);
    if (show.sites) lua4::setCallSiteSink(L, show.sites.get());
}

namespace {

// dofile and lua_dofile read through the show's data source.
bool readThroughDataSource(void* context, const char* path, std::string& out) {
    DataSource::DataBuffer bytes;
    if (!static_cast<Show*>(context)->data.readShowFile(path, bytes)) return false;
    out.assign(bytes.chars(), bytes.size());
    return true;
}

}  // namespace

lua_State* createScriptHost(Show& show) {
    show.L = lua_open(0);
    bindShow(show);
    if (show.L) {
        lua4::setFileReader(show.L, readThroughDataSource, &show);
        registerScriptFunctions(show.L);
    }
    return show.L;
}
