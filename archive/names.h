// Member names match when they are equal after upper-casing ASCII letters and reading
// both back slash and slash as an underscore, so Data\Tex.PNG, data/tex.png and
// DATA_TEX.PNG name the same member.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rarextract {

bool namesMatch(const char* requested, const char* stored);

// The form both names take for that comparison: names match when their keys are equal.
std::string nameKey(const char* name);

// Pairs of names the reader cannot tell apart, so that the first would shadow the second:
// indexes into `names`, the earlier first.
std::vector<std::pair<std::size_t, std::size_t>> indistinctNames(const std::vector<std::string>& names);

}  // namespace rarextract
