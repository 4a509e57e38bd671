#pragma once

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <vector>

// An ordered list of objects held by pointer, with a flag saying whether the
// array owns (and so deletes and copies) its elements. Misuse (a bad index,
// a null element) is raised at error severity, so by default it throws and
// the array is left unchanged.
template <typename T>
class WZPtrArray
{
public:
    explicit WZPtrArray(bool managed = true)
        : m_managed(managed)
    {
    }
    ~WZPtrArray() { clear(); }

    // A copy takes the source's flag: an owning array is copied element by
    // element, a non-owning one shares the pointers. (Arrays of arrays copy
    // their inner arrays this way.)
    WZPtrArray(const WZPtrArray& other)
        : m_managed(other.m_managed)
    {
        *this = other;
    }

    WZPtrArray& operator=(const WZPtrArray& other)
    {
        if (this == &other)
            return *this;
        clear();
        for (T* element : other.m_elements) {
            if (element == nullptr)
                m_elements.push_back(nullptr);
            else if (m_managed)
                m_elements.push_back(new T(*element));
            else
                m_elements.push_back(element);
        }
        return *this;
    }

    void clear()
    {
        if (m_managed) {
            for (T* element : m_elements)
                delete element;
        }
        m_elements.clear();
    }

    int size() const { return static_cast<int>(m_elements.size()); }
    bool empty() const { return m_elements.empty(); }
    bool is_managed() const { return m_managed; }

    // Unchecked access: 0 <= index < size().
    T* operator[](int index) const { return m_elements[static_cast<size_t>(index)]; }

    T* get(int index) const
    {
        if (index < 0 || index >= size()) {
            bounds_error(index, __LINE__);
            return nullptr;
        }
        return m_elements[static_cast<size_t>(index)];
    }

    // WZErrC_ok when 0 <= index < size() + extra.
    int check_bounds(int index, int extra) const
    {
        if (index >= 0 && index < size() + extra)
            return WZErrC_ok;
        return bounds_error(index, __LINE__);
    }

    void push_back(T* nentry)
    {
        if (nentry == nullptr) {
            null_error(__LINE__);
            return;
        }
        m_elements.push_back(nentry);
    }

    WZPtrArray& operator+=(T* nentry)
    {
        push_back(nentry);
        return *this;
    }

    // The same append under the name the window code uses.
    void add(T* nentry) { push_back(nentry); }

    int insert(int pos, T* nentry)
    {
        WZ_RETURN_ON_WARN(check_bounds(pos, 1));
        if (nentry == nullptr)
            return null_error(__LINE__);
        m_elements.insert(m_elements.begin() + pos, nentry);
        return WZErrC_ok;
    }

    int remove(int index)
    {
        WZ_RETURN_ON_WARN(check_bounds(index, 0));
        T* element = m_elements[static_cast<size_t>(index)];
        m_elements.erase(m_elements.begin() + index);
        if (m_managed)
            delete element;
        return WZErrC_ok;
    }

    // Takes the element out without deleting it: the caller owns it.
    T* extract(int index)
    {
        if (index < 0 || index >= size()) {
            bounds_error(index, __LINE__);
            return nullptr;
        }
        T* element = m_elements[static_cast<size_t>(index)];
        m_elements.erase(m_elements.begin() + index);
        return element;
    }

    int replace(int index, T* nentry)
    {
        WZ_RETURN_ON_WARN(check_bounds(index, 0));
        T*& slot = m_elements[static_cast<size_t>(index)];
        // Storing an owned element over itself must not delete it.
        if (m_managed && slot != nentry)
            delete slot;
        slot = nentry;
        return WZErrC_ok;
    }

    // First index from start whose element equals *item; -1 when none or
    // when start is negative.
    int find(const T* item, int start = 0) const
    {
        if (start < 0)
            return -1;
        for (int i = start; i < size(); ++i) {
            const T* element = m_elements[static_cast<size_t>(i)];
            if (element != nullptr && *element == *item)
                return i;
        }
        return -1;
    }

    // First index from start that holds the pointer item.
    int find_ptr(const T* item, int start = 0) const
    {
        if (m_elements.empty() && start >= 0)
            return -1;
        if (start < 0 || start >= size()) {
            bounds_error(start, __LINE__);
            return -1;
        }
        for (int i = start; i < size(); ++i) {
            if (m_elements[static_cast<size_t>(i)] == item)
                return i;
        }
        return -1;
    }

    int remove_ptr(T* item)
    {
        for (int i = 0; i < size(); ++i) {
            if (m_elements[static_cast<size_t>(i)] == item) {
                WZ_RETURN_ON_WARN(remove(i));
                return WZErrC_ok;
            }
        }
        return wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, __LINE__), "%s",
                       "Could not locate pointer in array to remove.");
    }

    int set_managed(bool managed)
    {
        if (!m_elements.empty())
            return wzerror(WZErrC_ArrayFull, wzlocation(__FILE__, __LINE__), "%s",
                           "The array already contains values.");
        m_managed = managed;
        return WZErrC_ok;
    }

    // Binary insertion sort from the back of first..last (a negative last
    // is the last index); compare(a, b) is non-zero when a belongs after b.
    // Equal elements end in the reverse of their earlier order.
    int sort(int (*compare)(const T&, const T&), int first = 0, int last = -1)
    {
        if (size() <= 1)
            return WZErrC_ok;
        if (first < 0 || first >= size())
            return bounds_error(first, __LINE__);
        if (compare == nullptr)
            return wzerror(WZErrC_NullPointer, wzlocation(__FILE__, __LINE__), "%s", "Null function pointer");
        if (last < 0)
            last = size() - 1;
        if (last >= size())
            return bounds_error(last, __LINE__);
        if (first >= last)
            return WZErrC_ok;
        for (int i = last - 1; i >= first; --i) {
            T* x = m_elements[static_cast<size_t>(i)];
            int lo = i + 1;
            int hi = last + 1;
            int place = -1;
            while (true) {
                const int mid = (lo + hi) / 2;
                if (compare(*m_elements[static_cast<size_t>(mid)], *x) != 0) {
                    if (mid == lo)
                        break; // x stays at i
                    hi = mid;
                } else {
                    if (hi - mid <= 1) {
                        place = mid;
                        break;
                    }
                    lo = mid;
                }
            }
            if (place < 0)
                continue;
            for (int j = i; j < place; ++j)
                m_elements[static_cast<size_t>(j)] = m_elements[static_cast<size_t>(j) + 1];
            m_elements[static_cast<size_t>(place)] = x;
        }
        return WZErrC_ok;
    }

    bool operator==(const WZPtrArray& other) const
    {
        if (size() != other.size())
            return false;
        for (size_t i = 0; i < m_elements.size(); ++i) {
            const T* a = m_elements[i];
            const T* b = other.m_elements[i];
            if (a == nullptr || b == nullptr) {
                if (a != b)
                    return false;
            } else if (!(*a == *b)) {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const WZPtrArray& other) const { return !(*this == other); }

    typename std::vector<T*>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_elements.end(); }

protected:
    int bounds_error(int index, int line) const
    {
        return wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, line), "Element %d out of bounds (%d items)", index,
                       size());
    }

    int null_error(int line) const
    {
        return wzerror(WZErrC_Assert, wzlocation(__FILE__, line), "%s", "Assertion Failed: nentry != nullptr");
    }

    std::vector<T*> m_elements;
    bool m_managed;
};
