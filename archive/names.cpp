#include "archive/names.h"

#include <cstring>

namespace rarextract {
namespace {

constexpr unsigned kWorkArea = 512;

void normalise(const char* name, char (&out)[kWorkArea]) {
    unsigned i = 0;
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

}  // namespace rarextract
