// The Lua 4.0 front end: turns a Lua 4.0 chunk into Lua 5.1 source that runs with 4.0's
// meaning, keeping every line of the original on the same line number.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua4/front/call_sites.h"

namespace lua4 {

struct Translation {
    bool ok = false;
    std::string code;   // Lua 5.1 source, when ok
    std::string error;  // the 4.0 syntax-error message, when not ok, e.g.
                        // "`=' expected;\n  last token read: `x' at line 3 in file `data/script.lua'"
};

// `chunkName` is the name as 4.0 shows it in messages: "file `data/script.lua'" for a file,
// "string \"...\"" for dostring.
Translation translate(std::string_view source, std::string_view chunkName);

// As above, and records the calls of the globals `sites` watches into `recorded`: the
// translated code then tells the state each recorded call's id right before the call
// (platform/lua4/call_site_hook.h). Every line keeps its number.
Translation translate(std::string_view source, std::string_view chunkName,
                      const SiteOptions& sites, std::vector<CallSite>& recorded);

}  // namespace lua4
