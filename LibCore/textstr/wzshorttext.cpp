#include "LibCore/textstr/wzshorttext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
bool continues(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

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
    e_AsSpace, // a gap in the text: a tab, a line or paragraph break
    e_Dropped, // bidirectional formatting, invisible with the order kept;
               // a C1 control, which has no mark and shows nothing
    e_AsCaret, // any other C0 control or DEL: its caret mark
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
    if (point < 0x20 || point == 0x7F) // C0, DEL
        return ActingChar::e_AsCaret;
    if (point >= 0x80 && point <= 0x9F) // C1
        return ActingChar::e_Dropped;
    return ActingChar::e_AsItIs;
}

// The caret mark of a C0 control or DEL, as "cat -v" shows it: "^" and
// the character 64 away ("^@" for NUL, "^G" for a bell, "^[" for an
// escape, "^?" for DEL). Plain ASCII, which every font draws: the Control
// Pictures (U+2400...) are in none of a plain desktop's fonts, and drew as
// empty boxes, all alike.
std::string caret_mark(long point)
{
    return {'^', static_cast<char>(point ^ 0x40)};
}
} // namespace

namespace {
// Where the character at `pos` ends: a lead byte and at most three
// continuing it make one character; any other byte (a stray continuation
// byte too) is one of its own.
std::size_t next_char(const std::string& text, std::size_t pos)
{
    const bool lead = (static_cast<unsigned char>(text[pos]) & 0xC0) == 0xC0;
    ++pos;
    for (int more = 0; lead && more < 3 && pos < text.size() && continues(text[pos]); ++more)
        ++pos;
    return pos;
}

std::string cut(const std::string& text, std::size_t maxChars, bool replace)
{
    std::string shown;
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < text.size() && chars < maxChars) {
        const std::size_t start = pos;
        pos = next_char(text, pos);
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
        case ActingChar::e_AsCaret:
            shown += caret_mark(point);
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

std::string wz_short_lines(const std::string& text, std::size_t width, std::size_t lines)
{
    if (width == 0 || lines == 0)
        return std::string();
    std::vector<std::string> shown;
    bool goesOn = false;
    std::size_t start = 0;
    while (shown.size() < lines) {
        // The characters this line of the text can still fill, and the
        // bytes they take at most.
        const std::size_t room = width * (lines - shown.size());
        const std::size_t window = std::min(text.size() - start, 4 * room + 1);
        const void* feed = std::memchr(text.data() + start, '\n', window);
        const std::size_t end = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data())
                                                : start + window;
        const std::string line = wz_short_text(text.substr(start, end - start), room);
        std::size_t at = 0;
        do {
            std::size_t pos = at;
            std::size_t space = std::string::npos;
            for (std::size_t chars = 0; pos < line.size() && chars < width; ++chars) {
                if (line[pos] == ' ')
                    space = pos;
                pos = next_char(line, pos);
            }
            if (pos < line.size() && line[pos] == ' ')
                space = pos;
            const bool broken = pos < line.size() && space != std::string::npos && space > at;
            shown.push_back(line.substr(at, (broken ? space : pos) - at));
            at = broken ? space + 1 : pos;
        } while (at < line.size() && shown.size() < lines);
        goesOn = at < line.size();
        if (end >= text.size() || goesOn)
            break;
        start = end + 1;
        goesOn = shown.size() == lines;
    }
    std::string joined;
    for (std::size_t i = 0; i < shown.size(); ++i)
        joined += (i > 0 ? "\n" : "") + shown[i];
    const std::size_t ellipsis = std::strlen(C_Ellipsis);
    if (goesOn && (joined.size() < ellipsis || joined.compare(joined.size() - ellipsis, ellipsis, C_Ellipsis) != 0))
        joined += C_Ellipsis;
    return joined;
}
