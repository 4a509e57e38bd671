/*
 * Maps a vector to repeated field lines: start_read empties it, expect reserves room, and
 * read_text appends one element per entry, by fast_read or through the stream in read. Writing has
 * the same two routes.
 */
#pragma once

#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzsrl.h"

#include <vector>

// A std::vector<T> member: one field line per element, in element order.
template <class T>
class WZSrlValueVector : public WZSrl
{
public:
    explicit WZSrlValueVector(std::vector<T>& bound)
        : m_vector(bound)
    {
    }

    bool handle_multiple() const override { return true; }
    int get_nentries() const override { return static_cast<int>(m_vector.size()); }

    int start_read() override
    {
        m_vector.clear();
        return WZErrC_ok;
    }

    // Counts from the current size, 0 after start_read: expect(3) then makes room for 3 appends
    // without reallocation.
    void expect(size_t count) override { m_vector.reserve(m_vector.size() + count); }

    // Appends one element, whatever the text gave (an element the text does
    // not fill keeps T's value-initialised state).
    int read(std::istream& in) override
    {
        T element{};
        in >> element;
        m_vector.push_back(element);
        return WZErrC_ok;
    }

    int write(std::ostream& out, int index) const override
    {
        if (index < 0 || index >= get_nentries())
            return wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, __LINE__), "Index %d out of range %d", index,
                           get_nentries());
        out << m_vector[static_cast<size_t>(index)];
        return WZErrC_ok;
    }

    using WZSrl::read_text;
    int read_text(const char* text, size_t size) override
    {
        T element{};
        // fast_read fills a local, so when it declines the vector is untouched and read, reached
        // through the base, does the only append.
        if (wzsrl_detail::fast_read(element, text, size)) {
            m_vector.push_back(element);
            return WZErrC_ok;
        }
        return WZSrl::read_text(text, size);
    }

    int write_text(std::string& text, int index) const override
    {
        // The bounds are checked before indexing; a bad index falls through to write, which
        // reports it. Precision -1 gives a double six significant digits: 0.1234567 becomes
        // 0.123457.
        if (index >= 0 && index < get_nentries()
            && wzsrl_detail::fast_write(m_vector[static_cast<size_t>(index)], -1, text))
            return WZErrC_ok;
        return WZSrl::write_text(text, index);
    }

private:
    std::vector<T>& m_vector;
};
