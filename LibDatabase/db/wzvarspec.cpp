/*
 * Keeps the definition of a variable in a separately allocated Body that several specs can share.
 * Constructing or copying gives a spec a body of its own; link lets go of that body and joins
 * another's, and the last holder deletes it. Setters, set_defaults, assignment and reading through
 * serialise write into the body, so a change made through one linked spec shows in all of them.
 * The reference count is a plain int, so linked specs used from several threads need a lock
 * outside this class.
 */
#include "LibDatabase/db/wzvarspec.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <cctype>

static WZObjectPreReg s_preRegWZVarSpec("WZVarSpec", &WZVarSpec::create_wzobject);

struct WZVarSpec::Body
{
    std::string m_tag;
    std::string m_spec;
    bool m_isDerived = false;
    bool m_isPrompt = false;
    bool m_isAuto = false;
    bool m_isSysValue = false;
    bool m_isPrivate = false;
    int m_referenceCount = 1;
    E_Constraint m_constraint = E_None;
    std::string m_constraintParam;
    // Not part of the definition: neither compared, copied nor stored.
    bool m_reported = false;
};

WZVarSpec::WZVarSpec(const std::string& tag, const std::string& spec, bool isderived, bool isprompt, bool issysvalue,
                     bool isauto, bool isprivate, E_Constraint constraint, const std::string& constraintparam)
    : impl(new Body)
{
    set_defaults(false);
    set_tag(tag);
    set_spec(spec);
    set_isderived(isderived);
    // Called after set_isderived, so prompt wins when both are passed as true.
    set_isprompt(isprompt);
    set_issysvalue(issysvalue);
    set_isauto(isauto);
    set_private(isprivate);
    set_constraint(constraint);
    set_constraintparam(constraintparam);
}

// The copy is not linked: it gets its own body with a count of 1 and m_reported false, whatever
// the source shares.
WZVarSpec::WZVarSpec(const WZVarSpec& other)
    : WZObject(other)
    , impl(new Body)
{
    set_defaults(false);
    *this = other;
}

WZVarSpec::~WZVarSpec()
{
    if (--impl->m_referenceCount <= 0)
        delete impl;
}

WZVarSpec& WZVarSpec::operator=(const WZVarSpec& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    // The count says how many specs hold this body, not what they define. If a body held by three
    // took over a count of 1, the first destructor would delete it under the other two.
    const int count = impl->m_referenceCount;
    const bool reported = impl->m_reported;
    if (impl != other.impl)
        *impl = *other.impl;
    impl->m_referenceCount = count;
    impl->m_reported = reported;
    return *this;
}

// Compares the definitions only, so specs with separate bodies can be equal; the count, m_reported
// and the WZObject base are left out.
bool WZVarSpec::operator==(const WZVarSpec& other) const
{
    const Body& a = *impl;
    const Body& b = *other.impl;
    return a.m_tag == b.m_tag && a.m_spec == b.m_spec && a.m_isDerived == b.m_isDerived && a.m_isPrompt == b.m_isPrompt
           && a.m_isAuto == b.m_isAuto && a.m_isSysValue == b.m_isSysValue && a.m_isPrivate == b.m_isPrivate
           && a.m_constraint == b.m_constraint && a.m_constraintParam == b.m_constraintParam;
}

void WZVarSpec::set_defaults(bool all)
{
    if (all)
        WZObject::set_defaults(true);
    impl->m_tag.clear();
    impl->m_spec.clear();
    impl->m_isDerived = impl->m_isPrompt = impl->m_isAuto = impl->m_isSysValue = impl->m_isPrivate = false;
    impl->m_constraint = E_None;
    impl->m_constraintParam.clear();
    register_wzobject();
}

int WZVarSpec::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZVarSpec>(out, source, "WZVarSpec");
}

void WZVarSpec::register_wzobject()
{
    register_objectname("WZVarSpec", &WZVarSpec::create_wzobject);
}

void WZVarSpec::dump(std::ostream& os, int indent) const
{
    WZDump d("WZVarSpec", os, indent);
    d.add_entry("impl->m_tag", impl->m_tag);
    d.add_entry("impl->m_spec", impl->m_spec);
    d.add_entry("impl->m_isDerived", impl->m_isDerived ? "1" : "0");
    d.add_entry("impl->m_isPrompt", impl->m_isPrompt ? "1" : "0");
    d.add_entry("impl->m_isSysValue", impl->m_isSysValue ? "1" : "0");
    d.add_entry("impl->m_referenceCount", std::to_string(impl->m_referenceCount));
    d.add_entry("impl->m_constraint", std::to_string(static_cast<int>(impl->m_constraint)));
    d.add_entry("impl->m_constraintParam", impl->m_constraintParam);
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZVarSpec& spec)
{
    spec.dump(os, 0);
    return os;
}

int WZVarSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "t", impl->m_tag, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "s", impl->m_spec, false));
    // Both arrays must keep the same order, as tags[i] names the flag at i. Reading sets the flags
    // without the setters, so their rule that derived and prompt exclude each other is not applied
    // here.
    bool* flagsInOrder[] = {&impl->m_isDerived, &impl->m_isPrompt, &impl->m_isAuto, &impl->m_isSysValue,
                            &impl->m_isPrivate};
    const char* tags[] = {"d", "p", "a", "y", "i"};
    for (int i = 0; i < 5; ++i)
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, tags[i], WZSrlValue<bool>(*flagsInOrder[i])));
    // The constraint is stored as its number and taken over whatever the
    // read of it ended in, as a partly read value would be.
    int constraint = impl->m_constraint;
    const int read = WZ_PASS_ON(serialise_value(in, out, prefix, "c", WZSrlValue<int>(constraint)));
    // Without an input the body stays as it was. Renumbering E_Constraint would change the meaning
    // of stored specs.
    if (in)
        impl->m_constraint = static_cast<E_Constraint>(constraint);
    if (iswzwarn(read))
        return read;
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "r", impl->m_constraintParam, false));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "O", flags));
    return WZErrC_ok;
}

const std::string& WZVarSpec::get_tag() const
{
    return impl->m_tag;
}
void WZVarSpec::set_tag(const std::string& tag)
{
    impl->m_tag = tag;
}
const std::string& WZVarSpec::get_spec() const
{
    return impl->m_spec;
}
void WZVarSpec::set_spec(const std::string& spec)
{
    impl->m_spec = spec;
}

// Appending "b" to "a" puts a line break between them, while the first text gets no empty line
// before it.
void WZVarSpec::append_spec(const std::string& spec)
{
    if (!impl->m_spec.empty())
        impl->m_spec += '\n';
    impl->m_spec += spec;
}

bool WZVarSpec::isderived() const
{
    return impl->m_isDerived;
}

// Derived and prompt exclude each other, the later call winning. Passing false clears just this
// flag, so both can be off.
void WZVarSpec::set_isderived(bool derived)
{
    impl->m_isDerived = derived;
    if (derived)
        impl->m_isPrompt = false;
}

bool WZVarSpec::isprompt() const
{
    return impl->m_isPrompt;
}

void WZVarSpec::set_isprompt(bool prompt)
{
    impl->m_isPrompt = prompt;
    if (prompt)
        impl->m_isDerived = false;
}

bool WZVarSpec::get_isauto() const
{
    return impl->m_isAuto;
}
void WZVarSpec::set_isauto(bool isauto)
{
    impl->m_isAuto = isauto;
}
bool WZVarSpec::issysvalue() const
{
    return impl->m_isSysValue;
}
void WZVarSpec::set_issysvalue(bool sysvalue)
{
    impl->m_isSysValue = sysvalue;
}
bool WZVarSpec::get_private() const
{
    return impl->m_isPrivate;
}
void WZVarSpec::set_private(bool isprivate)
{
    impl->m_isPrivate = isprivate;
}
WZVarSpec::E_Constraint WZVarSpec::get_constraint() const
{
    return impl->m_constraint;
}
void WZVarSpec::set_constraint(E_Constraint constraint)
{
    impl->m_constraint = constraint;
}
const std::string& WZVarSpec::get_constraintparam() const
{
    return impl->m_constraintParam;
}
void WZVarSpec::set_constraintparam(const std::string& param)
{
    impl->m_constraintParam = param;
}

// Letter case is ignored, so "Int" gives E_Int. A word not in the table, the empty one included,
// gives E_Invalid, which differs from the E_None of "none".
WZVarSpec::E_Constraint WZVarSpec::str_to_constraint(const std::string& word)
{
    static const struct
    {
        const char* word;
        E_Constraint code;
    } table[] = {
        {"none", E_None},           {"bool", E_Bool},         {"int", E_Int}, {"float", E_Float}, {"date", E_Date},
        {"duration", E_Duration},   {"location", E_Location}, {"url", E_Url}, {"path", E_Path},   {"choice", E_Choice},
        {"reference", E_Reference},
    };
    std::string lower;
    for (char ch : word)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& row : table)
        if (lower == row.word)
            return row.code;
    return E_Invalid;
}

// Splits at the first colon: "a:b:c" gives "a" and "b:c". Without a colon both outputs keep their
// contents. name must not be the same string as tag, which is read again after name is set.
bool WZVarSpec::split_assoc(const std::string& tag, std::string& name, std::string& assoc)
{
    const std::size_t colon = tag.find(':');
    if (colon == std::string::npos)
        return false;
    name = tag.substr(0, colon);
    assoc = tag.substr(colon + 1);
    return true;
}

// True when the tag is name, a colon and any rest, with no colon inside name: "size:x" matches
// "size", "sizes:x" does not, and "a:b:c" does not match "a:b". The length test comes first to
// keep the index in range.
bool WZVarSpec::match_assoc(const std::string& name) const
{
    const std::string& tag = impl->m_tag;
    return tag.size() > name.size() && tag.compare(0, name.size(), name) == 0 && tag[name.size()] == ':'
           && tag.find(':') == name.size();
}

void WZVarSpec::link(const WZVarSpec& other)
{
    // Linking a spec to itself with a count of 1 would otherwise delete the body and then use it.
    if (impl == other.impl)
        return;
    if (--impl->m_referenceCount <= 0)
        delete impl;
    impl = other.impl;
    ++impl->m_referenceCount;
}

// False only for a system value that is neither prompt nor derived and has an empty spec text.
bool WZVarSpec::defined_in_spec() const
{
    return !impl->m_isSysValue || impl->m_isPrompt || impl->m_isDerived || !impl->m_spec.empty();
}

// True once per body: linked specs share the flag, so the first of them to ask gets true and the
// others false.
bool WZVarSpec::first_report()
{
    const bool first = !impl->m_reported;
    impl->m_reported = true;
    return first;
}
