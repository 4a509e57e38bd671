#pragma once

// Small readers and writers of record fields shared by the database object
// and the database record. A field value written through these is escaped
// once more before it goes into the field line, as every adaptor-bound value
// of the text form is; texts written through wzdb_write_text are not.

#include "LibCore/error/wzerrfunc.h"

#include <string>

// The location text of this source line, made once: change marks record it
// on every change, so it must cost nothing after the first time.
#define WZDB_HERE                                                                                                      \
    ([]() -> const std::string& {                                                                                      \
        static const std::string location = wzlocation(__FILE__, __LINE__);                                            \
        return location;                                                                                               \
    }())

class WZObject;
class WZDate;
class WZDBObjectLink;

// Index of the first kept field entry with the tag, -1 when none.
int wzdb_find_field(const WZObject& object, const std::string& tag);
// Takes (removes) the value of the first field entry with the tag.
bool wzdb_take_field(WZObject& object, const std::string& tag, std::string& value);
// The same, falling back to the first field whose tag after its last '+'
// is the bare tag (records written under another prefix).
bool wzdb_take_field_fallback(WZObject& object, const std::string& tag, const std::string& bare, std::string& value);
// Sets member to the field's number, or to the default when there is none.
void wzdb_read_int(WZObject& object, const std::string& tag, int defaultValue, int& member);
// Sets member to the field's date, or to the blank date when there is none.
void wzdb_read_date(WZObject& object, const std::string& tag, WZDate& member);

int wzdb_write_value(std::ostream& out, const std::string& tag, const std::string& text);
// The field lines a record writes for each object, made without a string per
// field: the tag is what WZObject::make_ctag(prefix, key) makes, and the
// value is written as wzdb_write_value writes its text (numbers and dates
// never need its extra escaping).
int wzdb_write_value(std::ostream& out, const std::string& prefix, const char* key, const std::string& text);
int wzdb_write_number(std::ostream& out, const std::string& prefix, const char* key, long long value);
int wzdb_write_date(std::ostream& out, const std::string& prefix, const char* key, const WZDate& date);
int wzdb_write_link(std::ostream& out, const std::string& prefix, const char* key, const WZDBObjectLink& link);
// A field line of the text as it is, as wzdb_write_text writes it.
int wzdb_write_text(std::ostream& out, const std::string& prefix, const char* key, const std::string& text);
int wzdb_write_text(std::ostream& out, const std::string& tag, const std::string& text);
std::string wzdb_date_text(const WZDate& date);
std::string wzdb_link_text(const WZDBObjectLink& link);
// Reads a value's stored form.
void wzdb_parse(const std::string& text, WZDate& value);
void wzdb_parse(const std::string& text, WZDBObjectLink& value);
// The same for the size bytes at text (a field in a line buffer).
void wzdb_parse(const char* text, std::size_t size, WZDBObjectLink& value);
