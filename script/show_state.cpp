#include "script/show_state.h"

namespace {
ShowState g_fallbackState;
ShowState* g_current = &g_fallbackState;
}  // namespace

ShowState& showState() { return *g_current; }

void setShowState(ShowState* state) { g_current = state ? state : &g_fallbackState; }
