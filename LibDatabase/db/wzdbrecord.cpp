/*
 * Moves values between an object's tagged fields and typed members, and writes them back as field
 * lines. The reading functions find a field by its tag, convert its value and remove the field, so
 * that what stays in the object is what nobody has taken. The writing functions turn a number,
 * date, link or text into characters, on the stack where the size is bounded, and pass them to the
 * serialisation entry's writers. Links and dates have text forms here that the parse functions
 * read back.
 */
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

// Searches from the front and gives the first match among tagged fields, or -1. The index holds
// only until an entry is removed.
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

// Leaves value untouched when there is no such field. With a repeated tag one call takes the first
// field and the next call the following one.
bool wzdb_take_field(WZObject& object, const std::string& tag, std::string& value)
{
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return false;
    value = object.get_serentry(i)->get_value();
    object.remove_serentry(i);
    return true;
}

// The exact tag wins wherever it stands; only without it is the first field taken whose tag,
// stripped of its prefix, equals bare. So bare must be passed without a prefix.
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
    // Set before the search, so a missing field leaves the default and not the member's old value.
    member = defaultValue;
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return;
    member = wz_string_to_int(object.get_serentry(i)->get_value(), defaultValue);
    object.remove_serentry(i);
}

void wzdb_read_date(WZObject& object, const std::string& tag, WZDate& member)
{
    // Blanked first, so that a missing field leaves no earlier date behind.
    member.set_blank();
    const int i = wzdb_find_field(object, tag);
    if (i < 0)
        return;
    wzdb_parse(object.get_serentry(i)->get_value(), member);
    object.remove_serentry(i);
}

int wzdb_write_value(std::ostream& out, const std::string& tag, const std::string& text)
{
    // Text that the stream form leaves alone is written directly, which spares building a second
    // string.
    if (!wz_stream_out_changes(text))
        return WZSerialisationEntry::write_tagged_field(tag, text, out);
    return WZSerialisationEntry::write_tagged_field(tag, wz_stream_out(text), out);
}

// Passes the text on without the stream form that wzdb_write_value applies.
int wzdb_write_text(std::ostream& out, const std::string& tag, const std::string& text)
{
    return WZSerialisationEntry::write_tagged_field(tag, text, out);
}

int wzdb_write_value(std::ostream& out, const std::string& prefix, const char* key, const std::string& text)
{
    if (!wz_stream_out_changes(text))
        return WZSerialisationEntry::write_field(out, prefix, key, text.data(), text.size());
    const std::string escaped = wz_stream_out(text);
    return WZSerialisationEntry::write_field(out, prefix, key, escaped.data(), escaped.size());
}

int wzdb_write_number(std::ostream& out, const std::string& prefix, const char* key, long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error code needs no check. No NUL is added; the length comes from the returned
    // pointer.
    char digits[24];
    const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, value);
    return WZSerialisationEntry::write_field(out, prefix, key, digits, static_cast<size_t>(made.ptr - digits), true);
}

int wzdb_write_date(std::ostream& out, const std::string& prefix, const char* key, const WZDate& date)
{
    char text[C_WZDateStoredBuffer];
    const size_t size = wzdate_stored_chars(date, text);
    return WZSerialisationEntry::write_field(out, prefix, key, text, size, true);
}

int wzdb_write_link(std::ostream& out, const std::string& prefix, const char* key, const WZDBObjectLink& link)
{
    const std::string& tag = link.get_tag();
    // A tag that needs the stream form sends the whole link text through wzdb_write_value, which
    // escapes it.
    if (wz_stream_out_changes(tag))
        return wzdb_write_value(out, prefix, key, wzdb_link_text(link));
    // What wzdb_link_text makes: tag, ':', id, ':', made on the stack for a
    // short tag. The stream form escapes the bytes the field line escapes,
    // so a tag it leaves as it is makes a value copied as it is.
    char text[64];
    // The 14 covers two colons and the 11 characters of a 32-bit id such as -2147483648, with one
    // to spare. A tag of 50 characters still uses the buffer; one of 51 goes through a string.
    if (tag.size() + 14 > sizeof text) {
        const std::string whole = wzdb_link_text(link);
        return WZSerialisationEntry::write_field(out, prefix, key, whole.data(), whole.size());
    }
    std::memcpy(text, tag.data(), tag.size());
    char* p = text + tag.size();
    *p++ = ':';
    p = std::to_chars(p, text + sizeof text, link.get_id()).ptr;
    *p++ = ':';
    return WZSerialisationEntry::write_field(out, prefix, key, text, static_cast<size_t>(p - text), true);
}

int wzdb_write_text(std::ostream& out, const std::string& prefix, const char* key, const std::string& text)
{
    return WZSerialisationEntry::write_field(out, prefix, key, text.data(), text.size());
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
// or line feed or the end, read as the number it starts with (up to a NUL
// too); no id text gives -1.
void wzdb_parse(const char* text, std::size_t size, WZDBObjectLink& value)
{
    const char* end = text + size;
    const char* tagEnd = text;
    while (tagEnd < end && *tagEnd != ':' && *tagEnd != '\n')
        ++tagEnd;
    // Stays -1 when no ':' follows the tag, as in "abc", or when nothing stands between the
    // colons, as in "abc::". "abc:12:" gives the tag abc and the id 12, and what follows the
    // second ':' is ignored.
    int id = -1;
    if (tagEnd < end && *tagEnd == ':') {
        const char* idBegin = tagEnd + 1;
        const char* idEnd = idBegin;
        while (idEnd < end && *idEnd != ':' && *idEnd != '\n')
            ++idEnd;
        if (idEnd > idBegin)
            id = wz_text_to_integer<int>(std::string_view(idBegin, static_cast<std::size_t>(idEnd - idBegin)));
    }
    // Both parts are set whatever the text holds, so nothing of the link's former value survives;
    // an empty text gives an empty tag and -1.
    value.set_tag(std::string(text, static_cast<std::size_t>(tagEnd - text)));
    value.set_id(id);
}

std::string wzdb_date_text(const WZDate& date)
{
    return wzdate_stored_text(date);
}

// The tag abc with id 12 becomes "abc:12:", which wzdb_parse reads back. This holds only for a tag
// without ':' or line feed, since the parser ends the tag at the first of either. wzdb_write_link
// builds the same form by hand, so the two must change together.
std::string wzdb_link_text(const WZDBObjectLink& link)
{
    // What the link's stream form writes: tag, ':', id, ':'.
    std::string text = link.get_tag();
    text += ':';
    text += std::to_string(link.get_id());
    text += ':';
    return text;
}
