/*
 * Keeps owned objects in list order and finds them by id through either a growing table or a hash
 * map, an id being in just one of the two. Adding looks the id up first, then either puts the new
 * object in the old one's place or appends it and picks a home for the id. Deleting and handing
 * back objects both go by the list, which alone settles what is owned.
 */
#include "LibDatabase/db/wzdbobjectindex.h"

#include "LibDatabase/db/wzdbobject.h"

#include <algorithm>

void WZDBObjectIndex::add(WZDBObject* object, int id)
{
    // A new id that the table covers goes straight in while the map is
    // empty (only the map could hold an id under a slot the table leaves
    // empty): a load adds every object so.
    if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)] == nullptr
        && m_map.empty()) {
        m_list.push_back(object);
        m_table[static_cast<size_t>(id)] = object;
        return;
    }
    WZDBObject** slot = find_slot(id);
    if (slot == nullptr) {
        m_list.push_back(object);
        store(id, object);
        return;
    }
    if (*slot == object)
        return;
    for (WZDBObject*& entry : m_list)
        if (entry == *slot) {
            delete entry;
            entry = object;
        }
    *slot = object;
}

void WZDBObjectIndex::clear()
{
    // Lookups by id already find nothing while the objects are being deleted.
    m_map.clear();
    std::vector<WZDBObject*>().swap(m_table);
    for (WZDBObject* object : m_list)
        delete object;
    std::vector<WZDBObject*>().swap(m_list);
}

WZDBObject* WZDBObjectIndex::extract_value(int id)
{
    WZDBObject** slot = find_slot(id);
    if (slot == nullptr)
        return nullptr;
    WZDBObject* object = *slot;
    if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)] == object)
        m_table[static_cast<size_t>(id)] = nullptr;
    else
        m_map.erase(id);
    m_list.erase(std::find(m_list.begin(), m_list.end(), object));
    return object;
}

bool WZDBObjectIndex::remove_value(int id)
{
    WZDBObject* object = extract_value(id);
    delete object;
    return object != nullptr;
}

std::vector<WZDBObject*> WZDBObjectIndex::release_all()
{
    m_map.clear();
    std::vector<WZDBObject*>().swap(m_table);
    std::vector<WZDBObject*> released;
    released.swap(m_list);
    return released;
}

WZDBObject** WZDBObjectIndex::find_slot(int id)
{
    if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)])
        return &m_table[static_cast<size_t>(id)];
    if (m_map.empty())
        return nullptr;
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

void WZDBObjectIndex::store(int id, WZDBObject* object)
{
    // The new object is already in the list, so a first object gives a limit of 2 * 1 + 1024 =
    // 1026: id 1025 goes to the table, id 1026 or -1 to the map.
    const size_t limit = 2 * m_list.size() + 1024;
    if (id >= 0 && static_cast<size_t>(id) < limit) {
        if (static_cast<size_t>(id) >= m_table.size())
            m_table.resize(std::max(static_cast<size_t>(id) + 1, std::min(limit, 2 * m_table.size())), nullptr);
        m_table[static_cast<size_t>(id)] = object;
    } else {
        // emplace would keep an existing entry, so the id must be absent, as add has checked.
        m_map.emplace(id, object);
    }
}
