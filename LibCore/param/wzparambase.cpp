/*
 * Keeps a parameter's texts and flags behind a private Impl and carries values from the parsers to
 * the program. Values come in through set_value(), set_tag_value() or set_environment_variable();
 * they go out through assign_values(), which fills the bound program variables, or write_values(),
 * which prints name=value lines. New value text stamps the object from one counter shared by the
 * whole process, so a caller can keep a number from get_update_count() and later ask
 * modified_since(). clear_values() and the flag setters leave that stamp alone.
 */
#include "LibCore/param/wzparambase.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzextract.h"

#include <cstdlib>
#include <sstream>

const std::string WZParamBase::C_System = "System";
const std::string WZParamBase::C_EmptyString;
const char WZParamBase::C_TagValueSeparator = '=';
const int WZParamBase::C_NameSpacing = 25;

long WZParamBase::m_updateCounter = 0;

struct WZParamBase::Impl
{
    std::string m_name;
    std::string m_description;
    std::string m_latestSource;
    bool m_multipleValues = false;
    bool m_mandatory = false;
    bool m_hidden = false;
    // The list is built as a managed one, so it owns the strings that are pushed with new below.
    WZPtrArray<std::string> m_value{true};
};

// The value may itself contain the separator: "k=a=b" has its first "=" at 1, so reading starts at
// 2 and gives tag "k" and value "a=b". Both outputs are cleared first, so neither may be the same
// string as the text.
void split_tag_value(const std::string& text, std::string& tag, std::string& value)
{
    tag.clear();
    value.clear();
    const std::string::size_type sep = text.find(WZParamBase::C_TagValueSeparator);
    if (sep == std::string::npos) {
        value = text;
        return;
    }
    tag = text.substr(0, sep);
    wz_read_to(text, value, '\n', static_cast<int>(sep) + 1);
}

// The other constructors delegate here, because set_defaults() writes through impl and needs it
// allocated.
WZParamBase::WZParamBase()
    : m_stringTarget(nullptr)
    , m_listTarget(nullptr)
    , m_flagTarget(nullptr)
    , impl(new Impl)
    , m_updateStamp(0)
{
    set_defaults(false);
}

WZParamBase::WZParamBase(const std::string& name, const std::string& description, bool multiple, bool mandatory)
    : WZParamBase()
{
    impl->m_name = name;
    impl->m_description = description;
    impl->m_multipleValues = multiple;
    impl->m_mandatory = mandatory;
}

WZParamBase::WZParamBase(const WZParamBase& other)
    : WZParamBase()
{
    *this = other;
}

// Defined here rather than in the header because unique_ptr needs the complete Impl to delete it.
WZParamBase::~WZParamBase() = default;

// Also unbinds the program variables, so a binding has to be made after this call. The argument is
// ignored.
void WZParamBase::set_defaults(bool)
{
    impl->m_name.clear();
    impl->m_description.clear();
    impl->m_latestSource.clear();
    impl->m_multipleValues = false;
    impl->m_mandatory = false;
    impl->m_hidden = false;
    impl->m_value.clear();
    m_stringTarget = nullptr;
    m_listTarget = nullptr;
    m_flagTarget = nullptr;
    mark_update();
}

// The stamp is renewed, not copied, even on self-assignment: the target counts as modified against
// any number taken earlier.
WZParamBase& WZParamBase::operator=(const WZParamBase& other)
{
    if (this != &other) {
        m_stringTarget = other.m_stringTarget;
        m_listTarget = other.m_listTarget;
        m_flagTarget = other.m_flagTarget;
        impl->m_name = other.impl->m_name;
        impl->m_description = other.impl->m_description;
        impl->m_latestSource = other.impl->m_latestSource;
        impl->m_multipleValues = other.impl->m_multipleValues;
        impl->m_mandatory = other.impl->m_mandatory;
        impl->m_hidden = other.impl->m_hidden;
        impl->m_value = other.impl->m_value;
    }
    mark_update();
    return *this;
}

