#include "LibObject/object/wzidlist.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZIdList::WZIdList() = default;

WZIdList::WZIdList(const WZIdList& other)
    : m_ids(other.m_ids)
{
}

WZIdList::~WZIdList() = default;

WZIdList& WZIdList::operator=(const WZIdList& other)
{
    if (this != &other)
        m_ids = other.m_ids;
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

void WZIdList::clear()
{
    m_ids.clear();
}

int WZIdList::size() const
{
    return static_cast<int>(m_ids.size());
}

void WZIdList::add(const WZId& id)
{
    if (!is_marked(id))
        m_ids.push_back(id);
}

void WZIdList::add(int id, int seq, int group)
{
    add(WZId(id, seq, group));
}

void WZIdList::insert(const WZId& id)
{
    if (!is_marked(id))
        m_ids.insert(m_ids.begin(), id);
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
    m_ids.clear();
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
    for (const WZId& element : m_ids)
        if (element.compare(id))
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
    // Only the given parts are wildcards here, not the elements' own.
    for (size_t i = m_ids.size(); i-- > 0;) {
        const WZId& element = m_ids[i];
        if (element.m_id == id && (seq < 0 || element.m_seq == seq) && (group < 0 || element.m_group == group))
            m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

WZId WZIdList::pop()
{
    if (m_ids.empty())
        return WZId();
    const WZId id = m_ids.front();
    m_ids.erase(m_ids.begin());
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
    if (index >= 0 && index < size())
        m_ids[static_cast<size_t>(index)] = id;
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
