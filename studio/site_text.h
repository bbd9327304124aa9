// Reading the script text of recorded calls: an argument's text, the number a plain number
// argument holds, the line a call is on.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace studio {

std::string_view spanText(std::string_view file, std::size_t begin, std::size_t end);
// The 32-bit float a plain number argument ("2.5", "-1e3", "- 4") gives the script.
std::optional<float> literalValue(std::string_view text);
// The whole line holding `offset`, without its line end; and where it starts and ends
// (`end` at the line end: before "\r\n" or "\n", or the file's end).
std::string_view lineAt(std::string_view file, std::size_t offset, std::size_t* begin = nullptr,
                        std::size_t* end = nullptr);

}  // namespace studio
