#include "LibDatabase/db/wzdbrecord.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzserialisationentry.h"

#include <sstream>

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

bool wzdb_take_field_fallback(WZObject& object, const std::string& tag, const std::string& bare,
                              std::string& value)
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

// Building a string stream costs more than using one, so each thread keeps
// one for reading and one for writing values.
template <class T>
void wzdb_parse_value(const std::string& text, T& value)
{
    thread_local std::istringstream is;
    is.clear();
    is.str(text);
    is >> value;
}

template <class T>
std::string wzdb_value_text(const T& value)
{
    thread_local std::ostringstream os;
    os.clear();
    os.str(std::string());
    os << value;
    return os.str();
}

void wzdb_parse(const std::string& text, WZDate& value) { wzdate_parse_stored(text, value); }
void wzdb_parse(const std::string& text, WZDBObjectLink& value) { wzdb_parse_value(text, value); }
std::string wzdb_date_text(const WZDate& date) { return wzdate_stored_text(date); }
std::string wzdb_link_text(const WZDBObjectLink& link) { return wzdb_value_text(link); }
