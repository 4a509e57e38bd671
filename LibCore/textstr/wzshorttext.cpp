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
// How a character that would act rather than show is shown.
enum class ActingChar {
    e_AsItIs,
    e_AsSpace,       // a gap in the text: a tab, a line or paragraph break
    e_Dropped,       // bidirectional formatting: invisible, the order kept
    e_AsReplacement, // any other control: no text at all
};
ActingChar acting_char(long point)
{
    if (point == '\t' || point == '\n' || point == '\v' || point == '\f' || point == '\r' || point == 0x85
        || point == 0x2028 || point == 0x2029)
        return ActingChar::e_AsSpace;
    if (point == 0x061C                          // Arabic letter mark
        || point == 0x200E || point == 0x200F    // left-to-right and right-to-left marks
        || (point >= 0x202A && point <= 0x202E)  // embeddings and overrides
        || (point >= 0x2066 && point <= 0x2069)) // isolates
        return ActingChar::e_Dropped;
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) // C0, DEL, C1
        return ActingChar::e_AsReplacement;
    return ActingChar::e_AsItIs;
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
        switch (replace && point >= 0 ? acting_char(point) : ActingChar::e_AsItIs) {
        case ActingChar::e_AsItIs:
            shown.append(text, start, pos - start);
            break;
        case ActingChar::e_AsSpace:
            shown += ' ';
            break;
        case ActingChar::e_Dropped:
            break;
        case ActingChar::e_AsReplacement:
            shown += C_Replacement;
            break;
        }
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
