/*
 * Holds a container's tag and supplies do-nothing defaults for the member operations: adding and
 * clearing report success, the lookups find nothing. WZDBContainer overrides them to work on real
 * members.
 */
#include "LibDatabase/db/wzdbcontainerbase.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

WZDBContainerBase::WZDBContainerBase(const std::string& tag)
{
    set_defaults(true);
    // Must follow set_defaults, which clears the tag.
    m_tag = tag;
}

WZDBContainerBase::WZDBContainerBase(const WZDBContainerBase& other)
    : m_tag(other.m_tag)
{
}

WZDBContainerBase::~WZDBContainerBase() = default;

// Takes over the tag alone; a WZDBContainer assigned through this keeps the members it had.
WZDBContainerBase& WZDBContainerBase::operator=(const WZDBContainerBase& other)
{
    m_tag = other.m_tag;
    return *this;
}

// Compares tags only; WZDBContainer calls this first, then compares its members.
bool WZDBContainerBase::operator==(const WZDBContainerBase& other) const
{
    return m_tag == other.m_tag;
}

void WZDBContainerBase::set_defaults(bool)
{
    m_tag.clear();
}

void WZDBContainerBase::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBContainerBase", os, indent);
    d.add_entry("m_tag", m_tag);
}

int WZDBContainerBase::add_object(WZDBObject*)
{
    return WZErrC_ok;
}
int WZDBContainerBase::clear()
{
    return WZErrC_ok;
}
WZDBObject* WZDBContainerBase::find_member_tag(const std::string&) const
{
    return nullptr;
}
void WZDBContainerBase::find_all_member_tag(const std::string&, WZPtrArray<WZDBObject>&) const
{
}
int WZDBContainerBase::get_num_member_tag(const std::string&) const
{
    return 0;
}

std::ostream& operator<<(std::ostream& os, const WZDBContainerBase& container)
{
    container.dump(os, 0);
    return os;
}
