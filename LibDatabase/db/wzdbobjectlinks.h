#pragma once

#include "LibDatabase/db/wzdbobjectlink.h"

#include <cstddef>
#include <cstdint>

// An object's links in order. Most objects have none or one, so the first
// link lives in the list itself and only a second one takes room apart;
// the list reads like a vector of links.
class WZDBObjectLinks
{
public:
    using iterator = WZDBObjectLink*;
    using const_iterator = const WZDBObjectLink*;

    WZDBObjectLinks() = default;
    WZDBObjectLinks(const WZDBObjectLinks& other) { *this = other; }
    ~WZDBObjectLinks() { release(); }
    WZDBObjectLinks& operator=(const WZDBObjectLinks& other);

    bool operator==(const WZDBObjectLinks& other) const;
    bool operator!=(const WZDBObjectLinks& other) const { return !(*this == other); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const WZDBObjectLink& operator[](std::size_t index) const { return data()[index]; }
    WZDBObjectLink& operator[](std::size_t index) { return data()[index]; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    WZDBObjectLink& back() { return data()[m_size - 1]; }

    void push_back(const WZDBObjectLink& link);
    // Appends a link with no tag and the id -1.
    void emplace_back() { push_back(WZDBObjectLink()); }
    // Removes the link at the position; the rest keep their order.
    void erase(iterator at);
    void clear();

private:
    WZDBObjectLink* data() { return m_capacity > 1 ? m_room.heap : &m_room.first; }
    const WZDBObjectLink* data() const { return m_capacity > 1 ? m_room.heap : &m_room.first; }
    void release();

    union Room
    {
        Room()
            : heap(nullptr)
        {
        }
        WZDBObjectLink* heap;
        WZDBObjectLink first;
    };
    Room m_room;
    std::uint32_t m_size = 0;
    // 1 while the link lives in the list itself, else the room apart.
    std::uint32_t m_capacity = 1;
};
