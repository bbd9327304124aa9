/*
 * Exercises the block cipher through its whole cycle: keys derived from a password, 16-byte blocks
 * enciphered or deciphered, state wiped. Processing a block changes the key words, so the tests
 * copy the state with current and put it back with restore to run two operations from the same
 * point. Comparing plaintext alone would miss a wrong key update after the last block, hence the
 * state comparisons after the runs. Each test builds the CRC table before it derives keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/crypt20.h"

using namespace rarextract;

namespace {

struct KeyState {
    std::uint32_t key[4];
    std::uint8_t table[256];
    // The arrays are compared one by one, so the result never rests on padding. The cipher's
    // version is not part of this state, which is why the wipe test checks it separately.
    bool operator==(const KeyState& o) const {
        return std::memcmp(key, o.key, sizeof key) == 0 && std::memcmp(table, o.table, sizeof table) == 0;
    }
};

KeyState current(const CipherState& cipher) {
    KeyState s;
    std::memcpy(s.key, cipher.key, sizeof s.key);
    std::memcpy(s.table, cipher.table, sizeof s.table);
    return s;
}

void restore(CipherState& cipher, const KeyState& s) {
    std::memcpy(cipher.key, s.key, sizeof s.key);
    std::memcpy(cipher.table, s.table, sizeof s.table);
}

}  // namespace

TEST(Crypt, EncipherThenDecipherFromTheSameStateRoundTrips) {
    CipherState cipher;
    buildCrcTable();
    std::mt19937 rng(5);
    for (const char* password : {"password", "x", "corpus pass", "an odd length!"}) {
        deriveKeys(cipher, password, 20);
        KeyState start = current(cipher);
        std::uint8_t plain[64], block[64];
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        std::memcpy(block, plain, sizeof block);
        for (int i = 0; i < 4; ++i) encipherBlock(cipher, block + 16 * i);
        KeyState afterEncipher = current(cipher);
        EXPECT_NE(std::memcmp(block, plain, sizeof block), 0);
        // Enciphering has moved the keys on; deciphering has to begin with the state the first
        // block was enciphered from.
        restore(cipher, start);
        for (int i = 0; i < 4; ++i) decipherBlock(cipher, block + 16 * i);
        EXPECT_EQ(std::memcmp(block, plain, sizeof block), 0) << password;
        // Both sides advance the keys with the ciphertext, so they stay in step.
        EXPECT_TRUE(current(cipher) == afterEncipher) << password;
    }
    wipeCipher(cipher);
}

// The interleaved and (where the processor has it) the 16-wide decipher against the plain
// one block at a time: same plaintext, same keys after, for runs shorter than, equal to and
// beyond each group size.
TEST(Crypt, ManyBlocksAtOnceMatchOneBlockAtATime) {
    CipherState cipher;
    buildCrcTable();
    std::mt19937 rng(11);
    for (const char* password : {"corpus pass", "k"}) {
        // With 37, two groups of 16 leave five blocks over; with 0 the keys must come out
        // unchanged.
        for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 16u, 37u, 64u}) {
            deriveKeys(cipher, password, 20);
            // Only the key words are replaced; the table still comes from the password.
            for (auto& w : cipher.key) w = static_cast<std::uint32_t>(rng());  // any key state
            KeyState start = current(cipher);
            std::vector<std::uint8_t> data(16 * count);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            std::vector<std::uint8_t> plain = data;
            for (std::size_t i = 0; i < count; ++i) decipherBlock(cipher, plain.data() + 16 * i);
            KeyState afterPlain = current(cipher);
            restore(cipher, start);
            decipherBlocks(cipher, data.data(), count);
            EXPECT_EQ(data, plain) << password << ", " << count << " blocks";
            EXPECT_TRUE(current(cipher) == afterPlain) << password << ", " << count << " blocks";
        }
    }
    wipeCipher(cipher);
}

TEST(Crypt, KeySetupDependsOnlyOnThePassword) {
    CipherState cipher;
    buildCrcTable();
    deriveKeys(cipher, "password", 20);
    KeyState first = current(cipher);
    deriveKeys(cipher, "other", 20);
    KeyState other = current(cipher);
    // Deriving "other" in between leaves different state behind, so equality with first shows that
    // key setup starts afresh instead of building on the old keys.
    deriveKeys(cipher, "password", 20);
    EXPECT_TRUE(current(cipher) == first);
    EXPECT_FALSE(other == first);
    // The table stays a permutation of 0..255.
    bool seen[256] = {};
    for (auto v : first.table) seen[v] = true;
    // 256 entries that cover all 256 values cannot contain a duplicate.
    for (bool s : seen) EXPECT_TRUE(s);
    wipeCipher(cipher);
}

TEST(Crypt, LongestPasswordUsesEveryCharacter) {
    CipherState cipher;
    buildCrcTable();
    std::string longest(kMaxPassword, 'a');
    deriveKeys(cipher, longest.c_str(), 20);
    KeyState a = current(cipher);
    longest.back() = 'b';  // only the last of 255 characters differs
    deriveKeys(cipher, longest.c_str(), 20);
    EXPECT_FALSE(current(cipher) == a);
    wipeCipher(cipher);
}

TEST(Crypt, WipeClearsKeysAndTable) {
    CipherState cipher;
    buildCrcTable();
    deriveKeys(cipher, "password", 20);
    wipeCipher(cipher);
    KeyState s = current(cipher);
    KeyState zero{};
    EXPECT_TRUE(s == zero);
    EXPECT_EQ(cipher.version, 0);
}
