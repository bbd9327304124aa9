// Error reporting the 4.0 way: every error goes to the script's _ERRORMESSAGE at the point
// where it arose, worded as 4.0 words it.
#pragma once

struct lua_State;

namespace lua4::host {

// Creates the state's reporting slot. Called once by newState.
void openReporting(lua_State* L);

// Registers the base library's _ERRORMESSAGE and _ALERT.
void openErrorFunctions(lua_State* L);

// The message handler of every protected run (5.1's errfunc): rewords the error, calls
// _ERRORMESSAGE, and returns the error value to propagate: the 4.0 message, nil for an error
// nobody reports, or the mark of a failed handler (see isHandlerFailure).
int messageHandler(lua_State* L);
bool isHandlerFailure(lua_State* L, int index);

// Passes an error found outside a running chunk (a syntax error) to _ERRORMESSAGE.
void reportMessage(lua_State* L, const char* message);

}  // namespace lua4::host
