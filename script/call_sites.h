// Where the show's layers, intervals and keys came from, for the studio: the script files
// as they were read, the calls of layer, start, stop and every key function the translator
// recorded, and for each key and interval the call that made it. A show records them only
// when asked (ShowRunnerOptions::callSites, in development mode); the player without the
// studio neither records nor pays for it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/lua4/call_site_hook.h"

struct Show;
struct ScriptFunction;

namespace showsites {

// A script file as the show read it: the name it ran by ("data/script.lua", a dofile's
// name) and its whole text.
struct SourceFile {
    std::string path;
    std::string text;
};

// One recorded call: the translator's record, the file it is in, and how many times it ran
// in the last load (a call in a loop or in a function called twice runs more than once).
struct Site {
    lua4::CallSite call;
    std::uint32_t file = 0;
    std::uint32_t runs = 0;
};

// What made a key or an interval's start or stop: a script call (its site, 0 when the call
// was made some way the translator did not see, and which of the site's runs, from 0), the
// effect itself (a track's starting key) or the studio (a key not in the script yet).
struct Origin {
    enum Maker : std::uint8_t { Call, Effect, Studio };
    std::uint32_t site = 0;
    std::uint32_t run = 0;
    Maker maker = Call;
};

class ShowSites : public lua4::CallSiteSink {
public:
    // Forgets everything of the last load (a reload records afresh).
    void clear();

    const std::vector<SourceFile>& files() const { return files_; }
    // Site ids count from 1.
    const Site* site(std::uint32_t id) const;
    std::uint32_t siteCount() const { return static_cast<std::uint32_t>(sites_.size()); }
    // Origin ids count from 1; 0 is "made by no call".
    const Origin& origin(std::uint32_t id) const;
    std::uint32_t newOrigin(Origin origin);
    std::uint32_t originCount() const { return static_cast<std::uint32_t>(origins_.size()); }
    // The `layer` call that made layer `index` (0: unknown).
    std::uint32_t layerSite(std::size_t index) const;
    void setLayerSite(std::size_t index, std::uint32_t site);
    // Counts one more run of `site` and returns its run number.
    std::uint32_t countRun(std::uint32_t site);

    // lua4::CallSiteSink
    bool watches(std::string_view function) const override;
    int nextSiteId() const override;
    void translated(const std::string& file, std::string_view source,
                    std::vector<lua4::CallSite> sites) override;

    // The functions watched: layer, start, stop and every key function of the show's
    // modules, in registration order (the host registers each through a recorder).
    std::size_t watch(const ScriptFunction* function);
    const ScriptFunction* watched(std::size_t n) const;
    std::size_t watchedCount() const { return functions_.size(); }

private:
    std::vector<std::string> watched_;  // sorted names
    std::vector<const ScriptFunction*> functions_;
    std::vector<SourceFile> files_;
    std::vector<Site> sites_;
    std::vector<Origin> origins_{Origin{}};
    std::vector<std::uint32_t> layerSites_;
};

}  // namespace showsites

// Makes `show` record call sites from its next registration on; call before
// createScriptHost (ShowRunner::start does when asked).
void recordCallSites(Show& show);
