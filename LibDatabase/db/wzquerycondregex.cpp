/*
 * Keeps a pattern as text and has the worker match it against a value on request. pattern wraps
 * the text in the form the worker takes, and evaluate sends that with a single value and reduces
 * the verdict to true or false. Nothing matched is kept in the condition, so each evaluate call is
 * a complete run of its own.
 */
#include "LibDatabase/db/wzquerycondregex.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzquery.h"
#include "LibObject/object/wzobjectcreate.h"

#include <ostream>

static WZObjectPreReg s_preRegWZQueryCondRegex("WZQueryCondRegex", &WZQueryCondRegex::create_wzobject);

WZQueryCondRegex::WZQueryCondRegex(const std::string& from, const std::string& field, const std::string& pattern,
                                   const std::string& qualifiers)
    : WZQueryCond(from, field, qualifiers)
{
    set_defaults(false);
    // Stored unchecked, so a malformed pattern is not noticed here but only when it is matched.
    m_text = pattern;
}

WZQueryCondRegex::WZQueryCondRegex(const WZQueryCondRegex& other)
    : WZQueryCond(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryCondRegex::~WZQueryCondRegex() = default;

WZQueryCondRegex& WZQueryCondRegex::operator=(const WZQueryCondRegex& other)
{
    if (this == &other)
        return *this;
    WZQueryCond::operator=(other);
    m_text = other.m_text;
    return *this;
}

bool WZQueryCondRegex::operator==(const WZQueryCondRegex& other) const
{
    // Compares the pattern texts, not what they match: "ab.*" and "AB.*" are unequal although
    // matching ignores case.
    return base_equal(other) && m_text == other.m_text;
}

void WZQueryCondRegex::set_defaults(bool all)
{
    if (all)
        WZQueryCond::set_defaults(true);
    m_text.clear();
    register_wzobject();
}

int WZQueryCondRegex::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCondRegex>(out, source, "WZQueryCondRegex");
}

void WZQueryCondRegex::register_wzobject()
{
    register_objectname("WZQueryCondRegex", &WZQueryCondRegex::create_wzobject);
}

void WZQueryCondRegex::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCondRegex", os, indent);
    d.add_entry("m_text", m_text);
    d.write_heading("Base Class");
    dump_base(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCondRegex& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCondRegex::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "text", m_text, false));
    WZ_RETURN_ON_WARN(WZQueryCond::serialise(in, out, "WZQueryCond", flags));
    return WZErrC_ok;
}

WZPatternRun::Pattern WZQueryCondRegex::pattern() const
{
    WZPatternRun::Pattern made;
    // Only the text is filled in; the other settings stay at the defaults of Pattern.
    made.text = m_text;
    return made;
}

bool WZQueryCondRegex::evaluate(const std::string& value, const WZDatabase& db) const
{
    (void)db; // only a spec condition asks the database
    // A named local, so that it lives until the function returns and covers the match below; an
    // unnamed temporary would be gone before the match starts.
    const WZPatternRun::Time time(WZQuery::get_pattern_limit());
    const WZPatternRun::Verdict verdict = WZPatternRun::match(pattern(), {value});
    // The status is tested first, so the result list is read only after a completed match. One
    // value was sent, so its answer is entry 0.
    return verdict.status == WZPatternRun::Status::E_Matched && verdict.matched[0] != 0;
}