// Bound variables and the update stamp take no part, so two parameters with equal content but
// different targets compare equal.
bool WZParamBase::operator==(const WZParamBase& other) const
{
    return impl->m_name == other.impl->m_name && impl->m_description == other.impl->m_description
           && impl->m_latestSource == other.impl->m_latestSource
           && impl->m_multipleValues == other.impl->m_multipleValues && impl->m_mandatory == other.impl->m_mandatory
           && impl->m_hidden == other.impl->m_hidden && impl->m_value == other.impl->m_value;
}

std::ostream& WZParamBase::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamBase", os, indent);
    d.add_entry("impl->m_name", impl->m_name);
    d.add_entry("impl->m_description", impl->m_description);
    d.add_entry("impl->m_latestSource", impl->m_latestSource);
    d.add_entry("impl->m_multipleValues", impl->m_multipleValues ? "1" : "0");
    d.add_entry("impl->m_mandatory", impl->m_mandatory ? "1" : "0");
    d.add_entry("impl->m_hidden", impl->m_hidden ? "1" : "0");
    for (int i = 0; i < impl->m_value.size(); ++i)
        d.add_entry("impl->m_value", displayable_value(*impl->m_value[i]), i);
    d.write();
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZParamBase& param)
{
    return param.dump(os, 0);
}

int WZParamBase::validate()
{
    return WZErrC_ok;
}

const std::string& WZParamBase::get_name() const
{
    return impl->m_name;
}
const std::string& WZParamBase::get_description() const
{
    return impl->m_description;
}
const std::string& WZParamBase::get_latest_source() const
{
    return impl->m_latestSource;
}
int WZParamBase::get_nvalues() const
{
    return impl->m_value.size();
}
bool WZParamBase::allow_multiple() const
{
    return impl->m_multipleValues;
}
bool WZParamBase::is_mandatory() const
{
    return impl->m_mandatory;
}
bool WZParamBase::get_hidden() const
{
    return impl->m_hidden;
}
void WZParamBase::set_hidden(bool hidden)
{
    impl->m_hidden = hidden;
}

void WZParamBase::set_name(const std::string& name)
{
    impl->m_name = name;
}
void WZParamBase::set_description(const std::string& description)
{
    impl->m_description = description;
}
void WZParamBase::set_multiple(bool multiple)
{
    impl->m_multipleValues = multiple;
}
void WZParamBase::set_mandatory(bool mandatory)
{
    impl->m_mandatory = mandatory;
}

// An index out of range yields the shared empty string, so a missing value looks like an empty
// one; get_nvalues() tells them apart. The reference points into the list and should not be kept
// across a change of values.
const std::string& WZParamBase::get_value(int index) const
{
    if (index < 0 || index >= impl->m_value.size())
        return C_EmptyString;
    return *impl->m_value[index];
}

// Appends only when several values are allowed and the source is the same as last time; otherwise
// the new value replaces the old ones. With several allowed, "a" and "b" from one source give two
// values, and "c" from another source then leaves just "c".
void WZParamBase::set_value(const std::string& value, const std::string& source)
{
    // Taken as a copy because clear() below destroys the original string.
    const std::string first = impl->m_value.size() > 0 ? *impl->m_value[0] : std::string();
    if (!(impl->m_multipleValues && source == impl->m_latestSource))
        impl->m_value.clear();
    impl->m_latestSource = source;
    impl->m_value.push_back(new std::string(value));
    // Setting a single value again to the text it already had is not an update, so the stamp
    // stays.
    if (impl->m_value.size() > 1 || *impl->m_value[0] != first)
        mark_update();
}

void WZParamBase::clear_values()
{
    impl->m_value.clear();
    impl->m_latestSource.clear();
}

