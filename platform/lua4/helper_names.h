// The helpers that translated code calls. The main chunk of every translation starts by
// copying them into locals (from the boolean metatable, which 4.0 code cannot reach since it
// never sees a boolean), so they keep working after globals(t) and are plain upvalues inside
// functions.
#pragma once

namespace lua4 {

struct HelperName {
    const char* local;  // name of the local in translated code
    const char* field;  // field of the helper table
};

// Order matters only for the prefix line; each entry is one local of the main chunk.
constexpr HelperName kHelpers[] = {
    {"__4c", "concat"},    // __4c(names, a, b, ...): a .. b .. ... with 4.0's rules
    {"__4f", "forin"},     // __4f(t): iterator, t, nil for `for k, v in t`
    {"__4p", "pack"},      // __4p(...): the `arg` table of a vararg function
    {"__4g", "getglobal"}, // __4g(name): the global `name` of the caller's environment
    {"__4s", "setglobal"}, // __4s(name, v): sets it
    {"__4m", "method"},    // __4m(obj, name, ...): obj[name](obj, ...)
    {"__4w", "pow"},       // __4w(a, b): a ^ b through the "pow" tag method
    {"__4r", "pass"},      // __4r(...): its arguments, so that `return f()` is no tail call
};
constexpr int kHelperCount = sizeof kHelpers / sizeof *kHelpers;

}  // namespace lua4
