// The window library's side of a database object's notification items
// (LibDatabase/db/wzdbnotifyitems.h), installed when the program starts: the
// headless engine holds the items but may not include their class.
#include "LibDatabase/db/wzdbnotifyitems.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"

namespace {

WZNotifyItem* copy_item(const WZNotifyItem& item)
{
    return new WZNotifyItem(item);
}

void destroy_item(WZNotifyItem* item)
{
    delete item;
}

void offer_item(const WZNotifyItem& item, WZNotifyList& list)
{
    list.add(item);
}

void dump_item(const WZNotifyItem& item, std::ostream& os, int indent)
{
    item.dump(os, indent);
}

WZDBNotifyItems::Hooks item_hooks()
{
    WZDBNotifyItems::Hooks hooks;
    hooks.copy = &copy_item;
    hooks.destroy = &destroy_item;
    hooks.offer = &offer_item;
    hooks.dump = &dump_item;
    return hooks;
}

const bool s_notifyHooksInstalled = (WZDBNotifyItems::set_hooks(item_hooks()), true);

} // namespace
