/*
 * Picks the closest candidate by filling an edit distance table for each one and keeping the
 * smallest result that passes the limits.
 */
#include "tools/demo-check/lint_names.h"

#include <algorithm>

namespace {

// Optimal string alignment distance: Levenshtein plus swaps of two neighbouring characters.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit instead of two substitutions: `laod` is 1 away from `load`.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearestName(const std::string& name, const std::vector<std::string>& candidates) {
    // Long names (a path of hostile length) are no slip worth a quadratic table.
    if (name.empty() || name.size() > 256) return "";
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& c : candidates) {
        if (c == name) return "";
        if (c.size() > 256) continue;
        const std::size_t d = editDistance(name, c);
        // Starting from 3 admits distances up to 2, and the strict comparison keeps the earlier
        // candidate on a tie. One edit needs a name of at least 4 characters, two edits at least
        // 7.
        if (d < bestDistance && 3 * d < name.size()) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}
