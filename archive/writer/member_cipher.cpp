/*
 * Enciphers one packed member in place, block after block, with a cipher state that lives only for
 * the call.
 */
#include "archive/writer/member_cipher.h"

#include "archive/crc32.h"
#include "archive/crypt20.h"

namespace rarwriter {

void encipherMember(std::vector<std::uint8_t>& data, const char* password) {
    using namespace rarextract;
    buildCrcTable();
    CipherState cipher;
    deriveKeys(cipher, password, 20);
    // Rounds up to whole blocks: 17 bytes become 32.
    data.resize((data.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, 0);
    for (std::size_t i = 0; i < data.size(); i += kCipherBlock) encipherBlock(cipher, data.data() + i);
    wipeCipher(cipher);
}

}  // namespace rarwriter
