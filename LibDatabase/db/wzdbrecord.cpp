#include "LibDatabase/db/wzdbrecord.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstdlib>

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

void wzdb_parse(const std::string& text, WZDate& value)
{
    wzdate_parse_stored(text, value);
}

// The link's stream form read from the string directly: the tag runs to the
// first ':' (a line feed ends the link there), the id text to the next ':'
// or line feed or the end; no id text gives -1.
void wzdb_parse(const std::string& text, WZDBObjectLink& value)
{
    const std::size_t tagEnd = text.find_first_of(":\n");
    int id = -1;
    if (tagEnd != std::string::npos && text[tagEnd] == ':') {
        const std::size_t idBegin = tagEnd + 1;
        const std::size_t idEnd = std::min(text.find_first_of(":\n", idBegin), text.size());
        if (idEnd > idBegin)
            id = static_cast<int>(std::strtol(text.substr(idBegin, idEnd - idBegin).c_str(), nullptr, 10));
    }
    value.set_tag(text.substr(0, tagEnd));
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
