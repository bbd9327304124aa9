/*
 * Reduces names to a comparison key in a fixed buffer; matching, key building and the search for
 * clashes share that reduction, so their results agree.
 */
#include "archive/names.h"

#include <cstring>
#include <unordered_map>

namespace rarextract {
namespace {

constexpr unsigned kWorkArea = 512;

void normalise(const char* name, char (&out)[kWorkArea]) {
    unsigned i = 0;
    // Stops at 511 characters to leave room for the terminator; names that differ only beyond that
    // get equal keys.
    for (; name[i] && i + 1 < kWorkArea; ++i) {
        char c = name[i];
        if (c == '\\' || c == '/') c = '_';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out[i] = c;
    }
    out[i] = 0;
}

}  // namespace

bool namesMatch(const char* requested, const char* stored) {
    char a[kWorkArea], b[kWorkArea];
    normalise(requested, a);
    normalise(stored, b);
    return std::strcmp(a, b) == 0;
}

std::string nameKey(const char* name) {
    char key[kWorkArea];
    normalise(name, key);
    return key;
}

std::vector<std::pair<std::size_t, std::size_t>> indistinctNames(const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // emplace keeps the index already stored, so equal keys at 0, 2 and 5 give (0,2) and
        // (0,5), not (2,5).
        auto [at, added] = first.emplace(nameKey(names[i].c_str()), i);
        if (!added) pairs.emplace_back(at->second, i);
    }
    return pairs;
}

}  // namespace rarextract
