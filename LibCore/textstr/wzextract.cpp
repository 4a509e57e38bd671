/*
 * Finds delimiters in text and cuts out the pieces around them, for std::string and for
 * NUL-terminated arrays. The std::string functions check the position, search with find and turn
 * npos into the size, so the result can be used directly as an end index. The array functions
 * check pointers first, then the position, and scan bytes up to the NUL that strlen finds; the two
 * array reads share one template body. Errors go through wzerror, and the return statements after
 * such a call run only when it comes back instead of throwing. No state is kept between calls.
 */
#include "LibCore/textstr/wzextract.h"

#include <cstring>

#include "LibCore/error/wzerror.h"

namespace {

int size_of(const std::string& text)
{
    // Positions are int throughout, so the cast presumes a text of at most INT_MAX bytes.
    return static_cast<int>(text.size());
}

// A search result as an index, with "not found" given as the text's size.
int found_or_size(std::string::size_type found, const std::string& text)
{
    return found == std::string::npos ? size_of(text) : static_cast<int>(found);
}

// The index of `match` in `source` from `pos` on by a plain byte scan, or the
// length of `source`. An empty match is never found.
int scan_for(const char* source, int length, const char* match, int pos)
{
    const int matchLength = static_cast<int>(std::strlen(match));
    // Without this test memcmp over zero bytes would report a match at pos, as std::string::find
    // does for an empty match.
    if (matchLength == 0)
        return length;
    // The bound keeps memcmp inside the text: with length 5 and a two-byte match the last start
    // tried is 3.
    for (int i = pos; i + matchLength <= length; ++i)
        if (std::memcmp(source + i, match, matchLength) == 0)
            return i;
    return length;
}

int scan_for(const char* source, int length, char ch, int pos)
{
    for (int i = pos; i < length; ++i)
        if (source[i] == ch)
            return i;
    return length;
}

// Copies source[pos, end) into an array of `length` bytes, truncating and
// always terminating it.
void copy_bounded(const char* source, int pos, int end, char* target, int length)
{
    // With no room even for the NUL, nothing may be written.
    if (length < 1)
        return;
    int n = end - pos;
    if (n > length - 1)
        n = length - 1;
    // memmove rather than memcpy, so target may overlap the source text.
    if (n > 0)
        std::memmove(target, source + pos, n);
    target[n > 0 ? n : 0] = '\0';
}

// The caller passes its own __LINE__, so the error is located at the failed check and not in this
// helper.
bool null_checked(const void* pointer, const char* message, int line)
{
    if (pointer != nullptr)
        return true;
    wzerror(WZErrC_Assert, wzlocation(__FILE__, line), "%s", message);
    return false;
}

} // namespace

int wz_move_to(const std::string& source, char ch, int pos)
{
    // Position equal to the size is refused here, unlike in the substring form, so an empty source
    // is an error for every pos.
    if (pos < 0 || pos >= size_of(source)) {
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Position out of bounds.");
        return 0;
    }
    return found_or_size(source.find(ch, pos), source);
}

int wz_move_to(const std::string& source, const std::string& match, int pos)
{
    if (pos < 0 || pos > size_of(source)) {
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "String position out of bounds.");
        return 0;
    }
    return found_or_size(source.find(match, pos), source);
}

int wz_read_to(const std::string& source, std::string& target, char ch, int pos)
{
    if (pos < 0 || pos > size_of(source)) {
        const std::string text(source); // the target may be the source itself
        target.clear();
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Position %d out of bounds in \"%s\".", pos,
                text.c_str());
        return 0;
    }
    const int end = found_or_size(source.find(ch, pos), source);
    // substr builds a separate string before the assignment, which lets target be the source
    // itself.
    target = source.substr(pos, end - pos);
    return end;
}

int wz_read_to(const std::string& source, std::string& target, const std::string& match, int pos)
{
    if (pos < 0 || pos > size_of(source)) {
        target.clear();
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Position out of bounds.");
        return 0;
    }
    const int end = found_or_size(source.find(match, pos), source);
    // An empty match is found at pos, so end equals pos and target becomes empty.
    target = source.substr(pos, end - pos);
    return end;
}

int wz_move_to(const char* source, char ch, int pos)
{
    if (!null_checked(source, "Assertion Failed: (source != nullptr)", __LINE__))
        return 0;
    const int length = static_cast<int>(std::strlen(source));
    if (pos < 0 || pos > length) {
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Position out of bounds.");
        return 0;
    }
    return scan_for(source, length, ch, pos);
}

