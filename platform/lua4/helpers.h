// How the front end's runtime tells the host which functions stand in for operators.
//
// Translated code calls helper functions where 5.1 has no operator with 4.0's meaning. An
// error raised inside such a helper belongs to the code that called it: the report shows the
// caller's line, and a 5.1-worded message is reworded as if the virtual machine had raised it
// there. A helper (C or Lua function) is marked by storing it as a key, with the value true,
// in the registry table named below. The host creates that table (with weak keys) with the
// state; a runtime may also create it when it is missing. Only the header is shared: nothing
// needs to be linked.
#pragma once

namespace lua4 {

inline constexpr char kHelperRegistryKey[] = "lua4.helpers";

}  // namespace lua4
