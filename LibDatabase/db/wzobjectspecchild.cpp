#include "LibDatabase/db/wzobjectspecchild.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

static WZObjectPreReg s_preRegWZObjectSpecChild("WZObjectSpecChild", &WZObjectSpecChild::create_wzobject);

WZObjectSpecChild::WZObjectSpecChild(const std::string& specName, const std::string& defaultSpec,
                                     const std::string& memberTag, bool mandatory, bool array, bool addCreate,
                                     int lineNo)
{
    set_defaults(false);
    m_specName = specName;
    m_defaultSpecName = defaultSpec;
    m_memberTag = memberTag;
    m_mandatory = mandatory;
    m_array = array;
    m_addCreate = addCreate;
    m_lineNo = lineNo;
}

WZObjectSpecChild::WZObjectSpecChild(const WZObjectSpecChild& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZObjectSpecChild::~WZObjectSpecChild() = default;

WZObjectSpecChild& WZObjectSpecChild::operator=(const WZObjectSpecChild& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_specId = other.m_specId;
    m_specName = other.m_specName;
    m_defaultSpecId = other.m_defaultSpecId;
    m_defaultSpecName = other.m_defaultSpecName;
    m_memberTag = other.m_memberTag;
    m_mandatory = other.m_mandatory;
    m_array = other.m_array;
    m_addCreate = other.m_addCreate;
    m_lineNo = other.m_lineNo;
    return *this;
}

bool WZObjectSpecChild::operator==(const WZObjectSpecChild& other) const
{
    return m_specId == other.m_specId && m_specName == other.m_specName && m_defaultSpecId == other.m_defaultSpecId
           && m_defaultSpecName == other.m_defaultSpecName && m_memberTag == other.m_memberTag
           && m_mandatory == other.m_mandatory && m_array == other.m_array && m_addCreate == other.m_addCreate
           && m_lineNo == other.m_lineNo;
}

void WZObjectSpecChild::set_defaults(bool all)
{
    if (all)
        WZObject::set_defaults(true);
    m_specId = -1;
    m_specName.clear();
    m_defaultSpecId = -1;
    m_defaultSpecName.clear();
    m_memberTag.clear();
    m_mandatory = m_array = m_addCreate = false;
    m_lineNo = -1;
    register_wzobject();
}

int WZObjectSpecChild::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZObjectSpecChild>(out, source, "WZObjectSpecChild");
}

void WZObjectSpecChild::register_wzobject()
{
    register_objectname("WZObjectSpecChild", &WZObjectSpecChild::create_wzobject);
}

void WZObjectSpecChild::dump(std::ostream& os, int indent) const
{
    WZDump d("WZObjectSpecChild", os, indent);
    d.add_entry("m_specId", std::to_string(m_specId));
    d.add_entry("m_specName", m_specName);
    d.add_entry("m_defaultSpecId", std::to_string(m_defaultSpecId));
    d.add_entry("m_defaultSpecName", m_defaultSpecName);
    d.add_entry("m_memberTag", m_memberTag);
    d.add_entry("m_mandatory", m_mandatory ? "1" : "0");
    d.add_entry("m_array", m_array ? "1" : "0");
    d.add_entry("m_addCreate", m_addCreate ? "1" : "0");
    d.add_entry("m_lineNo", std::to_string(m_lineNo));
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZObjectSpecChild& child)
{
    child.dump(os, 0);
    return os;
}

int WZObjectSpecChild::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "N", m_specName, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "E", m_defaultSpecName, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "M", m_memberTag, false));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "D", WZSrlValue<bool>(m_mandatory)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "A", WZSrlValue<bool>(m_array)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "C", WZSrlValue<bool>(m_addCreate)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}
