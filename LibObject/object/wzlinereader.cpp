#include "LibObject/object/wzlinereader.h"

#include "LibCore/fileutils/wzfilein.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>

namespace {

// Whether the input's last bytes (back of them, the input being size bytes
// long) end with a "}" line once trailing CR and LF are left out.
bool close_line_in_tail(std::string tail, long long size, long long back)
{
    while (!tail.empty() && (tail.back() == '\r' || tail.back() == '\n'))
        tail.pop_back();
    const size_t lineStart = tail.find_last_of('\n');
    return !tail.empty() && tail[lineStart == std::string::npos ? 0 : lineStart + 1] == '}'
           && (lineStart != std::string::npos || size <= back);
}

} // namespace

WZLineReader::WZLineReader(std::istream& in, std::string& buffer)
    : m_in(in)
    , m_line(&buffer)
{
}

WZLineReader::WZLineReader(std::istream& in, size_t blockSize)
    : m_in(in)
    , m_line(nullptr)
    , m_block(std::max<size_t>(blockSize, 1), '\0')
    , m_data(&m_block[0])
    , m_room(m_block.size())
{
    if (!in.good() || in.rdbuf() == nullptr) {
        m_drained = true;
        return;
    }
    m_inPlace = dynamic_cast<InPlace*>(in.rdbuf());
    if (m_inPlace != nullptr && !m_inPlace->gives_in_place())
        m_inPlace = nullptr;
    const std::streamoff at = in.tellg();
    m_consumed = at > 0 ? static_cast<long long>(at) : 0;
}

WZLineReader::~WZLineReader() = default;

namespace {

// Whether the size bytes at text (a line without its LF, with room bytes
// readable from text on) may hold a NUL or a CR: false only when they hold
// neither. Eight bytes at a time, the last eight overlapping the ones before.
bool may_need_cleaning(const char* text, size_t size, size_t room)
{
    if (size < 8 && room >= 8) {
        // A short line in a block with eight bytes from its start: one word,
        // the bytes past the line set to 0xFF (no control byte).
        if (size == 0)
            return false;
        uint64_t word;
        std::memcpy(&word, text, sizeof word);
        const uint64_t line = ~0ULL >> (64 - 8 * size);
        return wz_control_bits((word & line) | ~line);
    }
    if (size < 8) {
        for (size_t k = 0; k < size; ++k)
            if (text[k] == '\0' || text[k] == '\r')
                return true;
        return false;
    }
    uint64_t word;
    for (size_t at = 0; at + 8 < size; at += 8) {
        std::memcpy(&word, text + at, sizeof word);
        if (wz_control_bits(word))
            return true;
    }
    std::memcpy(&word, text + size - 8, sizeof word);
    return wz_control_bits(word);
}

} // namespace

void WZLineReader::clean(char* text, size_t& size)
{
    // Every NUL and CR goes, the bytes after them moving down in place.
    const char* end = text + size;
    char* out = std::find_if(text, text + size, [](char c) { return c == '\0' || c == '\r'; });
    for (const char* at = out; at < end; ++at)
        if (*at != '\0' && *at != '\r')
            *out++ = *at;
    size = static_cast<size_t>(out - text);
}

bool WZLineReader::fill()
{
    if (m_drained)
        return false;
    if (m_inPlace != nullptr)
        return fill_in_place();
    if (m_begin > 0) {
        std::memmove(&m_block[0], &m_block[m_begin], m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_block.size())
        m_block.resize(m_block.size() * 2);
    m_data = &m_block[0];
    m_room = m_block.size();
    const std::streamsize got = m_in.rdbuf()->sgetn(&m_block[m_end],
                                                    static_cast<std::streamsize>(m_block.size() - m_end));
    if (got <= 0) {
        m_drained = true;
        m_in.setstate(std::ios::eofbit);
        failed_here();
        return false;
    }
    note_taken(&m_block[m_end], static_cast<size_t>(got));
    m_end += static_cast<size_t>(got);
    return true;
}

bool WZLineReader::fill_in_place()
{
    // What is pending is the start of a line: carried into the block before
    // more is taken, since the source may let its bytes go then.
    const size_t pending = m_end - m_begin;
    if (pending > 0 && (m_data != &m_block[0] || m_begin > 0)) {
        if (m_block.size() < pending)
            m_block.resize(std::max(pending, 2 * m_block.size()));
        std::memmove(&m_block[0], m_data + m_begin, pending);
    }
    if (pending > 0) {
        m_data = &m_block[0];
        m_room = m_block.size();
    }
    m_begin = 0;
    m_end = pending;
    char* bytes = m_rest;
    size_t size = m_restSize;
    m_rest = nullptr;
    m_restSize = 0;
    if (bytes == nullptr) {
        if (!m_inPlace->take_in_place(bytes, size) || size == 0) {
            m_drained = true;
            m_in.setstate(std::ios::eofbit);
            failed_here();
            return false;
        }
        note_taken(bytes, size);
    }
    if (pending == 0) {
        // Lines are taken where the bytes lie.
        m_data = bytes;
        m_room = size;
        m_end = size;
        return true;
    }
    // The line carried over goes on to its LF (or over all the bytes taken);
    // the bytes after it are taken in place once it is handed out.
    const void* lf = std::memchr(bytes, '\n', size);
    const size_t part = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) + 1 : size;
    if (m_block.size() < pending + part) {
        m_block.resize(std::max(pending + part, 2 * m_block.size()));
        m_data = &m_block[0];
        m_room = m_block.size();
    }
    std::memcpy(&m_block[pending], bytes, part);
    m_end = pending + part;
    if (part < size) {
        m_rest = bytes + part;
        m_restSize = size - part;
    }
    return true;
}

