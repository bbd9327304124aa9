/*
 * Cuts pieces out of a script's text by byte offset and reads plain numbers from it; the views
 * returned point into the caller's text and last only as long as it does.
 */
#include "studio/site_text.h"

#include <cstdlib>

#include "script/args.h"

namespace studio {

std::string_view spanText(std::string_view file, std::size_t begin, std::size_t end) {
    // Bad offsets give an empty view, where substr would throw for a begin past the end.
    if (begin > end || end > file.size()) return {};
    return file.substr(begin, end - begin);
}

std::optional<float> literalValue(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    const std::string digits(text.substr(i));
    if (digits.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    // The whole text has to be the number: "5 + t" stops early and is refused.
    if (end != digits.c_str() + digits.size()) return std::nullopt;
    return narrowToFloat(negative ? -value : value);
}

std::string_view lineAt(std::string_view file, std::size_t offset, std::size_t* begin,
                        std::size_t* end) {
    if (offset > file.size()) offset = file.size();
    std::size_t b = 0;
    if (offset > 0) {
        // Searching from offset - 1 keeps a newline with the line it ends: in "ab\ncd", offset 2
        // gives "ab" and offset 3 gives "cd".
        const std::size_t newline = file.rfind('\n', offset - 1);
        b = newline == std::string_view::npos ? 0 : newline + 1;
    }
    std::size_t e = file.find('\n', offset);
    if (e == std::string_view::npos) e = file.size();
    if (e > b && file[e - 1] == '\r') --e;
    if (begin) *begin = b;
    if (end) *end = e;
    return file.substr(b, e - b);
}

}  // namespace studio
