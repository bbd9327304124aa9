// Enciphering a member's packed data with the version 2.0 cipher, from the same key setup
// the reader deciphers with.
#pragma once
#include <cstdint>
#include <vector>

namespace rarwriter {

// Pads `data` with zeros to whole 16-byte blocks and enciphers them in place.
void encipherMember(std::vector<std::uint8_t>& data, const char* password);

}  // namespace rarwriter
