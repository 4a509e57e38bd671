#include "LibCore/textstr/wzshorttext.h"

namespace {
bool continues(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// U+FFFD, the character shown for one that cannot be shown.
const char* const C_Replacement = "\xEF\xBF\xBD";
const char* const C_Ellipsis = "\xE2\x80\xA6";

// The character of a well-formed sequence of `length` bytes at `at`; -1 for
// any other sequence (a stray or overlong one: no character of its own,
// nothing to replace).
long code_point(const std::string& text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (length == 1)
        return lead < 0x80 ? lead : -1;
    const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length != wanted || lead >= 0xF8)
        return -1;
    long point = lead & (0x7F >> wanted);
    for (std::size_t k = 1; k < length; ++k)
        point = (point << 6) | (byte(k) & 0x3F);
    // An overlong form is no character either (a reader shows U+FFFD).
    const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    return point < least[length] || point > 0x10FFFF ? -1 : point;
}
bool unshown(long point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) // C0, DEL, C1
           || point == 0x061C                               // Arabic letter mark
           || point == 0x200E || point == 0x200F            // left-to-right and right-to-left marks
           || (point >= 0x2028 && point <= 0x202E)          // line and paragraph separators, embeddings, overrides
           || (point >= 0x2066 && point <= 0x2069);         // isolates
}
} // namespace

namespace {
std::string cut(const std::string& text, std::size_t maxChars, bool replace)
{
    std::string shown;
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < text.size() && chars < maxChars) {
        // A lead byte and at most three continuing it make one character;
        // any other byte (a stray continuation byte too) is one of its own.
        const std::size_t start = pos;
        const bool lead = (static_cast<unsigned char>(text[pos]) & 0xC0) == 0xC0;
        ++pos;
        for (int more = 0; lead && more < 3 && pos < text.size() && continues(text[pos]); ++more)
            ++pos;
        ++chars;
        const long point = code_point(text, start, pos - start);
        if (replace && point >= 0 && unshown(point))
            shown += C_Replacement;
        else
            shown.append(text, start, pos - start);
    }
    if (pos < text.size())
        shown += C_Ellipsis;
    return shown;
}
} // namespace

std::string wz_short_text(const std::string& text, std::size_t maxChars)
{
    return cut(text, maxChars, /*replace=*/true);
}

std::string wz_cut_text(const std::string& text, std::size_t maxChars)
{
    return cut(text, maxChars, /*replace=*/false);
}
