#pragma once

#include "LibObject/object/wzid.h"

#include <cstddef>
#include <iosfwd>
#include <unordered_map>
#include <vector>

// Ordered list of identifiers with set-like adding: an identifier that an
// element already matches (WZId::compare, wildcards on either side) is not added.
//
// Matching needs equal id numbers, so the elements are also kept grouped by
// id number: adding, finding and removing look at one group instead of the
// whole list. Writing through a non-const iterator sets the groups aside
// until the next change rebuilds them; lookups meanwhile walk the list.
// Const operations never change the object.
//
// An element removed at the front (pop, or a remove that finds it nearer the
// front than the back) only moves the list's start on, so emptying a list
// from either end, one element at a time, takes time in proportion to its
// length.
class WZIdList
{
public:
    typedef std::vector<WZId>::iterator iterator;
    typedef std::vector<WZId>::const_iterator const_iterator;
    typedef std::vector<WZId>::reverse_iterator reverse_iterator;
    typedef std::vector<WZId>::const_reverse_iterator const_reverse_iterator;

    WZIdList();
    WZIdList(const WZIdList& other);
    virtual ~WZIdList();
    WZIdList& operator=(const WZIdList& other);
    void set_defaults(bool base = true);

    bool operator==(const WZIdList& other) const;
    bool operator!=(const WZIdList& other) const;

    void clear();
    int size() const;
    void add(const WZId& id);
    void add(int id, int seq, int group);
    void insert(const WZId& id);
    void append(const WZIdList& other);
    void set_ids(const std::vector<int>& ids);
    std::vector<int> get_ids() const;
    bool is_marked(const WZId& id) const;
    bool is_marked(int id, int seq, int group) const;
    int index_of(const WZId& id) const;
    void remove(const WZId& id);
    void remove(int id, int seq, int group);
    WZId pop();
    const WZId& first() const;
    int first_id() const;
    int first_sequence() const;
    const WZId& operator[](int index) const;
    int sequence(int index) const;
    void replace(WZId id, int index);

    iterator begin()
    {
        m_grouped = false;
        return m_ids.begin() + static_cast<std::ptrdiff_t>(m_front);
    }
    iterator end()
    {
        m_grouped = false;
        return m_ids.end();
    }
    const_iterator begin() const { return m_ids.begin() + static_cast<std::ptrdiff_t>(m_front); }
    const_iterator end() const { return m_ids.end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin()
    {
        m_grouped = false;
        return m_ids.rbegin();
    }
    reverse_iterator rend()
    {
        m_grouped = false;
        return reverse_iterator(begin());
    }
    const_reverse_iterator rbegin() const { return m_ids.rbegin(); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    virtual void dump(std::ostream& out, int indent) const;

private:
    // Makes the groups match the list again after an iterator write.
    void regroup();
    void group_add(const WZId& id);
    // Drops one element equal to `id` from its group.
    void group_remove(const WZId& id);
    // Takes the element at `at` (an index of m_ids) out of the list, moving
    // the shorter side of the list over it.
    void erase_at(size_t at);
    // Lets go of the room before the start once it outgrows the elements.
    void trim_front();

    // The elements are m_ids from m_front on; the ones before are gone.
    std::vector<WZId> m_ids;
    size_t m_front = 0;
    // The elements by id number, one node each (no list per number: most
    // numbers have one element, and a list would double the allocations of
    // a long list); valid while m_grouped.
    std::unordered_multimap<int, WZId> m_groups;
    bool m_grouped = true;
};

std::ostream& operator<<(std::ostream& out, const WZIdList& list);

Q_DECLARE_METATYPE(WZIdList)
