/*
 * Keeps one practice session as a stored database object: a list of run ids, a start and a closed
 * flag. The setters for the start and the flag record the old state and mark the object changed,
 * while the list methods alter the ids silently and leave the marking to their caller. Ids are
 * plain numbers here, so remap_ids must be applied to them whenever objects are renumbered.
 */
#include "app/maths/session.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <ostream>
#include <sstream>

namespace {
const std::string C_SessionClassName = "Session";
// Registers the class during static initialisation, before any Session exists. It must stay below
// the name it uses, since statics in one source file are initialised from top to bottom.
WZObjectPreReg s_sessionRegister(C_SessionClassName, Session::create_wzobject);
} // namespace

// A load makes one session per record: the members start as set_defaults
// leaves them, and only the class is registered.
Session::Session()
    : WZDBObject(DerivedRegisters())
    , m_start(WZDate::E_Blank)
    , m_complete(false)
{
    register_wzobject();
}

Session::Session(const Session& other)
    : WZDBObject(other)
{
    set_defaults(false);
    *this = other;
}

Session::~Session() = default;

void Session::set_defaults(bool base)
{
    if (base)
        WZDBObject::set_defaults(true);
    m_go.clear();
    m_start.set_blank();
    m_complete = false;
    register_wzobject();
}

Session& Session::operator=(const Session& other)
{
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    m_go = other.m_go;
    m_start = other.m_start;
    m_complete = other.m_complete;
    return *this;
}

bool Session::operator==(const Session& other) const
{
    return WZDBObject::operator==(other) && m_go == other.m_go && m_start == other.m_start
           && m_complete == other.m_complete;
}

int Session::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<Session>(out, source, C_SessionClassName.c_str());
}

void Session::register_wzobject()
{
    register_objectname(C_SessionClassName, create_wzobject);
}

void Session::remap_ids(const std::function<int(int)>& newId)
{
    WZDBObject::remap_ids(newId);
    // Each entry is translated in place, so the order of the runs and any repeated id survive the
    // renumbering.
    for (int& id : m_go)
        id = newId(id);
}

int Session::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The same calls serve reading and writing, so the keys "go", "start" and "complete" are part
    // of the stored format. The first warning ends the method, with the later values not handled.
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "go", WZSrlValueVector<int>(m_go)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "start", WZSrlValue<WZDate>(m_start)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "complete", WZSrlValue<bool>(m_complete)));
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, base_prefix(), flags));
    return WZErrC_ok;
}

int Session::get_go_no(int index) const
{
    if (index < 0 || index >= get_ngos())
        return -1;
    return m_go[static_cast<size_t>(index)];
}

int Session::add_go(int goId)
{
    m_go.push_back(goId);
    return WZErrC_ok;
}

void Session::remove_go(int goId)
{
    // Runs from the back, so that an erase moves only entries already checked. Removing 7 from 4,
    // 7, 7 erases index 2, then index 1, keeps index 0 and leaves 4; an id not in the list changes
    // nothing.
    for (size_t i = m_go.size(); i-- > 0;)
        if (m_go[i] == goId)
            m_go.erase(m_go.begin() + static_cast<long>(i));
}

int Session::clear_gos()
{
    m_go.clear();
    return WZErrC_ok;
}

void Session::set_start(const WZDate& start)
{
    // An equal start returns before anything is recorded, so setting the same value again does not
    // make the session count as changed.
    if (!(start != m_start))
        return;
    // Must come before the assignment: afterwards the old start would be gone and could not be
    // kept.
    keep_before_change();
    m_start = start;
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

void Session::set_complete(bool complete)
{
    // Closing a closed session, or opening an open one, is no change and leaves no trace.
    if (complete == m_complete)
        return;
    keep_before_change();
    m_complete = complete;
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

void Session::dump(std::ostream& out, int indent) const
{
    WZDump d("Session", out, indent);
    for (size_t i = 0; i < m_go.size(); ++i)
        d.add_entry("m_go", wz_int_to_string(m_go[i]), static_cast<int>(i));
    std::ostringstream start;
    start << m_start;
    d.add_entry("m_start", start.str());
    d.add_entry("m_complete", wz_bool_to_string(m_complete));
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const Session& session)
{
    session.dump(out, 0);
    return out;
}