// Changes matching entries in place, which keeps their order, and appends when none matches: on
// "a=1", "b=2", tag "a" with "3" gives "a=3", "b=2", and tag "c" with "4" adds "c=4". The latest
// source is not touched, so a later set_value() from a different source discards these entries.
int WZParamBase::set_tag_value(const std::string& tag, const std::string& value)
{
    if (!impl->m_multipleValues) {
        return wzerror(WZParam::WZErrC_ParamInvalid, wzlocation(__FILE__, __LINE__),
                       "Attempting to set tag %s, value %s on single value param %s.", tag.c_str(),
                       (is_secret_tag(tag) ? std::string("(hidden)") : value).c_str(), impl->m_name.c_str());
    }
    const std::string entry = tag + C_TagValueSeparator + value;
    bool matched = false;
    std::string entryTag;
    std::string entryValue;
    for (int i = 0; i < impl->m_value.size(); ++i) {
        std::string& current = *impl->m_value[i];
        split_tag_value(current, entryTag, entryValue);
        if (entryTag != tag)
            continue;
        matched = true;
        if (current != entry) {
            current = entry;
            mark_update();
        }
    }
    if (!matched) {
        impl->m_value.push_back(new std::string(entry));
        mark_update();
    }
    return WZErrC_ok;
}

// The first matching entry wins. An absent tag and a tag with an empty value both return an empty
// string.
std::string WZParamBase::get_tag_value(const std::string& tag) const
{
    std::string entryTag;
    std::string entryValue;
    for (int i = 0; i < impl->m_value.size(); ++i) {
        const std::string& current = *impl->m_value[i];
        split_tag_value(current, entryTag, entryValue);
        if (entryTag != tag)
            continue;
        // An empty tag stands for an entry without any "=".
        if (tag.empty() && current.find(C_TagValueSeparator) != std::string::npos)
            continue;
        return entryValue;
    }
    return std::string();
}

// Without values the bound variables are left untouched, so defaults the program put there
// survive.
void WZParamBase::assign_values() const
{
    if (impl->m_value.size() == 0)
        return;
    if (m_stringTarget)
        *m_stringTarget = *impl->m_value[0];
    if (m_listTarget) {
        m_listTarget->clear();
        for (int i = 0; i < impl->m_value.size(); ++i) {
            // A managed list deletes its strings, so it gets copies. An unmanaged one borrows
            // pointers to this parameter's strings, valid only as long as those values exist.
            if (m_listTarget->is_managed())
                m_listTarget->push_back(new std::string(*impl->m_value[i]));
            else
                m_listTarget->push_back(impl->m_value[i]);
        }
    }
    // Presence alone raises the flag; even the value "0" sets it to true. It is not lowered here.
    if (m_flagTarget)
        *m_flagTarget = true;
}

// An unset variable changes nothing, while one set to empty text adds an empty value. The source
// recorded here differs from that of other callers, so their next set_value() replaces the
// environment's value.
void WZParamBase::set_environment_variable(const std::string& variable)
{
    const char* text = std::getenv(variable.c_str());
    if (!text)
        return;
    impl->m_value.push_back(new std::string(text));
    impl->m_latestSource = "Environment";
    mark_update();
}

// Writes the full text, secret tags included, whereas dump() masks them.
int WZParamBase::write_values(std::ostream& os) const
{
    for (int i = 0; i < impl->m_value.size(); ++i)
        os << impl->m_name << C_TagValueSeparator << *impl->m_value[i] << '\n' << std::flush;
    return WZErrC_ok;
}

// Reading the counter also advances it, so the number returned is higher than any stamp given
// before. If a parameter was stamped 7, the caller gets 8 and modified_since(8) is false until a
// change stamps it 9.
long WZParamBase::get_update_count()
{
    return ++m_updateCounter;
}

void WZParamBase::mark_update()
{
    m_updateStamp = get_update_count();
}

bool WZParamBase::modified_since(long stamp) const
{
    return m_updateStamp > stamp;
}

// Both dump() and the error text of set_tag_value() rely on this exact, case-sensitive match; a
// new secret key must be added here to be masked.
bool WZParamBase::is_secret_tag(const std::string& tag)
{
    return tag == "GoogleAuthToken" || tag == "GoogleRefreshToken";
}

std::string WZParamBase::displayable_value(const std::string& value)
{
    const std::string::size_type sep = value.find(C_TagValueSeparator);
    if (sep == std::string::npos || !is_secret_tag(value.substr(0, sep)))
        return value;
    return value.substr(0, sep + 1) + "(hidden)";
}
