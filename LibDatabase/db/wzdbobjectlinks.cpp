/*
 * Copies, extends and trims a list of links whose capacity tells where they are stored: 1 means
 * inside the list, more means on the heap. A heap block is freed only on growth or destruction, so
 * erasing and clearing keep it for reuse.
 */
#include "LibDatabase/db/wzdbobjectlinks.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>

// Links are copied and moved as bytes here.
static_assert(std::is_trivially_copyable<WZDBObjectLink>::value, "WZDBObjectLink must stay a plain value");

WZDBObjectLinks& WZDBObjectLinks::operator=(const WZDBObjectLinks& other)
{
    if (this == &other)
        return *this;
    clear();
    for (const WZDBObjectLink& link : other)
        push_back(link);
    return *this;
}

bool WZDBObjectLinks::operator==(const WZDBObjectLinks& other) const
{
    return m_size == other.m_size && std::equal(begin(), end(), other.begin());
}

void WZDBObjectLinks::push_back(const WZDBObjectLink& given)
{
    // Copied first: it may be one of ours, in room about to be freed.
    const WZDBObjectLink link = given;
    if (m_size == m_capacity) {
        const std::uint32_t capacity = m_capacity * 2;
        WZDBObjectLink* grown = static_cast<WZDBObjectLink*>(::operator new(capacity * sizeof(WZDBObjectLink)));
        // Must come before release and before heap is set, as heap shares its bytes with the
        // inline link. Capacity runs 1, 2, 4.
        std::uninitialized_copy(begin(), end(), grown);
        release();
        m_room.heap = grown;
        m_capacity = capacity;
    }
    new (data() + m_size) WZDBObjectLink(link);
    ++m_size;
}

void WZDBObjectLinks::erase(iterator at)
{
    std::copy(at + 1, end(), at);
    --m_size;
}

void WZDBObjectLinks::clear()
{
    m_size = 0;
}

void WZDBObjectLinks::release()
{
    if (m_capacity > 1)
        ::operator delete(m_room.heap);
    // m_size stays as it is: push_back still needs the count after moving the links.
    m_capacity = 1;
}
