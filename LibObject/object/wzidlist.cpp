#include "LibObject/object/wzidlist.h"

#include "LibCore/diagnostics/wzdump.h"

#include <algorithm>
#include <ostream>

WZIdList::WZIdList() = default;

WZIdList::WZIdList(const WZIdList& other)
    : m_ids(other.m_ids)
    , m_grouped(false)
{
    regroup();
}

WZIdList::~WZIdList() = default;

WZIdList& WZIdList::operator=(const WZIdList& other)
{
    if (this != &other) {
        m_ids = other.m_ids;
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
    return m_ids == other.m_ids;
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
    m_groups.reserve(m_ids.size());
    for (const WZId& id : m_ids)
        m_groups.emplace(id.m_id, id);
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

void WZIdList::clear()
{
    m_ids.clear();
    m_groups.clear();
    m_grouped = true;
}

int WZIdList::size() const
{
    return static_cast<int>(m_ids.size());
}

void WZIdList::add(const WZId& id)
{
    regroup();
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
    m_ids.insert(m_ids.begin(), id);
    group_add(id);
}

void WZIdList::append(const WZIdList& other)
{
    if (&other == this)
        return; // every element already matches itself
    for (const WZId& id : other.m_ids)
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
    ids.reserve(m_ids.size());
    for (const WZId& id : m_ids)
        ids.push_back(id.m_id);
    return ids;
}

bool WZIdList::is_marked(const WZId& id) const
{
    if (!m_grouped) {
        for (const WZId& element : m_ids)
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
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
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
        return element.m_id == id && (seq < 0 || element.m_seq == seq) && (group < 0 || element.m_group == group);
    };
    bool any = false;
    const auto members = m_groups.equal_range(id);
    for (auto at = members.first; at != members.second;) {
        if (removed(at->second)) {
            at = m_groups.erase(at);
            any = true;
        } else {
            ++at;
        }
    }
    if (!any)
        return;
    m_ids.erase(std::remove_if(m_ids.begin(), m_ids.end(), removed), m_ids.end());
}

WZId WZIdList::pop()
{
    if (m_ids.empty())
        return WZId();
    const WZId id = m_ids.front();
    m_ids.erase(m_ids.begin());
    group_remove(id);
    return id;
}

const WZId& WZIdList::first() const
{
    return m_ids.empty() ? WZId::C_Empty : m_ids.front();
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
    return m_ids[static_cast<size_t>(index)];
}

int WZIdList::sequence(int index) const
{
    return (*this)[index].m_seq;
}

void WZIdList::replace(WZId id, int index)
{
    if (index >= 0 && index < size()) {
        WZId& element = m_ids[static_cast<size_t>(index)];
        group_remove(element);
        element = id;
        if (m_grouped)
            group_add(id);
    }
}

void WZIdList::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZIdList", out, indent);
    for (size_t i = 0; i < m_ids.size(); ++i)
        dump.add_entry("m_id", m_ids[i].to_string(), static_cast<int>(i));
}

std::ostream& operator<<(std::ostream& out, const WZIdList& list)
{
    list.dump(out, 0);
    return out;
}
