#pragma once

#include "LibCore/ptrarray/wzptrarray.h"

#include <map>

// A pointer array that also finds its elements by key: the elements keep
// their order of insertion, and a map from key to element answers lookups.
// Every element added through add() is held once, under exactly one key.
// The base's own add/remove/sort operations change the array alone.
template <typename T, typename K>
class WZPtrArrayIndex : public WZPtrArray<T>
{
    using Base = WZPtrArray<T>;

public:
    explicit WZPtrArrayIndex(bool managed = true)
        : Base(managed)
    {
        set_defaults();
    }

    // A copy takes the source's flag, like the base's copy.
    WZPtrArrayIndex(const WZPtrArrayIndex& other)
        : Base(other.is_managed())
    {
        *this = other;
    }

    void set_defaults()
    {
        Base::clear();
        m_map.clear();
    }

    void clear()
    {
        m_map.clear();
        Base::clear();
    }

    // Appends nentry under key. When key already names another element,
    // that element is replaced in place (deleted when the array owns it), so
    // no element is ever left without a key; adding the element already
    // stored under key changes nothing.
    void add(T* nentry, const K& key)
    {
        if (nentry == nullptr) {
            Base::null_error(__LINE__);
            return;
        }
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            Base::push_back(nentry);
            m_map.emplace(key, nentry);
            return;
        }
        if (found->second == nentry)
            return;
        const int index = index_of(found->second);
        if (index < 0) {
            // The key named an element the array no longer holds.
            Base::push_back(nentry);
        } else {
            T*& slot = Base::m_elements[static_cast<size_t>(index)];
            if (Base::m_managed)
                delete slot;
            slot = nentry;
        }
        found->second = nentry;
    }

    // The element stored under key, or null.
    T* find_value(const K& key) const
    {
        auto found = m_map.find(key);
        return found == m_map.end() ? nullptr : found->second;
    }

    bool contains(const K& key) const { return m_map.find(key) != m_map.end(); }

    // The key of the element at index. A bad index, or an element stored
    // under no key, is raised (the array is never searched for another
    // element's key); when the raise returns, an empty key is given.
    const K& tag(int index) const
    {
        static const K empty{};
        if (index < 0 || index >= Base::size()) {
            Base::bounds_error(index, __LINE__);
            return empty;
        }
        const K* key = key_of(Base::m_elements[static_cast<size_t>(index)]);
        if (key == nullptr) {
            wzerror(WZErrC_MapCorrupt, wzlocation(__FILE__, __LINE__), "No key found for element %d.", index);
            return empty;
        }
        return *key;
    }

    T* extract(int index)
    {
        if (index < 0 || index >= Base::size()) {
            wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, __LINE__), "Index %d out of bounds.", index);
            return nullptr;
        }
        erase_key_of(Base::m_elements[static_cast<size_t>(index)]);
        return Base::extract(index);
    }

    T* extract_value(const K& key)
    {
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            not_found(__LINE__);
            return nullptr;
        }
        T* element = found->second;
        const int index = index_of(element);
        if (index >= 0)
            Base::m_elements.erase(Base::m_elements.begin() + index);
        m_map.erase(found);
        return element;
    }

    void remove_value(const K& key)
    {
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            not_found(__LINE__);
            return;
        }
        T* element = found->second;
        m_map.erase(found);
        const int index = index_of(element);
        if (index >= 0) {
            Base::m_elements.erase(Base::m_elements.begin() + index);
            if (Base::m_managed)
                delete element;
        }
    }

    // Puts nentry at index under the key of the element it replaces. A bad
    // index, or an element stored under no key, is raised and nothing
    // changes.
    int replace(int index, T* nentry)
    {
        WZ_RETURN_ON_WARN(Base::check_bounds(index, 0));
        const K* key = key_of(Base::m_elements[static_cast<size_t>(index)]);
        if (key == nullptr)
            return wzerror(WZErrC_MapCorrupt, wzlocation(__FILE__, __LINE__), "No key found for element %d.", index);
        const K keyCopy = *key;
        WZ_RETURN_ON_WARN(Base::replace(index, nentry));
        m_map[keyCopy] = nentry;
        return WZErrC_ok;
    }

    // Copies the elements by the base's assignment, then maps each key of
    // other to the copy at the position of the element it named there.
    WZPtrArrayIndex& operator=(const WZPtrArrayIndex& other)
    {
        if (this == &other)
            return *this;
        set_defaults();
        Base::operator=(other);
        for (const auto& entry : other.m_map) {
            const int index = other.index_of(entry.second);
            if (index < 0) {
                wzerror(WZErrC_MapCorrupt, wzlocation(__FILE__, __LINE__), "%s", "Corrupt map.");
                return *this;
            }
            m_map[entry.first] = Base::m_elements[static_cast<size_t>(index)];
        }
        return *this;
    }

    const std::map<K, T*>& get_map() const { return m_map; }

private:
    int index_of(const T* element) const
    {
        for (size_t i = 0; i < Base::m_elements.size(); ++i) {
            if (Base::m_elements[i] == element)
                return static_cast<int>(i);
        }
        return -1;
    }

    const K* key_of(const T* element) const
    {
        for (const auto& entry : m_map) {
            if (entry.second == element)
                return &entry.first;
        }
        return nullptr;
    }

    void erase_key_of(const T* element)
    {
        for (auto it = m_map.begin(); it != m_map.end(); ++it) {
            if (it->second == element) {
                m_map.erase(it);
                return;
            }
        }
    }

    void not_found(int line) const
    {
        wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, line), "%s", "Value not found.");
    }

    std::map<K, T*> m_map;
};
