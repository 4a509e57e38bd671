#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "LibCore/values/wzidentry.h"

// An ordered list of (identifier, text) pairs: the contents of a choice list,
// row n being entry n. Duplicates are allowed; lookups take the first match.
class WZIdString
{
public:
    WZIdString();
    WZIdString(const WZIdString& other);
    virtual ~WZIdString();

    WZIdString& operator=(const WZIdString& other);
    bool operator==(const WZIdString& other) const;
    void set_defaults(bool base = true);

    void add(const WZId& id, const std::string& name);
    void append(const WZIdString& other);
    int size() const;

    // The identifier of a row, or WZId::C_Empty for a row out of range.
    const WZId& get_row_id(int row) const;
    // The text of a row, or empty for a row out of range.
    std::string get_row_name(int row) const;
    // The row of the first entry with exactly this identifier, or -1.
    int get_id_row(const WZId& id) const;
    std::string get_id_name(const WZId& id) const;
    // The identifier of the first entry with exactly this text, or WZId::C_Empty.
    const WZId& get_name_id(const std::string& name) const;

    // Orders the entries by name in byte order (not stable).
    void sort();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    std::vector<WZIdEntry> m_entry;
};

std::ostream& operator<<(std::ostream& os, const WZIdString& list);
