// What the script functions reach through the application: the one script state and the
// show's three times. The application owns the struct and registers it here, so the script
// host never depends on the application.
#pragma once

struct lua_State;

struct ShowState {
    lua_State* L = nullptr;
    float startTime = 0.0f;       // setstarttime
    float endTime = 100.0f;       // setendtime
    float musicStartTime = 0.0f;  // setmusicstarttime
};

// The registered show state; a default one when the application registered none.
ShowState& showState();
void setShowState(ShowState* state);
