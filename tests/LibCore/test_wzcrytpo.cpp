#include "LibCore/values/wzcrytpo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

TEST(WZCrytpo, Md5MatchesTheStandardTestVectors)
{
    const struct
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WZCrytpo::md5hash(c.text), c.digest) << '"' << c.text << '"';
    }
}

TEST(WZCrytpo, Md5HashesTheLatin1FormOfTheTextUpToItsFirstNul)
{
    const struct
    {
        std::string text;
        const char* digest;
        const char* why;
    } cases[] = {
        // "café" in UTF-8 hashes as the Latin-1 bytes 63 61 66 E9.
        {"caf\xc3\xa9", "961f50f6282239d09e48f812c1ca7276", "Latin-1 character"},
        // The euro sign has no Latin-1 form and hashes as "?": "x?y".
        {"x\xe2\x82\xacy", "fe04b5cfb4bc0265ca6e9a57fb5c0fd9", "character outside Latin-1"},
        {std::string("ab\0cd", 5), "187ef4436122d1cc2f40dc2b92f0eba0", "text after a NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WZCrytpo::md5hash(c.text), c.digest) << c.why;
    }
}

// The published FNV-1a test vectors, and a text hashed in blocks of every
// size hashes as it does whole.
TEST(WZCrytpo, Fnv1aMatchesTheStandardVectorsInAnyBlocks)
{
    const struct
    {
        std::string text;
        unsigned long long hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
        {std::string("\0", 1), 0xaf63bd4c8601b7dfULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WZCrytpo::fnv1a64(c.text.data(), c.text.size()), c.hash);
    }
    const std::string text = "The scratch files of /home/anna/maths.zavozar";
    const unsigned long long whole = WZCrytpo::fnv1a64(text.data(), text.size());
    for (std::size_t block = 1; block <= text.size(); ++block) {
        unsigned long long hash = WZCrytpo::C_Fnv1aStart;
        for (std::size_t at = 0; at < text.size(); at += block)
            hash = WZCrytpo::fnv1a64(text.data() + at, std::min(block, text.size() - at), hash);
        EXPECT_EQ(whole, hash) << "blocks of " << block;
    }
}

namespace {

unsigned long long word_hash(const std::string& text, std::size_t block)
{
    WZCrytpo::WordHash hash;
    for (std::size_t at = 0; at < text.size(); at += block)
        hash.add(text.data() + at, std::min(block, text.size() - at));
    return hash.value();
}

} // namespace

// The word hash names stored texts, so its values are fixed: these were
// worked out by a separate model of the rounds (little-endian words, four
// lanes, the length, the tail, the final mix). A text hashes the same in
// blocks of every size, and a single bit changed, or a zero byte more,
// changes the hash.
TEST(WZCrytpo, TheWordHashIsFixedWholeOrInBlocksAndSeesEveryBit)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    bytes += "xyz";
    const struct
    {
        std::string text;
        unsigned long long hash;
    } cases[] = {
        {"", 0x3fdf455f9dcf1e62ULL},
        {"a", 0x722f437eb72ecc23ULL},
        {std::string("\0", 1), 0x2b354be3aeb89f5aULL},
        {"foobar", 0x7250d5b188e827beULL},
        {"The scratch files of /home/anna/maths.zavozar", 0x95bc0219894fb57eULL},
        {bytes, 0xe921a1b45bd779f8ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(word_hash(c.text, c.text.size() + 1), c.hash);
        for (std::size_t block = 1; block <= std::min<std::size_t>(c.text.size(), 70); ++block)
            EXPECT_EQ(word_hash(c.text, block), c.hash) << "blocks of " << block;
    }
    const std::string text = bytes.substr(0, 100);
    const unsigned long long whole = word_hash(text, text.size());
    for (std::size_t at = 0; at < text.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = text;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_NE(word_hash(changed, changed.size()), whole) << "byte " << at << " bit " << bit;
        }
    std::set<unsigned long long> zeros;
    for (std::size_t n = 0; n <= 100; ++n)
        zeros.insert(word_hash(std::string(n, '\0'), 7));
    EXPECT_EQ(zeros.size(), 101u);
}
