#pragma once

#include <iosfwd>
#include <vector>

class WZNotifyItem;
class WZNotifyList;

// The notification items that a database object owns, in the order they
// were added. The items and the list they are offered to belong to the
// window library, which this headless engine may not include; the part of
// the database library that may (LibDatabase/qt/wzdbnotifyhooksqt.cpp)
// installs, from a static initialiser, how an item is copied, deleted,
// offered to a list and dumped. The library is linked whole-archive, so the
// hooks are in place before any object exists.
class WZDBNotifyItems
{
public:
    struct Hooks
    {
        WZNotifyItem* (*copy)(const WZNotifyItem& item) = nullptr;
        void (*destroy)(WZNotifyItem* item) = nullptr;
        // Hands the list a reference; the list makes its own copy.
        void (*offer)(const WZNotifyItem& item, WZNotifyList& list) = nullptr;
        void (*dump)(const WZNotifyItem& item, std::ostream& os, int indent) = nullptr;
    };
    // Installs the hooks and returns those they replace, so that a test can
    // put them back.
    static Hooks set_hooks(const Hooks& hooks);
    // True when every hook is installed: only then can items be held.
    static bool has_hooks();

    WZDBNotifyItems() = default;
    // Deep copies: each item is copied through the hook.
    WZDBNotifyItems(const WZDBNotifyItems& other);
    WZDBNotifyItems& operator=(const WZDBNotifyItems& other);
    ~WZDBNotifyItems();

    // Takes ownership of a non-null item (the caller checks: the object
    // raises its own error for a null one, and for missing hooks).
    void add(WZNotifyItem* item);
    // Offers every item, in order, to the list.
    void offer_all(WZNotifyList& list) const;
    // Deletes every item.
    void clear();
    int size() const { return static_cast<int>(m_items.size()); }
    void dump_item(int index, std::ostream& os, int indent) const;

private:
    std::vector<WZNotifyItem*> m_items;
};
