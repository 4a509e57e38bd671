#pragma once

#include <string>

// Text digests.
class WZCrytpo
{
public:
    // The MD5 digest of the text (up to its first NUL byte, decoded from
    // UTF-8 and encoded as Latin-1, where a character outside Latin-1
    // becomes "?") as 32 lower-case hexadecimal digits.
    static std::string md5hash(const std::string& text);
};
