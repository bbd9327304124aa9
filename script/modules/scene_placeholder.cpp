/*
 * Fills a module's place with one script function that prints a line instead of loading.
 */
#include "script/modules/scene_placeholder.h"

#include <cstdio>

#include "platform/lua4/lua4.h"
#include "script/args.h"

namespace {

int scriptLoadY3d(lua_State* L) {
    requireArgCount(L, 1, "loady3d");
    const char* name = argString(L, 1);
    // A null name is replaced first, since printing a null pointer with %s is undefined.
    std::printf("Scenes are not supported yet: %s was not loaded\n", name ? name : "(no name)");
    return 0;
}

}  // namespace

void ScenePlaceholderModule::registerFunctions(lua_State* L) {
    lua_register(L, "loady3d", scriptLoadY3d);
}

EffectModule& scenePlaceholderModule() {
    static ScenePlaceholderModule module;
    return module;
}
