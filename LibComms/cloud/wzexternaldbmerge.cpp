/*
 * Keeps one host's merge record: the write stamp merged last, the clock reading beside it and a
 * digest of the merged text. The constructors go through set_defaults, which registers the class
 * name with create_wzobject, so that a record can be made by name; serialise then fills it or
 * writes it out. A blank clock means that the stamp serves as the clock reading too, and set_write
 * keeps to that form.
 */
#include "LibComms/cloud/wzexternaldbmerge.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <ostream>
#include <sstream>

namespace {
const std::string C_ExternalDBMergeClassName = "WZExternalDBMerge";
WZObjectPreReg s_externalDBMergeRegister(C_ExternalDBMergeClassName, WZExternalDBMerge::create_wzobject);
} // namespace

WZExternalDBMerge::WZExternalDBMerge()
{
    set_defaults(false);
    // Invalid until a write time is set or read, so that a record without one can be told from a
    // record of a real write.
    m_write.set_invalid();
    m_writeClock.set_blank();
}

WZExternalDBMerge::WZExternalDBMerge(const std::string& host, const WZDate& write)
{
    set_defaults(false);
    m_host = host;
    m_write = write;
    m_writeClock.set_blank();
}

WZExternalDBMerge::WZExternalDBMerge(const WZExternalDBMerge& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZExternalDBMerge::~WZExternalDBMerge() = default;

WZExternalDBMerge& WZExternalDBMerge::operator=(const WZExternalDBMerge& other)
{
    if (this != &other) {
        WZObject::operator=(other);
        m_host = other.m_host;
        m_write = other.m_write;
        m_writeClock = other.m_writeClock;
        m_digest = other.m_digest;
    }
    return *this;
}

bool WZExternalDBMerge::operator==(const WZExternalDBMerge& other) const
{
    return WZObject::operator==(other) && m_host == other.m_host && m_write == other.m_write
           && m_writeClock == other.m_writeClock && m_digest == other.m_digest;
}

// Host and time stay as they are: only the base is reset.
void WZExternalDBMerge::set_defaults(bool base)
{
    // The constructors pass false because the base has just been constructed; true resets the base
    // too. The class name is registered either way.
    if (base)
        WZObject::set_defaults(true);
    register_wzobject();
}

int WZExternalDBMerge::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZExternalDBMerge>(out, source, C_ExternalDBMergeClassName.c_str());
}

void WZExternalDBMerge::register_wzobject()
{
    register_objectname(C_ExternalDBMergeClassName, create_wzobject);
}

int WZExternalDBMerge::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The same calls read and write, so the keys and the order hold for both directions. The first
    // warning ends the call, and the fields after it stay as they were.
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "host", m_host, true));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "write", WZSrlValue<WZDate>(m_write)));
    // Blank is given as the default: a record stored without a clock then shows its stamp as the
    // clock reading.
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "clock", WZSrlValue<WZDate>(m_writeClock, WZDate::C_Blank)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "digest", m_digest, true));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

void WZExternalDBMerge::set_write(const WZDate& write, const WZDate& clock)
{
    m_write = write;
    m_writeClock = clock_beside(write, clock);
}

WZDate WZExternalDBMerge::clock_beside(const WZDate& stamp, const WZDate& clock)
{
    // With a stamp of 10:00:05, a clock of 10:00:05 gives blank and one of 10:00:02 is kept. A
    // blank or invalid clock gives blank as well.
    return clock.is_ok() && clock != stamp ? clock : WZDate::C_Blank;
}

void WZExternalDBMerge::dump(std::ostream& out, int indent) const
{
    std::ostringstream write;
    write << m_write;
    WZDump dump("WZExternalDBMerge", out, indent);
    dump.add_entry("m_host", m_host);
    dump.add_entry("m_write", write.str());
    std::ostringstream clock;
    clock << m_writeClock;
    dump.add_entry("m_writeClock", clock.str());
    dump.add_entry("m_digest", m_digest);
}
