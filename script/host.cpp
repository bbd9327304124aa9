#include "script/host.h"

#include "music/music.h"
#include <string>

#include "platform/lua4/file_note.h"
#include "platform/lua4/lua4.h"
#include "resources/textures/texture_library.h"
#include "script/effect.h"
#include "script/show_state.h"

void registerScriptFunctions(lua_State* L) {
    registerMusicFunctions(L);
    TextureLibrary::registerTextureFunctions(L);
    registerTimelineFunctions(L);
    lua_baselibopen(L);
    lua_mathlibopen(L);
    for (EffectModule* module : effectModules()) module->registerFunctions(L);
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
