/*
 * Ends a show by destroying layers, then families, while its other members still exist.
 */
#include "script/show_state.h"

#include "platform/lua4/lua4.h"
#include "script/call_sites.h"
#include "script/layers.h"

Show::Show() = default;

Show::~Show() {
    destroyAllLayers(*this);
    families.clear();
    if (L) lua_close(L);
}
