// Member names match when they are equal after upper-casing ASCII letters and reading
// both back slash and slash as an underscore, so Data\Tex.PNG, data/tex.png and
// DATA_TEX.PNG name the same member.
#pragma once

namespace rarextract {

bool namesMatch(const char* requested, const char* stored);

}  // namespace rarextract
