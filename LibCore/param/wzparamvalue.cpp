/*
 * Describes parameters that the usage text shows by their bare name, without dashes. The class
 * adds no fields: state, comparison and checks come from WZParamBase, and the code here supplies
 * the constructors and the usage text.
 */
#include "LibCore/param/wzparamvalue.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparamoption.h"
#include "LibCore/error/wzpasson.h"

WZParamValue::WZParamValue()
    : WZParamBase()
{
}

WZParamValue::WZParamValue(const std::string& name, const std::string& description, bool multiple, bool mandatory)
    : WZParamBase(name, description, multiple, mandatory)
{
}

WZParamValue::WZParamValue(const std::string& name, const std::string& description, std::string& target, bool mandatory)
    : WZParamBase(name, description, false, mandatory)
{
    // Only the address is stored, so the caller's string must live as long as values may be
    // assigned to it.
    m_stringTarget = &target;
}

WZParamValue::WZParamValue(const std::string& name, const std::string& description, WZPtrArray<std::string>& target,
                           bool mandatory)
    : WZParamBase(name, description, true, mandatory)
{
    // A list can take several values, so this constructor passes multiple as true to the base; the
    // one for a single string passes false.
    m_listTarget = &target;
}

WZParamValue::WZParamValue(const WZParamValue& other)
    : WZParamBase()
{
    *this = other;
}

WZParamValue::~WZParamValue() = default;

void WZParamValue::set_defaults(bool base)
{
    // With base false nothing happens, as there are no fields of its own to reset.
    if (base)
        WZParamBase::set_defaults(true);
}

WZParamValue& WZParamValue::operator=(const WZParamValue& other)
{
    WZParamBase::operator=(other);
    return *this;
}

bool WZParamValue::operator==(const WZParamValue& other) const
{
    return WZParamBase::operator==(other);
}

std::ostream& WZParamValue::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamValue", os, indent);
    d.write_heading("Base Class");
    WZParamBase::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

int WZParamValue::validate()
{
    return WZ_PASS_ON(WZParamBase::validate());
}

// Brackets mark an optional parameter and dots a repeatable one: "file" gives "[file...]" when it
// is both, and plain "file" when it is mandatory and single.
std::string WZParamValue::get_usage() const
{
    std::string text;
    if (!is_mandatory())
        text += "[";
    text += get_name();
    if (allow_multiple())
        text += "...";
    if (!is_mandatory())
        text += "]";
    return text;
}

std::string WZParamValue::get_formatted_details(const std::string& prefix, int width,
                                                const std::string& separator) const
{
    // The row shows the plain name without the brackets or dots of get_usage, padded by the same
    // function as the option rows.
    return WZParamOption::format_row(prefix, width, get_name(), separator, get_description());
}
