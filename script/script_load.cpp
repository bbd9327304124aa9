#include "script/script_load.h"

#include "platform/lua4/lua4.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

constexpr const char* kScriptName = "script.lua";

int runScript(lua_State* L, DataSource& data) {
    DataSource::DataBuffer buffer;
    if (!data.readAll(kScriptName, buffer)) {
        // A missing script in the folder says nothing.
        data.printReadFailed(kScriptName, nullptr, false);
        return -1;
    }
    // Errors name the file as the script gives it: data/script.lua in the folder. The
    // buffer is freed when it goes out of scope, whatever the run's outcome (a script error
    // unwinds through here only inside lua_dobuffer, which catches it).
    const std::string chunk = data.folder() ? DataSource::dataPath(kScriptName) : kScriptName;
    return lua_dobuffer(L, buffer.chars(), buffer.size(), chunk.c_str());
}

}  // namespace

bool loadShowScript(lua_State* L) {
    destroyAllLayers();
    if (!L) return false;
    if (runScript(L, showState().data) != 0) return false;
    prepareAllLayers();
    return true;
}
