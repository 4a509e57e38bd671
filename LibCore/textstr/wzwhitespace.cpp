#include "LibCore/textstr/wzwhitespace.h"

#include <cstring>
#include <vector>

#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wzextract.h"

namespace {

bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// Bytes trimmed from the trailing end (and from both ends by wz_clean_string).
bool is_trim(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Bytes trimmed from the leading end by wz_elim_whitespace: no CR.
bool is_leading(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

} // namespace

int wz_skip_space(const char* strng, int pos)
{
    if (strng == nullptr) {
        wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s", "Assertion Failed: (strng != nullptr )");
        return 0;
    }
    const int length = static_cast<int>(std::strlen(strng));
    if (pos < 0 || pos > length) {
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Start position %d out of bounds in %s.", pos,
                strng);
        return 0;
    }
    while (pos < length && is_blank(strng[pos]))
        ++pos;
    return pos;
}

int wz_skip_space(const std::string& strng, int pos)
{
    return wz_skip_space(strng.c_str(), pos);
}

void wz_elim_whitespace(char* strng, bool tabs, bool line_breaks, bool leading, bool trailing)
{
    if (strng == nullptr) {
        wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s", "Assertion Failed: (strng != nullptr )");
        return;
    }
    if (tabs) {
        for (char* p = strng; *p != '\0'; ++p)
            if (*p == '\t')
                *p = ' ';
    }
    if (line_breaks) {
        char* write = strng;
        for (const char* read = strng; *read != '\0'; ++read)
            if (*read != '\n' && *read != '\r')
                *write++ = *read;
        *write = '\0';
    }
    if (leading) {
        std::size_t skip = 0;
        while (is_leading(strng[skip]))
            ++skip;
        if (skip > 0)
            std::memmove(strng, strng + skip, std::strlen(strng + skip) + 1);
    }
    if (trailing) {
        std::size_t length = std::strlen(strng);
        while (length > 0 && is_trim(strng[length - 1]))
            --length;
        strng[length] = '\0';
    }
}

void wz_elim_whitespace(std::string& strng, bool tabs, bool line_breaks, bool leading, bool trailing)
{
    // The array form on a copy of the character data up to the first NUL.
    std::vector<char> buffer(strng.c_str(), strng.c_str() + std::strlen(strng.c_str()) + 1);
    wz_elim_whitespace(buffer.data(), tabs, line_breaks, leading, trailing);
    strng.assign(buffer.data());
}

std::string wz_clean_string(const std::string& text, bool tabs, bool line_breaks, bool leading, bool trailing)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (trailing)
        while (end > begin && is_trim(text[end - 1]))
            --end;
    if (leading)
        while (begin < end && is_trim(text[begin]))
            ++begin;
    std::string result;
    result.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const char ch = text[i];
        if ((tabs && ch == '\t') || (line_breaks && (ch == '\n' || ch == '\r')))
            result += ' ';
        else
            result += ch;
    }
    return result;
}

std::string wz_clean_unicode(const std::string& text)
{
    static const char* const replacements[][2] = {
        {"\xE2\x80\x98", "'"},  // left single quotation mark
        {"\xE2\x80\x99", "'"},  // right single quotation mark
        {"\xE2\x80\xA9", "\n"}, // paragraph separator
        {"\xE2\x80\x9C", "\""}, // left double quotation mark
        {"\xE2\x80\x9D", "\""}, // right double quotation mark
    };
    std::string result(text);
    for (const auto& pair : replacements)
        result = wz_replace_substr(result, pair[0], pair[1], false);
    return result;
}

namespace {

// The bytes wz_stream_out changes (NUL, CR, LF and backslash), looked up by
// byte value: one load and test per byte of text.
struct EscapedBytes
{
    bool escaped[256];
    constexpr EscapedBytes()
        : escaped()
    {
        escaped[static_cast<unsigned char>('\0')] = true;
        escaped[static_cast<unsigned char>('\r')] = true;
        escaped[static_cast<unsigned char>('\n')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr EscapedBytes C_EscapedBytes;

// Index of the first such byte at or after from, or size.
std::size_t next_escaped(const char* data, std::size_t size, std::size_t from)
{
    while (from < size && !C_EscapedBytes.escaped[static_cast<unsigned char>(data[from])])
        ++from;
    return from;
}

} // namespace

bool wz_stream_out_changes(const std::string& text)
{
    return next_escaped(text.data(), text.size(), 0) != text.size();
}

// Both escape functions sit under every stored text value, so they copy the
// runs between special bytes in one piece and return plain text unchanged.
std::string wz_stream_out(const std::string& text)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t special = next_escaped(data, size, 0);
    if (special == size)
        return text;
    std::string result;
    result.reserve(size + 16);
    std::size_t start = 0;
    while (special < size) {
        result.append(data + start, special - start);
        switch (data[special]) {
        case '\n':
            result += "\\n";
            break;
        case '\\':
            result += "\\\\";
            break;
        default: // NUL and CR are dropped
            break;
        }
        start = special + 1;
        special = next_escaped(data, size, start);
    }
    result.append(data + start, size - start);
    return result;
}

std::string wz_stream_in(const std::string& text)
{
    std::string::size_type backslash = text.find('\\');
    if (backslash == std::string::npos)
        return text;
    std::string result;
    result.reserve(text.size());
    std::string::size_type start = 0;
    while (backslash != std::string::npos) {
        result.append(text, start, backslash - start);
        if (backslash + 1 == text.size()) { // a backslash at the very end stays
            result += '\\';
            start = text.size();
            break;
        }
        const char next = text[backslash + 1];
        result += next == 'n' ? '\n' : next;
        start = backslash + 2;
        backslash = text.find('\\', start);
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string wz_clean_paragraphs(const std::string& text)
{
    const std::string cleaned = wz_clean_unicode(text);
    std::vector<std::string> lines;
    wz_tokenise(cleaned, '\n', lines);
    std::string result;
    bool afterBlank = false;
    for (const std::string& raw : lines) {
        const std::string line = wz_clean_string(raw, false, true, false, true);
        if (!line.empty()) {
            result += line;
            result += ' ';
            afterBlank = false;
        } else {
            if (!afterBlank)
                result += "\n\n";
            afterBlank = true;
        }
    }
    return result;
}
