#pragma once

#include "LibObject/object/wzid.h"

#include <cstddef>
#include <iosfwd>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

// Base of the serialiser adaptors: binds one member of a stored class to one
// tag of the text form for a single serialise call. The drivers
// WZObject::serialise_value and serialise_object call these operations.
class WZSrl
{
public:
    WZSrl() = default;
    WZSrl(const WZSrl&) {}
    virtual ~WZSrl() = default;
    WZSrl& operator=(const WZSrl&) { return *this; }

    virtual void dump(std::ostream& out, int indent) const;
    virtual bool handle_multiple() const { return false; }
    virtual int get_nentries() const { return 1; }
    virtual bool is_default() const { return false; }
    virtual void set_to_default() {}
    virtual int start_read();
    // A member of several entries (handle_multiple) is told, after
    // start_read, how many its read hands it, to make room for them at once.
    virtual void expect(size_t count) { (void)count; }
    virtual int read(std::istream& in);
    virtual int write(std::ostream& out, int index) const;

    // What serialise_value calls: one entry's value text in (size bytes at
    // text, read where they lie), one entry's text out. The defaults run
    // read() and write() over a string stream in its default state; value
    // kinds override them with exact shortcuts for the common forms.
    virtual int read_text(const char* text, size_t size);
    int read_text(const std::string& text) { return read_text(text.data(), text.size()); }
    virtual int write_text(std::string& text, int index) const;
};

// Shortcuts that give exactly what stream input and output give for the
// simple forms of a value; false when the stream must do it.
namespace wzsrl_detail {

template <class T>
inline bool fast_read(T&, const char*, size_t)
{
    return false;
}
template <class T>
inline bool fast_write(const T&, int, std::string&)
{
    return false;
}
bool fast_read(int& value, const char* text, size_t size);
bool fast_read(bool& value, const char* text, size_t size);
bool fast_read(double& value, const char* text, size_t size);
bool fast_read(WZId& value, const char* text, size_t size);
bool fast_write(const int& value, int precision, std::string& text);
bool fast_write(const bool& value, int precision, std::string& text);
bool fast_write(const double& value, int precision, std::string& text);
bool fast_write(const WZId& value, int precision, std::string& text);

} // namespace wzsrl_detail

// One value member of type T, written with stream output and read with
// stream input. With a default, a member at its default writes nothing and a
// missing entry resets it to the default.
template <class T>
class WZSrlValue : public WZSrl
{
public:
    explicit WZSrlValue(T& bound)
        : m_bound(bound)
        , m_precision(-1)
    {
    }
    WZSrlValue(T& bound, const T& defaultValue)
        : m_bound(bound)
        , m_default(defaultValue)
        , m_precision(-1)
    {
    }

    void set_default(const T& defaultValue) { m_default = defaultValue; }

    bool is_default() const override { return m_default.has_value() && m_bound == *m_default; }

    void set_to_default() override
    {
        if (m_default.has_value())
            m_bound = *m_default;
    }

    int read(std::istream& in) override
    {
        in >> m_bound;
        return 0;
    }

    int write(std::ostream& out, int) const override
    {
        if (m_precision > 0) {
            out.precision(m_precision);
            out.setf(std::ios_base::fixed, std::ios_base::floatfield);
        }
        out << m_bound;
        return 0;
    }

    using WZSrl::read_text;
    int read_text(const char* text, size_t size) override
    {
        if (wzsrl_detail::fast_read(m_bound, text, size))
            return 0;
        return WZSrl::read_text(text, size);
    }

    int write_text(std::string& text, int index) const override
    {
        if (wzsrl_detail::fast_write(m_bound, m_precision, text))
            return 0;
        return WZSrl::write_text(text, index);
    }

private:
    T& m_bound;
    // Only a value with a default holds one: an adaptor is made for each
    // field read, and most have none (a T is not built for nothing).
    std::optional<T> m_default;
    int m_precision;
};
