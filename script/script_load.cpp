#include "script/script_load.h"

#include "platform/lua4/lua4.h"
#include "resources/data/data_access.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

int runPackedScript(lua_State* L) {
    DataSource::DataBuffer buffer;
    if (!DataSource::extract("script.lua", buffer)) {
        DataSource::printUnpackFailed("script.lua");
        return -1;
    }
    // The buffer is freed when it goes out of scope, whatever the run's outcome (a script
    // error unwinds through here only inside lua_dobuffer, which catches it).
    return lua_dobuffer(L, buffer.chars(), buffer.size(), "script.lua");
}

}  // namespace

bool loadShowScript(lua_State* L) {
    if (!L) return false;
    Show& show = showOf(L);
    destroyAllLayers(show);
    const int result = DataSource::developmentMode()
                           ? lua_dofile(L, "data/script.lua")
                           : runPackedScript(L);
    if (result != 0) return false;
    prepareAllLayers(show);
    return true;
}
