// Reaching a show from its script state: in script_args, so that the libraries below the
// host (the texture library's script functions) can reach their part of it.
#include <cstdio>
#include <cstdlib>

#include "platform/lua4/lua4.h"
#include "script/show_state.h"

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
