#pragma once

#include "LibDatabase/db/wzdbtag.h"

#include <istream>
#include <ostream>
#include <string>

// A link from a database object to another one: a caller-chosen tag and the
// target's id. Text form: tag ":" id ":". A plain value of two words (the
// tag is shared), copied as it is: every object of a document may carry links.
class WZDBObjectLink
{
public:
    WZDBObjectLink();
    WZDBObjectLink(int id, const std::string& tag);
    void dump(std::ostream& os, int indent) const;

    bool operator==(const WZDBObjectLink& other) const;
    bool operator!=(const WZDBObjectLink& other) const { return !(*this == other); }
    void set_defaults();

    int get_id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    const std::string& get_tag() const { return m_tag.str(); }
    void set_tag(const std::string& tag) { m_tag = tag; }

private:
    int m_id;
    WZDBTag m_tag;
};

std::ostream& operator<<(std::ostream& os, const WZDBObjectLink& link);
std::istream& operator>>(std::istream& is, WZDBObjectLink& link);
