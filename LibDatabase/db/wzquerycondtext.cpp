/*
 * Implements a query condition that compares one value with a stored text. WZQuery::join reads the
 * value from the bound objects and hands it to evaluate, whose answer decides whether the walk
 * goes on to the next condition or back to another binding. The rest lets a condition be created
 * by class name, copied, compared, dumped and serialised.
 */
#include "LibDatabase/db/wzquerycondtext.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

static WZObjectPreReg s_preRegWZQueryCondText("WZQueryCondText", &WZQueryCondText::create_wzobject);

WZQueryCondText::WZQueryCondText(const std::string& from, const std::string& field, const std::string& text,
                                 const std::string& qualifiers)
    : WZQueryCond(from, field, qualifiers)
{
    // Must come before the assignment below, as set_defaults empties m_text; false keeps the from,
    // field and qualifiers the base constructor has just been given.
    set_defaults(false);
    m_text = text;
}

WZQueryCondText::WZQueryCondText(const WZQueryCondText& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondText::~WZQueryCondText() = default;

WZQueryCondText& WZQueryCondText::operator=(const WZQueryCondText& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_text = other.m_text;
    return *this;
}

bool WZQueryCondText::operator==(const WZQueryCondText& other) const
{
    return base_equal(other) && m_text == other.m_text;
}

void WZQueryCondText::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_text.clear();
    register_wzobject();
}

int WZQueryCondText::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondText>(out, source, "WZQueryCondText");
}

void WZQueryCondText::register_wzobject()
{
    register_objectname("WZQueryCondText", &WZQueryCondText::create_wzobject);
}

void WZQueryCondText::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondText", os, indent);
    d.add_entry("m_text", m_text);
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondText& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondText::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "text", m_text, false));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

bool WZQueryCondText::evaluate(const std::string& value, const WZDatabase& db) const
{
    (void)db; // only a spec condition asks the database
    // The text "Ab" holds for "Ab" but not for "ab" or "Ab c". An empty text holds for the empty
    // value, which is also what a missing variable reads as.
    return value == m_text;
}