int wz_move_to(const char* source, const char* match, int pos)
{
    // The source is tested first and || stops there, so two null arguments raise one error, about
    // the source.
    if (!null_checked(source, "Assertion Failed: (source != nullptr)", __LINE__)
        || !null_checked(match, "Assertion Failed: (match != nullptr)", __LINE__))
        return 0;
    const int length = static_cast<int>(std::strlen(source));
    if (pos < 0 || pos > length) {
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "String position out of bounds.");
        return 0;
    }
    return scan_for(source, length, match, pos);
}

namespace {

// The shared body of the two array reads, after the null checks.
template <typename Delimiter>
int read_array(const char* source, char* target, int length, Delimiter delimiter, int pos)
{
    const int sourceLength = static_cast<int>(std::strlen(source));
    if (pos < 0 || pos > sourceLength) {
        // Emptied before the error is raised, so target is terminated even when wzerror throws.
        if (length >= 1)
            target[0] = '\0';
        wzerror(WZErrC_StringBounds, wzlocation(__FILE__, __LINE__), "Position out of bounds.");
        return 0;
    }
    // The type of delimiter picks the char or the substring scan. For "ab,cd" with ',', pos 0 and
    // length 2, end is 2, target gets "a" and 2 is returned despite the truncation.
    const int end = scan_for(source, sourceLength, delimiter, pos);
    copy_bounded(source, pos, end, target, length);
    return end;
}

} // namespace

int wz_read_to(const char* source, char* target, int length, char ch, int pos)
{
    // Target is checked before the source because the failure branch below writes to it.
    if (!null_checked(target, "Assertion Failed: (target != nullptr)", __LINE__))
        return 0;
    if (!null_checked(source, "Assertion Failed: (source != nullptr)", __LINE__)) {
        if (length >= 1)
            target[0] = '\0';
        return 0;
    }
    return read_array(source, target, length, ch, pos);
}

int wz_read_to(const char* source, char* target, int length, const char* match, int pos)
{
    if (!null_checked(target, "Assertion Failed: (target != nullptr)", __LINE__))
        return 0;
    if (!null_checked(source, "Assertion Failed: (source != nullptr)", __LINE__)
        || !null_checked(match, "Assertion Failed: (match != nullptr)", __LINE__)) {
        if (length >= 1)
            target[0] = '\0';
        return 0;
    }
    return read_array(source, target, length, match, pos);
}

int wz_tag_value(const std::string& text, char separator, std::string& tag, std::string& value)
{
    // Built apart first: the caller may pass its text as tag or value.
    std::string newTag;
    std::string newValue;
    const std::string::size_type at = text.find(separator);
    if (at == std::string::npos) {
        newValue = text;
    } else {
        newTag = text.substr(0, at);
        // Starts one past the separator: "a=b=c" split at '=' gives "a" and "b=c". With the
        // separator last, at + 1 equals the size, which substr accepts, and the value is empty.
        newValue = text.substr(at + 1);
    }
    tag.swap(newTag);
    value.swap(newValue);
    return WZErrC_ok;
}

std::string wz_replace_substr(const std::string& text, const std::string& from, const std::string& to, bool first_only)
{
    // An empty from would be found at start each time without start moving on, so the loop below
    // would never end.
    if (from.empty() || from == to)
        return text;
    // Built by appending the pieces, so many replacements stay linear.
    std::string result;
    std::string::size_type start = 0;
    std::string::size_type found;
    while ((found = text.find(from, start)) != std::string::npos) {
        result.append(text, start, found - start);
        result += to;
        // Continues after the matched bytes, so matches never overlap: replacing "aa" by "b" in
        // "aaa" gives "ba".
        start = found + from.size();
        if (first_only)
            break;
    }
    // Adds the rest after the last match, or the whole text when there was none; start may equal
    // the size, which appends nothing.
    result.append(text, start, std::string::npos);
    return result;
}

void wz_tokenise(const std::string& text, char separator, std::vector<std::string>& fields)
{
    // Earlier contents are dropped first, so text must not be an element of fields.
    fields.clear();
    std::string current;
    for (char ch : text) {
        if (ch == separator) {
            fields.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // A field is otherwise stored when its separator is met, so only the tail is left here. For
    // ",a,,b," the fields are "", "a", "" and "b"; an empty text gives no fields, and "," gives
    // one empty field.
    if (!current.empty())
        fields.push_back(current);
}

std::vector<std::string> wz_tokenise(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    wz_tokenise(text, separator, fields);
    return fields;
}
