// Enciphering a member's packed data with the version 2.0 cipher, from the same key setup
// the reader deciphers with. The key schedule lives in a secret page (kept out of core
// dumps) and is wiped with it.
#pragma once
#include <cstdint>
#include <vector>

#include "archive/secret_page.h"

namespace rarwriter {

// One member's cipher over its packed data given in pieces of any length.
class MemberCipher {
public:
    explicit MemberCipher(const char* password);
    // Replaces `data` by the cipher text of the whole 16-byte blocks it completes; the bytes
    // left over wait for the next call. With `last`, they are padded with zeros and sent.
    void seal(std::vector<std::uint8_t>& data, bool last);

private:
    rarextract::SecretPage page_;
    std::vector<std::uint8_t> carry_;
};

// Pads `data` with zeros to whole 16-byte blocks and enciphers them in place.
void encipherMember(std::vector<std::uint8_t>& data, const char* password);

}  // namespace rarwriter
