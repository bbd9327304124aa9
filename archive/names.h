// Member names match when they are equal after upper-casing ASCII letters and reading
// both back slash and slash as an underscore, so Data\Tex.PNG, data/tex.png and
// DATA_TEX.PNG name the same member.
#pragma once
#include <string>

namespace rarextract {

bool namesMatch(const char* requested, const char* stored);

// The form namesMatch compares: two names match exactly when their keys are equal.
std::string nameKey(const char* name);

}  // namespace rarextract
