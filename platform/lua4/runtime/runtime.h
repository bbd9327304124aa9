// Helpers that code produced by lua4::translate calls at run time, and the 4.0 tag-method
// functions, registered on a Lua 5.1 state.
//
// Translated code starts by copying the helpers into locals of the main chunk, from the
// boolean metatable's __index (4.0 code never holds a boolean, so it cannot reach them):
//   __4c(names, a, b, ...)  a .. b .. ...: numbers as "%.16g", pairs joined right to left,
//                           a "concat" tag method of either operand, else
//                           "attempt to concat local `s' (a nil value)" (global/field/unnamed
//                           as 4.0 names the operand; `names` lists them, or is nil)
//   __4f(t)                 iterator, t, nil for `for k, v in t`; raises
//                           "`for' table must be a table"
//   __4p(...)               the `arg` table of a vararg function, with n
//   __4g(name), __4s(name, v)   read and write globals 5.1 cannot name (`true`, `false`)
//   __4m(obj, name, ...)    obj[name](obj, ...) for methods named `true` or `false`
// Every helper, and the iterator and tag-method adapters they hand to 5.1, is marked in the
// host's helper registry (platform/lua4/helpers.h), so an error raised inside one is reported
// at the line of the code that called it. Helpers raise with luaL_error: the message is in
// 4.0's words already, after 5.1's "chunk:line:" prefix of the caller.
//
// Other names translated code uses: locals `__4L<name>` for script locals that 5.1 cannot
// name, parameters `__4u_<name>` holding frozen `%name` upvalues, a local `__4t` in
// assignments to such globals. 5.1's own run-time messages about them name those locals.
#pragma once

struct lua_State;

namespace lua4 {

// Registers the helpers and newtag, tag, settag, settagmethod, gettagmethod,
// copytagmethods, globals as globals of `L`. Call once, before running translated code.
//
// Tag methods ride on 5.1 metatables: a tag made by newtag owns one metatable that settag
// gives to tables, and nil, numbers, strings and functions share one metatable per type.
// Carried for those tags: "index" (absent fields), "gettable" (absent fields only; it wins
// over "index"; every access for the types without fields), "settable" (new fields only),
// "add", "sub", "mul", "div", "pow", "unm", "concat", "lt" (both operands of one type, each
// with an "lt" method), "function". For the nil tag, "getglobal" and "setglobal" run for
// undefined globals. Stored but never called: "gc", "getglobal"/"setglobal" of other tags,
// and the methods of the untagged-table and userdata tags.
//
// globals(t) makes t the table of globals for every chunk loaded afterwards and for every
// Lua function that can still run (all those reachable from the registry, the two tables and
// the running frames), as 4.0 has one table of globals for all functions.
// Does nothing when the runtime is open on `L` already.
void openRuntime(lua_State* L);

// 4.0 has no proper tail calls and a stack of fixed size: endless recursion, `return f(n + 1)`
// included, ends in "stack overflow". Translated code makes no tail calls, and this installs a
// count hook on `L` that raises "stack overflow" (a run-time error without a line, as 4.0 gives
// it) once calls nest deeper than kMaxCallDepth. The hook replaces any other hook of `L`.
constexpr int kMaxCallDepth = 500;
void limitCallDepth(lua_State* L);
// The check itself, for a hook that does more (guardScript in script_stop.h); to be called
// every 1000 instructions, as limitCallDepth's hook is.
void checkCallDepth(lua_State* L);

// Pops a function (or nil) and makes it the method of `tag` for `event`, as settagmethod does.
// Tags of the built-in types: 0 userdata, 1 nil, 2 number, 3 string, 4 table, 5 function.
void setTagMethod(lua_State* L, int tag, const char* event);

}  // namespace lua4
