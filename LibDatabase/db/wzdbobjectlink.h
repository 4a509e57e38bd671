#pragma once

#include <istream>
#include <ostream>
#include <string>

// A link from a database object to another one: a caller-chosen tag and the
// target's id. Text form: tag ":" id ":".
class WZDBObjectLink
{
public:
    WZDBObjectLink();
    WZDBObjectLink(int id, const std::string& tag);
    WZDBObjectLink(const WZDBObjectLink& other);
    virtual ~WZDBObjectLink();
    virtual void dump(std::ostream& os, int indent) const;

    WZDBObjectLink& operator=(const WZDBObjectLink& other);
    bool operator==(const WZDBObjectLink& other) const;
    bool operator!=(const WZDBObjectLink& other) const { return !(*this == other); }
    void set_defaults();

    int get_id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    const std::string& get_tag() const { return m_tag; }
    void set_tag(const std::string& tag) { m_tag = tag; }

private:
    int m_id;
    std::string m_tag;
};

std::ostream& operator<<(std::ostream& os, const WZDBObjectLink& link);
std::istream& operator>>(std::istream& is, WZDBObjectLink& link);
