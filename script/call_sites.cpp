/*
 * Holds the tables that lead from a key, interval or layer back to script text: an origin names a
 * site and a run, and a site names its file. Ids are positions in these tables, with 0 kept for
 * unknown, so entries are only appended until clear() empties them.
 */
#include "script/call_sites.h"

#include <algorithm>

#include "script/script_function.h"
#include "script/show_state.h"

namespace showsites {

void ShowSites::clear() {
    files_.clear();
    sites_.clear();
    // Entry 0 stays as the "no call" origin, so newOrigin gives 1 first. The watched functions are
    // kept as well, since registered recorders refer to them by number.
    origins_.assign(1, Origin{});
    layerSites_.clear();
}

const Site* ShowSites::site(std::uint32_t id) const {
    if (id == 0 || id > sites_.size()) return nullptr;
    return &sites_[id - 1];
}

const Origin& ShowSites::origin(std::uint32_t id) const {
    return id < origins_.size() ? origins_[id] : origins_[0];
}

std::uint32_t ShowSites::newOrigin(Origin origin) {
    origins_.push_back(origin);
    return static_cast<std::uint32_t>(origins_.size() - 1);
}

std::uint32_t ShowSites::layerSite(std::size_t index) const {
    return index < layerSites_.size() ? layerSites_[index] : 0;
}

void ShowSites::setLayerSite(std::size_t index, std::uint32_t site) {
    // Layers skipped over get site 0: setting index 2 in an empty list gives 0, 0, site.
    if (layerSites_.size() <= index) layerSites_.resize(index + 1, 0);
    layerSites_[index] = site;
}

std::uint32_t ShowSites::countRun(std::uint32_t site) {
    if (site == 0 || site > sites_.size()) return 0;
    // Returns the count before adding one, so the first run is 0.
    return sites_[site - 1].runs++;
}

bool ShowSites::watches(std::string_view function) const {
    return std::binary_search(watched_.begin(), watched_.end(), function);
}

// Matches the id the next site gets in translated(), which appends in the order given.
int ShowSites::nextSiteId() const { return static_cast<int>(sites_.size()) + 1; }

void ShowSites::translated(const std::string& file, std::string_view source,
                           std::vector<lua4::CallSite> sites) {
    const auto fileIndex = static_cast<std::uint32_t>(files_.size());
    files_.push_back({file, std::string(source)});
    for (lua4::CallSite& call : sites) sites_.push_back({std::move(call), fileIndex, 0});
}

std::size_t ShowSites::watch(const ScriptFunction* function) {
    functions_.push_back(function);
    // Inserted in sorted place because watches() uses a binary search.
    watched_.insert(std::upper_bound(watched_.begin(), watched_.end(), function->name),
                    function->name);
    return functions_.size() - 1;
}

const ScriptFunction* ShowSites::watched(std::size_t n) const {
    return n < functions_.size() ? functions_[n] : nullptr;
}

}  // namespace showsites

void recordCallSites(Show& show) {
    // A second call keeps the existing records.
    if (!show.sites) show.sites = std::make_unique<showsites::ShowSites>();
}
