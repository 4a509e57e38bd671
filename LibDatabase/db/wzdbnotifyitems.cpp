/*
 * Owns notification items through raw pointers and handles them only by installed hooks, as their
 * type is incomplete here. The hooks are called unchecked, so they must be set before an item is
 * added.
 */
#include "LibDatabase/db/wzdbnotifyitems.h"

namespace {

WZDBNotifyItems::Hooks& hooks()
{
    // Built on first use, so a static initialiser in another source file can install hooks
    // whatever the order.
    static WZDBNotifyItems::Hooks installed;
    return installed;
}

} // namespace

WZDBNotifyItems::Hooks WZDBNotifyItems::set_hooks(const Hooks& replacement)
{
    const Hooks previous = hooks();
    hooks() = replacement;
    return previous;
}

bool WZDBNotifyItems::has_hooks()
{
    const Hooks& h = hooks();
    return h.copy != nullptr && h.destroy != nullptr && h.offer != nullptr && h.dump != nullptr;
}

WZDBNotifyItems::WZDBNotifyItems(const WZDBNotifyItems& other)
{
    *this = other;
}

WZDBNotifyItems& WZDBNotifyItems::operator=(const WZDBNotifyItems& other)
{
    // Without this test, clear() would destroy the very items to be copied.
    if (&other == this)
        return *this;
    clear();
    // With the room reserved, push_back cannot fail to allocate and lose a fresh copy.
    m_items.reserve(other.m_items.size());
    for (const WZNotifyItem* item : other.m_items)
        m_items.push_back(hooks().copy(*item));
    return *this;
}

WZDBNotifyItems::~WZDBNotifyItems()
{
    clear();
}

void WZDBNotifyItems::add(WZNotifyItem* item)
{
    m_items.push_back(item);
}

void WZDBNotifyItems::offer_all(WZNotifyList& list) const
{
    for (const WZNotifyItem* item : m_items)
        hooks().offer(*item, list);
}

void WZDBNotifyItems::clear()
{
    for (WZNotifyItem* item : m_items)
        hooks().destroy(item);
    m_items.clear();
}

void WZDBNotifyItems::dump_item(int index, std::ostream& os, int indent) const
{
    // The index must lie in 0 to size() - 1; it is not checked.
    hooks().dump(*m_items[static_cast<size_t>(index)], os, indent);
}
