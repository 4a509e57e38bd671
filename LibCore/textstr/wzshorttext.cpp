#include "LibCore/textstr/wzshorttext.h"

namespace {
bool continues(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
} // namespace

std::string wz_short_text(const std::string& text, std::size_t maxChars)
{
    // Cheap for the common short text: a text of at most maxChars bytes
    // has at most maxChars characters.
    if (text.size() <= maxChars)
        return text;
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < text.size() && chars < maxChars) {
        // A lead byte and at most three continuing it make one character;
        // any other byte (a stray continuation byte too) is one of its own.
        const bool lead = (static_cast<unsigned char>(text[pos]) & 0xC0) == 0xC0;
        ++pos;
        for (int more = 0; lead && more < 3 && pos < text.size() && continues(text[pos]); ++more)
            ++pos;
        ++chars;
    }
    if (pos >= text.size())
        return text;
    return text.substr(0, pos) + "\xE2\x80\xA6";
}
