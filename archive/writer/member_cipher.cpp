/*
 * Runs one key schedule through all pieces of a member, joining each piece to the bytes left from
 * the one before, so block boundaries don't depend on how the caller cuts the data.
 */
#include "archive/writer/member_cipher.h"

#include <new>

#include "archive/crc32.h"
#include "archive/crypt20.h"

namespace rarwriter {

using rarextract::CipherState;
using rarextract::kCipherBlock;

namespace {

// The secret page's layout: the key schedule, and the password's working copy while the
// keys are made.
struct CipherPage {
    CipherState cipher;
    std::uint8_t scratch[rarextract::kMaxPassword + 1];
};

}  // namespace

MemberCipher::MemberCipher(const char* password) : page_(sizeof(CipherPage)) {
    rarextract::buildCrcTable();
    auto* page = new (page_.data()) CipherPage;
    rarextract::deriveKeys(page->cipher, password, 20, page->scratch);
}

void MemberCipher::seal(std::vector<std::uint8_t>& data, bool last) {
    CipherState* cipher = &static_cast<CipherPage*>(page_.data())->cipher;
    if (!carry_.empty()) {
        data.insert(data.begin(), carry_.begin(), carry_.end());
        carry_.clear();
    }
    // With 16-byte blocks, 20 bytes give 16 here and leave 4; on the last call this grows to 32
    // with 12 zeros added, while exactly 32 bytes get no padding.
    std::size_t whole = data.size() / kCipherBlock * kCipherBlock;
    if (last && whole < data.size()) {
        whole += kCipherBlock;
        data.resize(whole, 0);
    }
    // Copied before the resize cuts these bytes off; empty after a last call.
    carry_.assign(data.begin() + static_cast<std::ptrdiff_t>(whole), data.end());
    data.resize(whole);
    for (std::size_t i = 0; i < whole; i += kCipherBlock) rarextract::encipherBlock(*cipher, data.data() + i);
}

void encipherMember(std::vector<std::uint8_t>& data, const char* password) {
    MemberCipher cipher(password);
    cipher.seal(data, true);
}

}  // namespace rarwriter
