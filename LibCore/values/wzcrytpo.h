#pragma once

#include <cstddef>
#include <string>

// Text digests.
class WZCrytpo
{
public:
    // The MD5 digest of the text (up to its first NUL byte, decoded from
    // UTF-8 and encoded as Latin-1, where a character outside Latin-1
    // becomes "?") as 32 lower-case hexadecimal digits.
    static std::string md5hash(const std::string& text);

    // The 64-bit FNV-1a hash of the bytes, going on from `hash`: start from
    // C_Fnv1aStart, and hand each block's result to the next block, so
    // that a file read in blocks hashes as its whole bytes do. A fast,
    // stable key and check of what this program wrote itself; it stands
    // against no chosen input.
    static constexpr unsigned long long C_Fnv1aStart = 14695981039346656037ULL;
    static unsigned long long fnv1a64(const char* bytes, std::size_t size, unsigned long long hash = C_Fnv1aStart);

    // A 64-bit hash of a stream of bytes, read as little-endian words in
    // four lanes: about a seventh of FNV-1a's instructions per byte, for
    // the whole texts of documents hashed as they are read or written.
    // Add the bytes in blocks of any size, in order; value() is that of the
    // whole bytes at once, the same on every machine. Like fnv1a64 it tells
    // a text this program read or wrote from another, and stands against no
    // chosen input.
    class WordHash
    {
    public:
        void add(const char* bytes, std::size_t size);
        unsigned long long value() const;

    private:
        void take_stripe(const unsigned char* stripe);

        static constexpr std::size_t C_Stripe = 32; // four lanes of a word
        unsigned long long m_lanes[4] = {0x60ea27eeadc0b5d6ULL, 0xc2b2ae3d27d4eb4fULL, 0, 0x61c8864e7a143579ULL};
        unsigned char m_tail[C_Stripe] = {};
        std::size_t m_tailSize = 0;
        unsigned long long m_total = 0;
    };
};
