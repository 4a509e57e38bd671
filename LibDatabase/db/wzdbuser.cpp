/*
 * Keeps a database user as a single name, which copying, comparing, dumping and serialising all
 * work on; the name is stored through the host object's record.
 */
#include "LibDatabase/db/wzdbuser.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdbobject.h"

const std::string WZDBUser::C_Resource = "Resource";

WZDBUser::WZDBUser()
{
    set_defaults(false);
}

WZDBUser::WZDBUser(const WZDBUser& other)
{
    set_defaults(false);
    *this = other;
}

WZDBUser::~WZDBUser() = default;

WZDBUser& WZDBUser::operator=(const WZDBUser& other)
{
    if (this != &other)
        m_name = other.m_name;
    return *this;
}

bool WZDBUser::operator==(const WZDBUser& other) const
{
    // Compares the name exactly, case included; data a derived user adds takes no part.
    return m_name == other.m_name;
}

void WZDBUser::set_defaults(bool)
{
    m_name.clear();
}

int WZDBUser::serialise_data(WZDBObject& host, std::istream* in, std::ostream* out, const std::string& prefix, int)
{
    // One call serves both directions: the host gets both streams, and m_name is source or target.
    WZ_RETURN_ON_WARN(host.serialise_string(in, out, prefix, "Name", m_name, false));
    return WZErrC_ok;
}

void WZDBUser::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBUser", os, indent);
    d.add_entry("m_name", m_name);
}

std::ostream& operator<<(std::ostream& os, const WZDBUser& user)
{
    // Virtual, so a derived user prints its own dump.
    user.dump(os, 0);
    return os;
}
