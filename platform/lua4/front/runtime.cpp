/*
 * Defines openRuntime with an empty body, so the state is left unchanged.
 */
#include "platform/lua4/front/runtime.h"

#include <lua.hpp>

namespace lua4 {

void openRuntime(lua_State*) {}

}  // namespace lua4
