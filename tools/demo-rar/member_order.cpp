/*
 * Sorts the collected input files by where their names stand in a list. orderByList reads and
 * trims the names, then hands them to orderByNames, which ranks them and sorts the files in place.
 */
#include "tools/demo-rar/member_order.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "archive/names.h"

namespace demorar {

void orderByNames(const std::vector<std::string>& names, std::vector<rarwriter::InputFile>& files) {
    std::unordered_map<std::string, std::size_t> rank;
    // emplace ignores a key already present, so a repeated name keeps its first place: a, b, a
    // gives a rank 0 and b rank 1.
    for (const std::string& name : names) rank.emplace(rarextract::nameKey(name.c_str()), rank.size());
    auto rankOf = [&](const rarwriter::InputFile& f) {
        auto found = rank.find(rarextract::nameKey(f.name.c_str()));
        // Unlisted files share one rank past the last listed one, and the stable sort keeps them
        // in their collected order.
        return found == rank.end() ? rank.size() : found->second;
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const rarwriter::InputFile& a, const rarwriter::InputFile& b) { return rankOf(a) < rankOf(b); });
}

bool orderByList(const std::string& listPath, std::vector<rarwriter::InputFile>& files, std::string& error) {
    std::ifstream in(listPath, std::ios::binary);
    std::vector<std::string> names;
    const std::string prefix = "data file: ";
    for (std::string line; in && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
        if (!line.empty()) names.push_back(line);
    }
    // Reading to the end sets eof; a file that did not open never does.
    if (!in.eof()) {
        error = "cannot read the order file " + listPath;
        return false;
    }
    orderByNames(names, files);
    return true;
}

}  // namespace demorar
