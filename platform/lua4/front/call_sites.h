// Call sites the translator records for a host that wants to know where a call came from
// (the studio writes edited numbers back into the script). Offsets are bytes of the chunk's
// source; lines count from 1 and columns (bytes) from 1.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lua4 {

struct ArgSite {
    std::size_t begin = 0, end = 0;  // the argument's text, [begin, end)
    int line = 0, column = 0;        // of `begin`
    // A plain number: a number token, with one optional unary minus before it.
    bool literal = false;
};

struct CallSite {
    int id = 0;                      // what the translated code hands the host when it calls
    std::string function;            // the global called
    std::size_t begin = 0, end = 0;  // from the function's name to the closing `)`
    int line = 0, column = 0;        // of `begin`
    int endLine = 0;                 // of the closing `)`
    std::vector<ArgSite> args;
    // `NAME = f(...)` or `local NAME = f(...)` with one target and one value: NAME.
    std::string target;
    bool statement = false;  // the call is a statement of its own
    bool nested = false;     // inside a loop or a function body
};

// What the host asks the translator for: the calls of which globals to record, and the id
// of the first site (the translated code passes ids from it on).
struct SiteOptions {
    std::function<bool(std::string_view)> watch;
    int firstId = 1;
};

}  // namespace lua4
