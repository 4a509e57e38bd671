#include "LibCore/textstr/wzformat.h"

#include "LibCore/textstr/wzclocale.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace {
// When vsnprintf keeps failing (a negative result), the buffer is doubled up
// to this size at most; then the result is the empty text.
const size_t C_MaxFormatBuffer = 64u * 1024u * 1024u;
const size_t C_FirstFormatBuffer = 8192;
} // namespace

std::string wz_sprintf(const char* format, va_list& args)
{
    if (format == nullptr)
        return std::string();
    // Numbers are written with a point and without grouping, as everywhere
    // they are stored; display formatting puts the locale's separators in.
    const WZCLocale cLocale;
    size_t size = C_FirstFormatBuffer;
    while (true) {
        std::unique_ptr<char[]> buffer(new char[size]);
        va_list copy;
        va_copy(copy, args);
        const int written = vsnprintf(buffer.get(), size, format, copy);
        va_end(copy);
        if (written >= 0 && static_cast<size_t>(written) < size)
            return std::string(buffer.get()); // up to the first NUL
        if (written >= 0) {
            size = static_cast<size_t>(written) + 1;
        } else {
            // The formatter failed without saying how much room it needs.
            if (size * 2 > C_MaxFormatBuffer)
                return std::string();
            size *= 2;
        }
    }
}

std::string wz_sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = wz_sprintf(format, args);
    va_end(args);
    return result;
}

std::string wz_csv_out(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string& wz_add_csv_entry(std::string& list, const std::string& entry)
{
    if (!list.empty())
        list += ", ";
    list += entry;
    return list;
}

std::string wz_tolower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

void wz_line_wrap(std::string& text, int width, int indent, bool add_leading)
{
    const int maxIndent = width > 20 ? width - 20 : width / 2;
    int lineStart = -1; // index of the LF before the current line
    int lastSpace = -1;
    bool atStart = true;
    int leading = 0;

    int i = 0;
    while (i < static_cast<int>(text.size())) {
        const char c = text[i];
        if (c == ' ') {
            lastSpace = i;
            if (atStart)
                ++leading;
        } else if (c == '\n') {
            lineStart = i;
            lastSpace = -1;
            atStart = false;
            ++i;
            continue;
        } else {
            atStart = false;
        }
        if (i - lineStart >= width && lastSpace >= 0) {
            int n = indent + (add_leading ? leading : 0);
            if (n > maxIndent)
                n = maxIndent;
            if (n < 0)
                n = 0;
            const int pos = lastSpace;
            const int added = n > 1 ? n - 1 : 0;
            if (added > 0)
                text.insert(static_cast<size_t>(pos), static_cast<size_t>(added), ' ');
            text.insert(static_cast<size_t>(pos), 1, '\n');
            lineStart = pos;
            lastSpace = -1;
            // Continue after the space at which the line was broken.
            i = pos + 1 + added + 1;
            continue;
        }
        ++i;
    }
}

std::vector<std::string> wz_read_csv(std::istream& stream)
{
    std::vector<std::string> fields;
    std::string field;
    bool inQuotes = false;
    bool haveLast = false;
    char last = 0;
    std::string line;

    while (std::getline(stream, line)) {
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            last = c;
            haveLast = true;
            if (inQuotes) {
                if (c == '\n' || c == '\r') {
                    field += '\n';
                } else if (c == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    field += c;
                }
            } else if (c == '"') {
                inQuotes = true;
            } else if (c == ',' || c == '\n' || c == '\r') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        if (!inQuotes)
            break;
        field += '\n'; // the line break belongs to the quoted field
    }
    if (!field.empty() || (haveLast && last == ','))
        fields.push_back(field);
    return fields;
}
