#pragma once

// Small readers and writers of record fields shared by the database object
// and the database record. A field value written through these is escaped
// once more before it goes into the field line, as every adaptor-bound value
// of the text form is; texts written through wzdb_write_text are not.

#include <string>

class WZObject;
class WZDate;

// Index of the first kept field entry with the tag, -1 when none.
int wzdb_find_field(const WZObject& object, const std::string& tag);
// Takes (removes) the value of the first field entry with the tag.
bool wzdb_take_field(WZObject& object, const std::string& tag, std::string& value);
// The same, falling back to the first field whose tag after its last '+'
// is the bare tag (records written under another prefix).
bool wzdb_take_field_fallback(WZObject& object, const std::string& tag, const std::string& bare,
                              std::string& value);
// Sets member to the field's number, or to the default when there is none.
void wzdb_read_int(WZObject& object, const std::string& tag, int defaultValue, int& member);
// Sets member to the field's date, or to the blank date when there is none.
void wzdb_read_date(WZObject& object, const std::string& tag, WZDate& member);

int wzdb_write_value(std::ostream& out, const std::string& tag, const std::string& text);
int wzdb_write_text(std::ostream& out, const std::string& tag, const std::string& text);
std::string wzdb_date_text(const WZDate& date);
