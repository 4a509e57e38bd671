#include "LibCore/textstr/wzstringout.h"

#include <algorithm>
#include <cstring>

WZStringOut::Buffer::Buffer(size_t reserve)
{
    m_text.resize(std::max<size_t>(reserve, 64));
    setp(&m_text[0], &m_text[0] + m_text.size());
}

size_t WZStringOut::Buffer::size() const
{
    return static_cast<size_t>(pptr() - pbase());
}

std::string WZStringOut::Buffer::take()
{
    m_text.resize(size());
    std::string text;
    text.swap(m_text);
    m_text.resize(64);
    setp(&m_text[0], &m_text[0] + m_text.size());
    return text;
}

std::string_view WZStringOut::Buffer::view() const
{
    return std::string_view(m_text.data(), size());
}

void WZStringOut::Buffer::clear_text()
{
    setp(&m_text[0], &m_text[0] + m_text.size());
}

WZStringOut::Buffer::pos_type WZStringOut::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which)
{
    if (off != 0 || dir != std::ios_base::cur || (which & std::ios_base::out) == 0)
        return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(size()));
}

void WZStringOut::Buffer::advance(size_t count)
{
    // pbump takes an int: a text above 2 GB is moved on in steps.
    while (count > 0) {
        const int step = static_cast<int>(std::min<size_t>(count, 1u << 30));
        pbump(step);
        count -= static_cast<size_t>(step);
    }
}

void WZStringOut::Buffer::grow(size_t more)
{
    const size_t used = size();
    // Doubling keeps the copies of growing linear in the final size.
    m_text.resize(std::max(m_text.size() * 2, used + more));
    setp(&m_text[0], &m_text[0] + m_text.size());
    advance(used);
}

WZStringOut::Buffer::int_type WZStringOut::Buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (pptr() == epptr())
        grow(1);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize WZStringOut::Buffer::xsputn(const char* text, std::streamsize count)
{
    if (count <= 0)
        return 0;
    const size_t n = static_cast<size_t>(count);
    if (static_cast<size_t>(epptr() - pptr()) < n)
        grow(n);
    std::memcpy(pptr(), text, n);
    advance(n);
    return count;
}

WZStringOut::WZStringOut(size_t reserve)
    : std::ostream(nullptr)
    , m_buffer(reserve)
{
    rdbuf(&m_buffer);
}

size_t WZStringOut::size() const
{
    return m_buffer.size();
}

std::string WZStringOut::take()
{
    return m_buffer.take();
}

std::string_view WZStringOut::view() const
{
    return m_buffer.view();
}

void WZStringOut::clear_text()
{
    m_buffer.clear_text();
    clear();
}
