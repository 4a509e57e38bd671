#include "LibCore/textstr/wzstringout.h"

// The text is the string itself and there is no put area: every insertion
// comes to xsputn or overflow and is appended. Room set aside with reserve()
// is not written until text comes, so a large guess costs nothing but the
// allocation.
WZStringOut::Buffer::Buffer(size_t reserve)
{
    m_text.reserve(reserve);
}

size_t WZStringOut::Buffer::size() const
{
    return m_text.size();
}

std::string WZStringOut::Buffer::take()
{
    std::string text;
    text.swap(m_text);
    return text;
}

std::string_view WZStringOut::Buffer::view() const
{
    return m_text;
}

void WZStringOut::Buffer::reserve(size_t bytes)
{
    if (bytes > m_text.capacity())
        m_text.reserve(bytes);
}

void WZStringOut::Buffer::clear_text()
{
    m_text.clear();
}

WZStringOut::Buffer::pos_type WZStringOut::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which)
{
    if (off != 0 || dir != std::ios_base::cur || (which & std::ios_base::out) == 0)
        return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(m_text.size()));
}

WZStringOut::Buffer::int_type WZStringOut::Buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    m_text.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize WZStringOut::Buffer::xsputn(const char* text, std::streamsize count)
{
    if (count <= 0)
        return 0;
    // The string doubles its room when it grows, so that the copies of
    // growing stay linear in the final size.
    m_text.append(text, static_cast<size_t>(count));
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

void WZStringOut::reserve(size_t bytes)
{
    m_buffer.reserve(bytes);
}

void WZStringOut::clear_text()
{
    m_buffer.clear_text();
    clear();
}
