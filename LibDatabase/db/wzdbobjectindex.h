#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class WZDBObject;

// The database's owning object index: the list in index order and the map
// from id. Adding under an id already present replaces (and deletes) that
// object in its place. Ids are handed out densely, so the map is a table
// indexed by id for ids up to about twice the number of objects, and a hash
// map for the rare larger ones (a file may carry any id).
class WZDBObjectIndex
{
public:
    WZDBObjectIndex() = default;
    ~WZDBObjectIndex() { clear(); }
    WZDBObjectIndex(const WZDBObjectIndex&) = delete;
    WZDBObjectIndex& operator=(const WZDBObjectIndex&) = delete;

    int size() const { return static_cast<int>(m_list.size()); }
    WZDBObject* operator[](int index) const { return m_list[static_cast<std::size_t>(index)]; }
    // The object of an id; null when the id is not indexed. Inline: every
    // lookup by id of the database goes through it.
    WZDBObject* find_value(int id) const
    {
        // An id kept in the map before the table grew past it is found
        // there: the table's slot for it stays empty.
        if (id >= 0 && static_cast<std::size_t>(id) < m_table.size() && m_table[static_cast<std::size_t>(id)])
            return m_table[static_cast<std::size_t>(id)];
        auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : it->second;
    }
    // Takes ownership of the object under the id.
    void add(WZDBObject* object, int id);
    // Deletes every object.
    void clear();
    // Takes the object of an id out of the index without deleting it; null
    // when the id is not indexed.
    WZDBObject* extract_value(int id);
    // Removes and deletes the object of an id; false when not indexed.
    bool remove_value(int id);
    // Empties the index without deleting anything: the objects, in index
    // order, are the caller's.
    std::vector<WZDBObject*> release_all();

private:
    WZDBObject** find_slot(int id);
    void store(int id, WZDBObject* object);

    std::vector<WZDBObject*> m_list;
    std::vector<WZDBObject*> m_table;
    std::unordered_map<int, WZDBObject*> m_map;
};
