/*
 * Implements a text note on top of WZDBObject, which supplies identity, change stamps and most of
 * the stored record. The class name is registered at start-up and again by each construction,
 * tying it to create_wzobject.
 */
#include "LibDatabase/db/wzdbnote.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"

namespace {
const std::string C_DBNoteClassName = "WZDBNote";
// Statics of one source file are initialised in order of definition, so the name must stay above
// this line, which reads it.
WZObjectPreReg s_dbNoteRegister(C_DBNoteClassName, &WZDBNote::create_wzobject);
} // namespace

WZDBNote::WZDBNote()
{
    set_defaults(false);
}

WZDBNote::WZDBNote(const WZDBNote& other)
    : WZDBObject(other)
{
    set_defaults(false);
    *this = other;
}

WZDBNote::~WZDBNote() = default;

WZDBNote& WZDBNote::operator=(const WZDBNote& other)
{
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    m_text = other.m_text;
    m_active = other.m_active;
    m_type = other.m_type;
    return *this;
}

bool WZDBNote::operator==(const WZDBNote& other) const
{
    return WZDBObject::operator==(other) && m_text == other.m_text && m_active == other.m_active
           && m_type == other.m_type;
}

void WZDBNote::set_defaults(bool all)
{
    // The constructors pass false because the base part is already set up by then; true also
    // resets the base, its id and parent included.
    if (all)
        WZDBObject::set_defaults(true);
    m_text.clear();
    m_active = A_Inactive;
    m_type = -1;
    // During construction this virtual call reaches the note's own version, after the base
    // constructor has registered the base name.
    register_wzobject();
}

int WZDBNote::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBNote>(out, source, "WZDBNote");
}

void WZDBNote::register_wzobject()
{
    register_objectname(C_DBNoteClassName, &WZDBNote::create_wzobject);
}

std::string WZDBNote::get_summary() const
{
    return "note \"" + m_text.substr(0, m_text.find('\n')) + "\"";
}

int WZDBNote::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The text goes under the caller's prefix and the base fields under base_prefix(), which keeps
    // their keys apart.
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "t", m_text, false));
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, base_prefix(), flags));
    return WZErrC_ok;
}

void WZDBNote::set_text(const std::string& text)
{
    if (text == m_text)
        return;
    // The image must be taken while m_text still holds the old text; an equal text has returned
    // above and leaves no stamp.
    keep_before_change();
    m_text = text;
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

std::string WZDBNote::get_note_line() const
{
    // Without a line feed find gives npos and substr returns the whole text; "a\nb" gives "a".
    return m_text.substr(0, m_text.find('\n'));
}

void WZDBNote::set_type(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

void WZDBNote::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBNote", os, indent);
    d.add_entry("m_text", m_text);
    d.add_entry("m_active", std::to_string(static_cast<int>(m_active)));
    d.add_entry("m_type", std::to_string(m_type));
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBNote& note)
{
    note.dump(os, 0);
    return os;
}
