#include "LibDatabase/db/wzdbrecord.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ostream>

int wzdb_find_field(const WZObject& object, const std::string& tag)
{
    const int n = object.get_nserentries();
    for (int i = 0; i < n; ++i) {
        const WZSerialisationEntry* entry = object.get_serentry(i);
        if (entry->get_entrytype() == WZSerialisationEntry::E_TaggedField && entry->get_tag() == tag)
            return i;
    }
    return -1;
}

bool wzdb_take_field(WZObject& object, const std::string& tag, std::string& value)
{
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return false;
    value = object.get_serentry(i)->get_value();
    object.remove_serentry(i);
    return true;
}

bool wzdb_take_field_fallback(WZObject& object, const std::string& tag, const std::string& bare, std::string& value)
{
    if (wzdb_take_field(object, tag, value))
        return true;
    const int n = object.get_nserentries();
    for (int i = 0; i < n; ++i) {
        const WZSerialisationEntry* entry = object.get_serentry(i);
        if (entry->get_entrytype() == WZSerialisationEntry::E_TaggedField
            && WZObject::strip_prefix(entry->get_tag()) == bare) {
            value = entry->get_value();
            object.remove_serentry(i);
            return true;
        }
    }
    return false;
}

void wzdb_read_int(WZObject& object, const std::string& tag, int defaultValue, int& member)
{
    member = defaultValue;
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return;
    member = wz_string_to_int(object.get_serentry(i)->get_value(), defaultValue);
    object.remove_serentry(i);
}

void wzdb_read_date(WZObject& object, const std::string& tag, WZDate& member)
{
    member.set_blank();
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return;
    wzdb_parse(object.get_serentry(i)->get_value(), member);
    object.remove_serentry(i);
}

int wzdb_write_value(std::ostream& out, const std::string& tag, const std::string& text)
{
    if (!wz_stream_out_changes(text))
        return WZSerialisationEntry::write_tagged_field(tag, text, out);
    return WZSerialisationEntry::write_tagged_field(tag, wz_stream_out(text), out);
}

int wzdb_write_text(std::ostream& out, const std::string& tag, const std::string& text)
{
    return WZSerialisationEntry::write_tagged_field(tag, text, out);
}

namespace {

// The longest field line made on the stack.
constexpr size_t C_FieldLine = 512;

// Copies text escaped as WZSerialisationEntry::append_escaped escapes it
// (backslash and LF doubled, CR and NUL dropped); out has room for twice
// the size. Returns the end.
char* put_escaped(char* out, const char* text, size_t size)
{
    for (const char* end = text + size; text < end; ++text) {
        const char c = *text;
        if (c == '\\') {
            *out++ = '\\';
            *out++ = '\\';
        } else if (c == '\n') {
            *out++ = '\\';
            *out++ = 'n';
        } else if (c != '\r' && c != '\0') {
            *out++ = c;
        }
    }
    return out;
}

// Whether escaping changes the byte: backslash, LF, CR and NUL.
inline bool escaping_changes(char c)
{
    return c == '\\' || c == '\n' || c == '\r' || c == '\0';
}

// The length of the key when escaping leaves it as it is, npos when it
// would not: one pass that both measures it and looks at its bytes.
size_t plain_key_size(const char* key)
{
    for (const char* k = key;; ++k) {
        const char c = *k;
        if (c == '\0')
            return static_cast<size_t>(k - key);
        if (c == '\\' || c == '\n' || c == '\r')
            return std::string::npos;
    }
}

bool is_plain(const std::string& text)
{
    for (const char c : text)
        if (escaping_changes(c))
            return false;
    return true;
}

// The line write_field writes, made in a string: for tags and values too
// long for its stack buffer.
std::string long_field_line(const std::string& prefix, const char* key, size_t keySize, const char* value, size_t size)
{
    std::string line;
    line += WZSerialisationEntry::C_MarkTagValue;
    if (!prefix.empty()) {
        WZSerialisationEntry::append_escaped(line, prefix.data(), prefix.size());
        line += WZObject::C_PrefixSep;
    }
    WZSerialisationEntry::append_escaped(line, key, keySize);
    line += WZSerialisationEntry::C_MarkTagValue;
    WZSerialisationEntry::append_escaped(line, value, size);
    line += '\n';
    return line;
}

// The line write_tagged_field writes for the tag make_ctag(prefix, key):
// made on the stack when it is short, as every field of a plain record is,
// and handed to the stream in one piece. The tag is copied as it is when
// escaping would leave it so, as the keys and prefixes of every record
// field do; a value that escaping leaves as it is (`plain`: a number, a
// stored date, a link of a plain tag) is copied as it is too.
int write_field(std::ostream& out, const std::string& prefix, const char* key, const char* value, size_t size,
                bool plain = false)
{
    size_t keySize = plain_key_size(key);
    const bool plainTag = keySize != std::string::npos && (prefix.empty() || is_plain(prefix));
    if (keySize == std::string::npos)
        keySize = std::strlen(key);
    if (2 * (prefix.size() + keySize + size) + 4 > C_FieldLine) {
        const std::string line = long_field_line(prefix, key, keySize, value, size);
        WZSerialisationEntry::put_text(out, line.data(), line.size());
    } else {
        char line[C_FieldLine];
        char* p = line;
        *p++ = WZSerialisationEntry::C_MarkTagValue;
        if (plainTag) {
            if (!prefix.empty()) {
                std::memcpy(p, prefix.data(), prefix.size());
                p += prefix.size();
                *p++ = WZObject::C_PrefixSep;
            }
            std::memcpy(p, key, keySize);
            p += keySize;
        } else {
            if (!prefix.empty()) {
                p = put_escaped(p, prefix.data(), prefix.size());
                *p++ = WZObject::C_PrefixSep;
            }
            p = put_escaped(p, key, keySize);
        }
        *p++ = WZSerialisationEntry::C_MarkTagValue;
        if (plain) {
            std::memcpy(p, value, size);
            p += size;
        } else {
            p = put_escaped(p, value, size);
        }
        *p++ = '\n';
        WZSerialisationEntry::put_text(out, line, static_cast<size_t>(p - line));
    }
    if (out.fail())
        return wzerror(WZErrC_FileWrite, WZ_HERE, "Write operation failed.");
    return WZErrC_ok;
}

} // namespace

