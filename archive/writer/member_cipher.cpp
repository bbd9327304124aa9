#include "archive/writer/member_cipher.h"

#include <new>

#include "archive/crc32.h"
#include "archive/crypt20.h"

namespace rarwriter {

using rarextract::CipherState;
using rarextract::kCipherBlock;

MemberCipher::MemberCipher(const char* password) : page_(sizeof(CipherState)) {
    rarextract::buildCrcTable();
    auto* cipher = new (page_.data()) CipherState;
    rarextract::deriveKeys(*cipher, password, 20);
}

void MemberCipher::seal(std::vector<std::uint8_t>& data, bool last) {
    auto* cipher = static_cast<CipherState*>(page_.data());
    if (!carry_.empty()) {
        data.insert(data.begin(), carry_.begin(), carry_.end());
        carry_.clear();
    }
    std::size_t whole = data.size() / kCipherBlock * kCipherBlock;
    if (last && whole < data.size()) {
        whole += kCipherBlock;
        data.resize(whole, 0);
    }
    carry_.assign(data.begin() + static_cast<std::ptrdiff_t>(whole), data.end());
    data.resize(whole);
    for (std::size_t i = 0; i < whole; i += kCipherBlock) rarextract::encipherBlock(*cipher, data.data() + i);
}

void encipherMember(std::vector<std::uint8_t>& data, const char* password) {
    MemberCipher cipher(password);
    cipher.seal(data, true);
}

}  // namespace rarwriter
