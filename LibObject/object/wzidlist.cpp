/*
 * Keeps ids in order in a vector whose live part starts at m_front, with a copy of each in a
 * multimap keyed by id number. Adding, inserting and removing call regroup() first, so that they
 * can ask the groups and then update both containers together. Code here that must not set the
 * groups aside reaches into m_ids directly, since the non-const begin() and end() clear m_grouped.
 * Removal at the front leaves dead slots, which trim_front() drops and insert() reuses.
 */
#include "LibObject/object/wzidlist.h"

#include "LibCore/diagnostics/wzdump.h"

#include <algorithm>
#include <ostream>

WZIdList::WZIdList() = default;

WZIdList::WZIdList(const WZIdList& other)
    : m_ids(other.begin(), other.end())
    , m_grouped(false)
{
    regroup();
}

WZIdList::~WZIdList() = default;

WZIdList& WZIdList::operator=(const WZIdList& other)
{
    if (this != &other) {
        m_ids.assign(other.begin(), other.end());
        m_front = 0;
        m_grouped = false;
        regroup();
    }
    return *this;
}

void WZIdList::set_defaults(bool)
{
}

bool WZIdList::operator==(const WZIdList& other) const
{
    // The sizes are compared first because std::equal reads as many elements from other as this
    // list has. Order counts, and wildcards do not.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool WZIdList::operator!=(const WZIdList& other) const
{
    return !(*this == other);
}

void WZIdList::regroup()
{
    if (m_grouped)
        return;
    m_groups.clear();
    m_groups.reserve(m_ids.size() - m_front);
    for (const WZId& id : *this)
        m_groups.emplace(id.m_id, id);
    // Set only after the loop: the list is not const here, so the loop's own begin() and end()
    // clear the flag.
    m_grouped = true;
}

void WZIdList::group_add(const WZId& id)
{
    m_groups.emplace(id.m_id, id);
}

void WZIdList::group_remove(const WZId& id)
{
    if (!m_grouped)
        return;
    const auto members = m_groups.equal_range(id.m_id);
    for (auto at = members.first; at != members.second; ++at) {
        if (at->second == id) {
            m_groups.erase(at);
            return;
        }
    }
}

void WZIdList::erase_at(size_t at)
{
    // With m_front 2, ten slots and at 4, two elements lie before and six from there on, so slots
    // 2 and 3 move up one and the list starts at 3.
    if (at - m_front < m_ids.size() - at) {
        std::move_backward(m_ids.begin() + static_cast<std::ptrdiff_t>(m_front),
                           m_ids.begin() + static_cast<std::ptrdiff_t>(at),
                           m_ids.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        ++m_front;
        trim_front();
    } else {
        m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void WZIdList::trim_front()
{
    if (m_front == m_ids.size()) {
        m_ids.clear();
        m_front = 0;
    } else if (m_front > m_ids.size() - m_front) {
        // Runs only when the dead slots outnumber the elements left to move: of ten slots, a start
        // of 5 stays and a start of 6 moves four elements. This keeps the cost per removal
        // constant on average.
        m_ids.erase(m_ids.begin(), m_ids.begin() + static_cast<std::ptrdiff_t>(m_front));
        m_front = 0;
    }
}

void WZIdList::clear()
{
    m_ids.clear();
    m_front = 0;
    m_groups.clear();
    m_grouped = true;
}

int WZIdList::size() const
{
    return static_cast<int>(m_ids.size() - m_front);
}

void WZIdList::add(const WZId& id)
{
    regroup();
    // The match works both ways, so 5/-1/-1 is dropped when 5/2/1 is present, and the other way
    // round.
    if (is_marked(id))
        return;
    m_ids.push_back(id);
    group_add(id);
}

void WZIdList::add(int id, int seq, int group)
{
    add(WZId(id, seq, group));
}

void WZIdList::insert(const WZId& id)
{
    regroup();
    if (is_marked(id))
        return;
    if (m_front > 0)
        m_ids[--m_front] = id;
    else
        m_ids.insert(m_ids.begin(), id);
    group_add(id);
}

void WZIdList::append(const WZIdList& other)
{
    if (&other == this)
        return; // every element already matches itself
    for (const WZId& id : other)
        add(id);
}

void WZIdList::set_ids(const std::vector<int>& ids)
{
    clear();
    for (int id : ids)
        add(id, -1, -1);
}

std::vector<int> WZIdList::get_ids() const
{
    std::vector<int> ids;
    ids.reserve(static_cast<size_t>(size()));
    for (const WZId& id : *this)
        ids.push_back(id.m_id);
    return ids;
}

bool WZIdList::is_marked(const WZId& id) const
{
    // A const lookup cannot rebuild the groups, so it walks the list while they may be out of
    // date.
    if (!m_grouped) {
        for (const WZId& element : *this)
            if (element.compare(id))
                return true;
        return false;
    }
    const auto group = m_groups.equal_range(id.m_id);
    for (auto at = group.first; at != group.second; ++at)
        if (at->second.compare(id))
            return true;
    return false;
}

bool WZIdList::is_marked(int id, int seq, int group) const
{
    return is_marked(WZId(id, seq, group));
}

int WZIdList::index_of(const WZId& id) const
{
    // Looks for an equal id, not a matching one: with only 5/2/1 in the list, 5/-1/-1 gives -1
    // although is_marked() is true.
    const auto at = std::find(begin(), end(), id);
    return at == end() ? -1 : static_cast<int>(at - begin());
}

void WZIdList::remove(const WZId& id)
{
    remove(id.m_id, id.m_seq, id.m_group);
}

void WZIdList::remove(int id, int seq, int group)
{
    regroup();
    // Only the given parts are wildcards here, not the elements' own.
    const auto removed = [&](const WZId& element) {
        // Removing 5/1/-1 takes 5/1/1 and 5/1/2 but leaves 5/-1/2, whose sequence is not 1.
        return element.m_id == id && (seq < 0 || element.m_seq == seq) && (group < 0 || element.m_group == group);
    };
    size_t count = 0;
    const auto members = m_groups.equal_range(id);
    for (auto at = members.first; at != members.second;) {
        if (removed(at->second)) {
            at = m_groups.erase(at);
            ++count;
        } else {
            ++at;
        }
    }
    if (count == 0)
        return;
    if (count > 1) {
        const auto from = m_ids.begin() + static_cast<std::ptrdiff_t>(m_front);
        m_ids.erase(std::remove_if(from, m_ids.end(), removed), m_ids.end());
        trim_front();
        return;
    }
    // The one element is looked for from both ends at once, so that one
    // near either end is found without a walk over the list.
    size_t low = m_front;
    // One element was counted in the groups, so the list is not empty and this cannot wrap below
    // zero. If the ends meet unmatched, the element is the one where they meet.
    size_t high = m_ids.size() - 1;
    while (low < high && !removed(m_ids[low]) && !removed(m_ids[high])) {
        ++low;
        --high;
    }
    if (removed(m_ids[low]))
        erase_at(low);
    else if (removed(m_ids[high]))
        erase_at(high);
}

WZId WZIdList::pop()
{
    if (size() == 0)
        return WZId();
    // Copied before the trim, which may erase the slot, and still needed to find its node in the
    // groups.
    const WZId id = m_ids[m_front];
    ++m_front;
    trim_front();
    group_remove(id);
    return id;
}

const WZId& WZIdList::first() const
{
    return size() == 0 ? WZId::C_Empty : m_ids[m_front];
}

int WZIdList::first_id() const
{
    return first().m_id;
}

int WZIdList::first_sequence() const
{
    return first().m_seq;
}

const WZId& WZIdList::operator[](int index) const
{
    if (index < 0 || index >= size())
        return WZId::C_Empty;
    return m_ids[m_front + static_cast<size_t>(index)];
}

int WZIdList::sequence(int index) const
{
    return (*this)[index].m_seq;
}

void WZIdList::replace(WZId id, int index)
{
    if (index >= 0 && index < size()) {
        WZId& element = m_ids[m_front + static_cast<size_t>(index)];
        // Must come before the assignment, as the node is found by the old value. No match is
        // looked for, so the new id may match another element.
        group_remove(element);
        element = id;
        if (m_grouped)
            group_add(id);
    }
}

void WZIdList::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZIdList", out, indent);
    for (int i = 0; i < size(); ++i)
        dump.add_entry("m_id", (*this)[i].to_string(), i);
}

std::ostream& operator<<(std::ostream& out, const WZIdList& list)
{
    list.dump(out, 0);
    return out;
}