int wzdb_write_value(std::ostream& out, const std::string& prefix, const char* key, const std::string& text)
{
    if (!wz_stream_out_changes(text))
        return write_field(out, prefix, key, text.data(), text.size());
    const std::string escaped = wz_stream_out(text);
    return write_field(out, prefix, key, escaped.data(), escaped.size());
}

int wzdb_write_number(std::ostream& out, const std::string& prefix, const char* key, long long value)
{
    char digits[24];
    const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, value);
    return write_field(out, prefix, key, digits, static_cast<size_t>(made.ptr - digits), true);
}

int wzdb_write_date(std::ostream& out, const std::string& prefix, const char* key, const WZDate& date)
{
    char text[C_WZDateStoredBuffer];
    const size_t size = wzdate_stored_chars(date, text);
    return write_field(out, prefix, key, text, size, true);
}

int wzdb_write_link(std::ostream& out, const std::string& prefix, const char* key, const WZDBObjectLink& link)
{
    const std::string& tag = link.get_tag();
    if (wz_stream_out_changes(tag))
        return wzdb_write_value(out, prefix, key, wzdb_link_text(link));
    // What wzdb_link_text makes: tag, ':', id, ':', made on the stack for a
    // short tag. The stream form escapes the bytes the field line escapes,
    // so a tag it leaves as it is makes a value copied as it is.
    char text[64];
    if (tag.size() + 14 > sizeof text) {
        const std::string whole = wzdb_link_text(link);
        return write_field(out, prefix, key, whole.data(), whole.size());
    }
    std::memcpy(text, tag.data(), tag.size());
    char* p = text + tag.size();
    *p++ = ':';
    p = std::to_chars(p, text + sizeof text, link.get_id()).ptr;
    *p++ = ':';
    return write_field(out, prefix, key, text, static_cast<size_t>(p - text), true);
}

int wzdb_write_text(std::ostream& out, const std::string& prefix, const char* key, const std::string& text)
{
    return write_field(out, prefix, key, text.data(), text.size());
}

void wzdb_parse(const std::string& text, WZDate& value)
{
    wzdate_parse_stored(text, value);
}

void wzdb_parse(const std::string& text, WZDBObjectLink& value)
{
    wzdb_parse(text.data(), text.size(), value);
}

// The link's stream form read from the bytes directly: the tag runs to the
// first ':' (a line feed ends the link there), the id text to the next ':'
// or line feed or the end, read as strtol reads it (up to a NUL too); no id
// text gives -1.
void wzdb_parse(const char* text, std::size_t size, WZDBObjectLink& value)
{
    const char* end = text + size;
    const char* tagEnd = text;
    while (tagEnd < end && *tagEnd != ':' && *tagEnd != '\n')
        ++tagEnd;
    int id = -1;
    if (tagEnd < end && *tagEnd == ':') {
        const char* idBegin = tagEnd + 1;
        const char* idEnd = idBegin;
        while (idEnd < end && *idEnd != ':' && *idEnd != '\n')
            ++idEnd;
        const std::size_t length = static_cast<std::size_t>(idEnd - idBegin);
        // A plain id (digits in range, as every link written holds) is read
        // as is; anything else as strtol reads it.
        if (!wz_read_whole_integer(std::string_view(idBegin, length), id) && length > 0) {
            // strtol needs the text closed by a NUL: a copy on the stack for
            // any id a file of ours holds, on the heap for a longer one.
            char small[32];
            std::string large;
            char* copy = small;
            if (length >= sizeof(small)) {
                large.assign(idBegin, length);
                copy = &large[0];
            } else {
                std::memcpy(small, idBegin, length);
                small[length] = '\0';
            }
            id = static_cast<int>(std::strtol(copy, nullptr, 10));
        }
    }
    value.set_tag(std::string(text, static_cast<std::size_t>(tagEnd - text)));
    value.set_id(id);
}

std::string wzdb_date_text(const WZDate& date)
{
    return wzdate_stored_text(date);
}

std::string wzdb_link_text(const WZDBObjectLink& link)
{
    // What the link's stream form writes: tag, ':', id, ':'.
    std::string text = link.get_tag();
    text += ':';
    text += std::to_string(link.get_id());
    text += ':';
    return text;
}
