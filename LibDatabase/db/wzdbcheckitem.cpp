/*
 * Builds, compares and prints one checker finding. The item reads the object's id at construction
 * and keeps no pointer to the object, so it can outlive it. The stream operator goes through the
 * virtual dump, so a derived item prints itself.
 */
#include "LibDatabase/db/wzdbcheckitem.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzdbobject.h"

#include <ostream>

WZDBCheckItem::WZDBCheckItem()
{
    set_defaults(false);
}

WZDBCheckItem::WZDBCheckItem(const WZDBObject& object, int errorCode, const std::string& shortMessage,
                             const std::string& message)
    : m_id(object.get_id())
    , m_errorCode(errorCode)
    , m_shortMessage(shortMessage)
    , m_message(message)
{
}

WZDBCheckItem::~WZDBCheckItem() = default;

bool WZDBCheckItem::operator==(const WZDBCheckItem& other) const
{
    return m_id == other.m_id && m_errorCode == other.m_errorCode && m_shortMessage == other.m_shortMessage
           && m_message == other.m_message;
}

// The flag is ignored. Both numbers become -1 and both texts empty, the state of a
// default-constructed item.
void WZDBCheckItem::set_defaults(bool)
{
    m_id = -1;
    m_errorCode = -1;
    m_shortMessage.clear();
    m_message.clear();
}

void WZDBCheckItem::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBCheckItem", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.add_entry("m_errorCode", std::to_string(m_errorCode));
    d.add_entry("m_shortMessage", m_shortMessage);
    d.add_entry("m_message", m_message);
}

std::ostream& operator<<(std::ostream& os, const WZDBCheckItem& item)
{
    item.dump(os, 0);
    return os;
}
