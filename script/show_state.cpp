#include "script/show_state.h"

namespace {
ShowState fallbackState;
ShowState* current = &fallbackState;
}  // namespace

ShowState& showState() { return *current; }

void setShowState(ShowState* state) { current = state ? state : &fallbackState; }