void WZLineReader::note_taken(const char* bytes, size_t n)
{
    // Keep the last four bytes of the input seen so far.
    const size_t keep = std::min(sizeof(m_tail), m_tailSize + n);
    char tail[sizeof(m_tail)];
    for (size_t k = 0; k < keep; ++k) {
        const size_t fromEnd = keep - k; // 1 = the last byte
        tail[k] = fromEnd <= n ? bytes[n - fromEnd] : m_tail[m_tailSize - (fromEnd - n)];
    }
    std::memcpy(m_tail, tail, keep);
    m_tailSize = keep;
    m_consumed += static_cast<long long>(n);
}

size_t WZLineReader::first_control_byte(const char* text, size_t size, bool& backslash, int width)
{
    if (width >= 32)
        return find_control_byte<32>(text, size, backslash);
    return width >= 16 ? find_control_byte<16>(text, size, backslash) : find_control_byte<8>(text, size, backslash);
}

__attribute__((noinline)) bool WZLineReader::next_other(const char*& text, size_t& size)
{
    m_noBackslash = false;
    if (m_line != nullptr) {
        if (m_failed || !WZSerialisationEntry::read_line(m_in, *m_line)) {
            failed_here();
            return false;
        }
        // A line cut by a failed read is no line.
        if (m_in.eof() && failed_here())
            return false;
        text = m_line->data();
        size = m_line->size();
        return true;
    }
    // What next() looked at holds no whole clean line: the LF is looked for
    // alone, in the bytes read and in more as needed.
    size_t scanned = 0; // bytes of the pending line already searched for a LF
    for (;;) {
        if (m_atEnd)
            return false;
        char* start = m_data + m_begin;
        const size_t pending = m_end - m_begin;
        if (const void* lf = std::memchr(start + scanned, '\n', pending - scanned)) {
            size_t length = static_cast<size_t>(static_cast<const char*>(lf) - start);
            const size_t room = m_room - m_begin; // readable from start on
            m_begin += length + 1;
            // Lines are mostly clean: they are looked over a word at a time first.
            if (may_need_cleaning(start, length, room))
                clean(start, length);
            text = start;
            size = length;
            return true;
        }
        scanned = pending;
        if (!fill()) {
            m_atEnd = true;
            if (m_begin == m_end || m_failed)
                return false;
            char* last = m_data + m_begin;
            size_t length = m_end - m_begin;
            m_begin = m_end;
            clean(last, length);
            text = last;
            size = length;
            return true;
        }
    }
}

bool WZLineReader::next(std::string& line)
{
    const char* text = nullptr;
    size_t size = 0;
    if (!next(text, size))
        return false;
    if (text != line.data())
        line.assign(text, size);
    return true;
}

bool WZLineReader::at_end() const
{
    return m_failed || (m_line != nullptr ? m_in.eof() : m_atEnd);
}

bool WZLineReader::failed_here()
{
    if (!m_failed && wz_stream_read_failure(m_in) != 0) {
        m_failed = true;
        m_in.setstate(std::ios::badbit);
    }
    return m_failed;
}

bool WZLineReader::ends_with_close_line()
{
    // A block reader that saw the input's last four bytes (or all of it)
    // needs no seek.
    const long long seen = static_cast<long long>(m_tailSize);
    if (m_line == nullptr && m_drained && (m_tailSize == sizeof(m_tail) || seen == m_consumed))
        return m_consumed > 0 && close_line_in_tail(std::string(m_tail, m_tailSize), m_consumed, seen);
    std::istream& is = m_in;
    is.clear();
    is.seekg(0, std::ios::end);
    const std::streamoff size = is.tellg();
    if (size <= 0)
        return false;
    const std::streamoff back = std::min<std::streamoff>(size, 4);
    is.seekg(size - back);
    std::string tail(static_cast<size_t>(back), '\0');
    is.read(&tail[0], back);
    is.setstate(std::ios::eofbit);
    return close_line_in_tail(tail, size, back);
}
