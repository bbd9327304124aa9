#include "script/show_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/lua4/lua4.h"
#include "script/layers.h"

Show::Show() = default;

Show::~Show() {
    destroyAllLayers(*this);
    families.clear();
    if (L) lua_close(L);
}

Show& showOf(lua_State* L) {
    void* show = L ? lua4_hostdata(L) : nullptr;
    if (!show) {
        std::fputs("script state without a show\n", stderr);
        std::abort();
    }
    return *static_cast<Show*>(show);
}

void bindShow(Show& show) {
    if (show.L) lua4_sethostdata(show.L, &show);
}
