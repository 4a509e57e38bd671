#pragma once

#include <iosfwd>
#include <ostream>
#include <string>

class WZDBObject;

// A user of a database, by name. Not stored on its own: its data are part
// of the record of the database object that hosts it.
class WZDBUser
{
public:
    // The reserved user name "Resource"; nothing reads it yet.
    static const std::string C_Resource;

    WZDBUser();
    WZDBUser(const WZDBUser& other);
    virtual ~WZDBUser();
    virtual void dump(std::ostream& os, int indent) const;
    // Reads or writes the user's data within the host's record; a derived
    // user adds its own data here.
    virtual int serialise_data(WZDBObject& host, std::istream* in, std::ostream* out, const std::string& prefix,
                               int flags);

    WZDBUser& operator=(const WZDBUser& other);
    bool operator==(const WZDBUser& other) const;
    void set_defaults(bool all);

    const std::string& get_username() const { return m_name; }
    void set_username(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

std::ostream& operator<<(std::ostream& os, const WZDBUser& user);
