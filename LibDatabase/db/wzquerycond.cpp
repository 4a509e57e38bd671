/*
 * Provides the part that the kinds of query condition share: the object types a condition binds,
 * the field it reads and its tagged qualifiers. The constructor splits the joined texts handed
 * over by the query parser into lists, and get_objects and get_qualifiers join them again. The
 * base class tests nothing itself. Two free functions read the numbers written in a query, for the
 * parser to pass to the conditions.
 */
#include "LibDatabase/db/wzquerycond.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <ostream>

const std::string WZQueryCond::C_QualStart = "Start";
const std::string WZQueryCond::C_QualEnd = "End";
const std::string WZQueryCond::C_QualFormat = "Format";

static WZObjectPreReg s_preRegWZQueryCond("WZQueryCond", &WZQueryCond::create_wzobject);

// With from "Person+Event" the types become "person" and "event", while the field keeps its case.
// Qualifiers such as "Start=1,End=9" go one by one through add_qualifier.
WZQueryCond::WZQueryCond(const std::string& from, const std::string& field, const std::string& qualifiers)
{
    set_defaults(false);
    for (std::string type : wz_tokenise(from, '+')) {
        for (char& c : type) {
            // Lowers A to Z only, independent of the locale; other characters stay as they are.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        m_object.push_back(type);
    }
    m_field = field;
    for (const std::string& piece : wz_tokenise(qualifiers, ','))
        add_qualifier(piece);
}

WZQueryCond::WZQueryCond(const WZQueryCond& other)
    : WZObject(other)
{
    // Registers the class name and starts from empty lists before the assignment fills them.
    set_defaults(false);
    *this = other;
}

WZQueryCond::~WZQueryCond() = default;

WZQueryCond& WZQueryCond::operator=(const WZQueryCond& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_object = other.m_object;
    m_field = other.m_field;
    m_qualifier = other.m_qualifier;
    return *this;
}

bool WZQueryCond::base_equal(const WZQueryCond& other) const
{
    if (!WZObject::operator==(other) || m_object != other.m_object || m_field != other.m_field
        || m_qualifier.size() != other.m_qualifier.size())
        return false;
    for (int i = 0; i < m_qualifier.size(); ++i) {
        if (get_qualifier_no(i) != other.get_qualifier_no(i))
            return false;
    }
    return true;
}

bool WZQueryCond::operator==(const WZQueryCond& other) const
{
    return base_equal(other);
}

void WZQueryCond::set_defaults(bool all)
{
    if (all)
        WZObject::set_defaults(true);
    m_object.clear();
    m_field.clear();
    m_qualifier.clear();
    // During construction a virtual call reaches this class's version, so an object of a derived
    // kind is registered under the base name at this point.
    register_wzobject();
}

int WZQueryCond::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryCond>(out, source, "WZQueryCond");
}

void WZQueryCond::register_wzobject()
{
    register_objectname("WZQueryCond", &WZQueryCond::create_wzobject);
}

void WZQueryCond::dump_base(std::ostream& os, int indent) const
{
    WZDump d("WZQueryCond", os, indent);
    d.add_entry("m_object", get_objects());
    d.add_entry("m_field", m_field);
    d.add_entry("m_qualifier", get_qualifiers());
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

void WZQueryCond::dump(std::ostream& os, int indent) const
{
    dump_base(os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZQueryCond& condition)
{
    condition.dump(os, 0);
    return os;
}

int WZQueryCond::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The order and the names of these steps are the stored format for reading and writing alike;
    // the base part comes last.
    WZ_RETURN_ON_WARN(serialise_string_vector(in, out, prefix, "object", m_object));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "field", m_field, false));
    WZ_RETURN_ON_WARN(serialise_string_maparray(in, out, prefix, "qualifier", m_qualifier, true));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

// A plain WZQueryCond lets no value pass.
bool WZQueryCond::evaluate(const std::string&, const WZDatabase&) const
{
    return false;
}

int WZQueryCond::get_nobjects() const
{
    return static_cast<int>(m_object.size());
}

// An index out of range gives the shared empty string, so the returned reference is valid in
// either case. One into the list lasts only until the list changes.
const std::string& WZQueryCond::get_object_no(int index) const
{
    if (index < 0 || index >= get_nobjects())
        return WZObject::C_EmptyString;
    return m_object[static_cast<size_t>(index)];
}

std::string WZQueryCond::get_objects() const
{
    std::string joined;
    for (size_t i = 0; i < m_object.size(); ++i)
        joined += (i == 0 ? "" : "+") + m_object[i];
    return joined;
}

// Stores the type as given, without the lower-casing the constructor does.
int WZQueryCond::add_object(const std::string& type)
{
    m_object.push_back(type);
    return WZErrC_ok;
}

int WZQueryCond::clear_objects()
{
    m_object.clear();
    return WZErrC_ok;
}

int WZQueryCond::get_nqualifiers() const
{
    return m_qualifier.size();
}

const std::string& WZQueryCond::get_qualifier_no(int index) const
{
    if (index < 0 || index >= m_qualifier.size() || m_qualifier[index] == nullptr)
        return WZObject::C_EmptyString;
    return *m_qualifier[index];
}

// An absent tag and a tag with an empty value look the same to the caller.
const std::string& WZQueryCond::get_qualifier(const std::string& tag) const
{
    const std::string* value = m_qualifier.find_value(tag);
    return value ? *value : WZObject::C_EmptyString;
}

std::string WZQueryCond::get_qualifiers() const
{
    std::string joined;
    for (int i = 0; i < m_qualifier.size(); ++i)
        joined += (i == 0 ? "" : ",") + m_qualifier.tag(i) + "=" + get_qualifier_no(i);
    return joined;
}

// A piece without a tag is ignored and still counts as success, so an empty qualifier text simply
// adds nothing.
int WZQueryCond::add_qualifier(const std::string& pair)
{
    std::string tag;
    std::string value;
    wz_tag_value(pair, '=', tag, value);
    if (tag.empty())
        return WZErrC_ok;
    // The old value goes first so that a repeated tag ends with its last value:
    // "Format=a,Format=b" leaves b.
    if (m_qualifier.contains(tag))
        m_qualifier.remove_value(tag);
    m_qualifier.add(new std::string(value), tag);
    return WZErrC_ok;
}

int WZQueryCond::clear_qualifiers()
{
    m_qualifier.clear();
    return WZErrC_ok;
}

// Only the exact spelling "nan" is handled here. A NaN compares unequal to everything, itself
// included, so code that tests against this number has to allow for it.
double wz_query_number(const std::string& text)
{
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    return wz_decimal_to_double(text);
}

int wz_query_integer(const std::string& text)
{
    size_t pos = 0;
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    // One sign at most: a '+' is passed over, and a sign after it reads no
    // number. Saturates instead of overflowing on a long run of digits.
    if (pos < text.size() && text[pos] == '+' && ++pos < text.size() && text[pos] == '-')
        return 0;
    // " +12" skips the blank and the plus and reads "12", "+-5" has already returned 0, and "-5"
    // is passed on with its sign. The position may equal the length, for which substr gives an
    // empty view.
    int number = 0;
    wz_read_integer(std::string_view(text).substr(pos), number);
    return number;
}
