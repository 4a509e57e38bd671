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
};
