// 5.1's wording of errors turned into 4.0's: `name' quotes, "concat", no "method" or
// "upvalue" names, and 5.1 syntax errors in 4.0's "last token read" form.
#pragma once
#include <string_view>

struct lua_State;

namespace lua4::host {

// Pushes the 4.0 form of a run-time message whose position prefix is already removed.
// `fromVm`: the message was worded by 5.1's virtual machine (else only a few fixed texts of
// 5.1's library functions are changed).
void pushReworded(lua_State* L, std::string_view message, bool fromVm);

// Pushes the 4.0 form of a 5.1 parser message "CHUNK:LINE: MSG near 'TOKEN'".
void pushSyntaxReworded(lua_State* L, std::string_view message, std::string_view chunk);

}  // namespace lua4::host
