// What the script functions reach through the application: the one script state, the
// show's three times and its data source. The application owns the struct and registers it
// here, so the script host never depends on the application.
#pragma once
#include "resources/data/data_access.h"

struct lua_State;

struct ShowState {
    lua_State* L = nullptr;
    // Every read of the show's data goes through it. The show runner chooses it when the
    // show opens; before that (and in the default state) it follows the setting.
    DataSource data;
    float startTime = 0.0f;       // setstarttime
    float endTime = 100.0f;       // setendtime
    float musicStartTime = 0.0f;  // setmusicstarttime
};

// The registered show state; a default one when the application registered none.
ShowState& showState();
void setShowState(ShowState* state);
