/*
 * Collects the regular files under data/ as paths relative to it, has the archive code pair up
 * those it cannot tell apart, and prints a warning for each pair.
 */
#include "tools/demo-check/data_names.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/names.h"

int warnIndistinctDataNames(std::FILE* out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // A missing folder or a failed step sets ec, which ends the loop without an exception.
    for (fs::recursive_directory_iterator it("data", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().lexically_relative("data").generic_string());
    }
    // Directory order is unspecified; sorting keeps the output stable, and the pairs index into
    // this order.
    std::sort(names.begin(), names.end());
    const auto pairs = rarextract::indistinctNames(names);
    for (auto [a, b] : pairs)
        std::fprintf(out,
                     "warning: data/%s and data/%s are one member to the packed player (archive names match "
                     "without regard to case, and \\ / _ alike): it would show data/%s for both\n",
                     names[a].c_str(), names[b].c_str(), names[a].c_str());
    return static_cast<int>(pairs.size());
}
