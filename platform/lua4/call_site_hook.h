// Call sites at run time. A host that wants to know which call of its script made what
// gives the state a sink: every chunk translated for it (the script, dofile, dostring)
// records the calls of the globals the sink watches (platform/lua4/front/call_sites.h), and
// the translated code tells the state which recorded call is being made right before the
// called function runs. Without a sink, translation and running are as always.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua4/front/call_sites.h"

struct lua_State;

namespace lua4 {

class CallSiteSink {
public:
    virtual ~CallSiteSink() = default;
    virtual bool watches(std::string_view function) const = 0;
    // The id the next chunk's first site gets (ids are never reused while a show runs).
    virtual int nextSiteId() const = 0;
    // A chunk was translated: `file` is the name it was run by (empty for a string),
    // `source` its whole text, `sites` its recorded calls in source order, ids from
    // nextSiteId() on.
    virtual void translated(const std::string& file, std::string_view source,
                            std::vector<CallSite> sites) = 0;
};

// For `L` and the chunks it runs; null: no recording.
void setCallSiteSink(lua_State* L, CallSiteSink* sink);
CallSiteSink* callSiteSink(lua_State* L);
// The id of the recorded call being made now, 0 when none; reading it clears it, so that a
// call made without its own site (through a local alias, from C) reads 0.
int takeCallSite(lua_State* L);

}  // namespace lua4
