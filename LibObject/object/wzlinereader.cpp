#include "LibObject/object/wzlinereader.h"

#include "LibCore/diagnostics/wzbyteorder.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
{
    if (!in.good() || in.rdbuf() == nullptr) {
        m_drained = true;
        return;
    }
    const std::streamoff at = in.tellg();
    m_consumed = at > 0 ? static_cast<long long>(at) : 0;
}

WZLineReader::~WZLineReader() = default;

namespace {

// Whether any of the eight bytes of word is below 14 (CR and NUL are): the
// classic test for a zero byte, applied to the bytes minus 14.
inline uint64_t control_bits(uint64_t word)
{
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t highs = 0x8080808080808080ULL;
    return (word - 14 * ones) & ~word & highs;
}

inline bool has_control_byte(uint64_t word)
{
    return control_bits(word) != 0;
}

// The bits control_bits sets for the backslashes of word (the lowest one
// exact, and any one set below a byte only when a backslash lies below it).
inline uint64_t backslash_bits(uint64_t word)
{
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t highs = 0x8080808080808080ULL;
    const uint64_t x = word ^ (ones * static_cast<unsigned char>('\\'));
    return (x - ones) & ~x & highs;
}

// Where the first byte below 14 of the pending bytes at text lies, looked
// for a word at a time (the lowest bit control_bits sets is exact), and
// sixteen bytes at a time first where the processor has it and sixteens
// holds; pending when none lies in their whole words (the last bytes, fewer
// than eight, are left to the caller). backslash tells whether a backslash
// lies before the byte found. Both widths give the same answer.
template <bool sixteens>
inline size_t find_control_byte(const char* text, size_t pending, bool& backslash)
{
    backslash = true;
    // The word scan needs the first byte in a word's low byte; elsewhere
    // lines take the general way.
    if (!C_LowByteFirst)
        return pending;
    bool before = false; // a backslash in the bytes passed over
    size_t at = 0;
#if defined(__SSE2__)
    // A byte is below 14 when its unsigned minimum with 13 is itself.
    const __m128i thirteen = _mm_set1_epi8(13);
    const __m128i slash = _mm_set1_epi8('\\');
    for (; sixteens && at + 16 <= pending; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, thirteen), bytes)));
        const unsigned slashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, slash)));
        if (found != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(found));
            backslash = before || (slashes & ((1u << first) - 1)) != 0;
            return at + first;
        }
        before = before || slashes != 0;
    }
#endif
    for (; at + 8 <= pending; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        const uint64_t found = control_bits(word);
        const uint64_t slashes = backslash_bits(word);
        if (found != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctzll(found));
            backslash = before || (slashes & ((1ULL << first) - 1)) != 0;
            return at + first / 8;
        }
        before = before || slashes != 0;
    }
    return pending;
}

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
        return has_control_byte((word & line) | ~line);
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
        if (has_control_byte(word))
            return true;
    }
    std::memcpy(&word, text + size - 8, sizeof word);
    return has_control_byte(word);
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
    if (m_begin > 0) {
        std::memmove(&m_block[0], &m_block[m_begin], m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_block.size())
        m_block.resize(m_block.size() * 2);
    const std::streamsize got = m_in.rdbuf()->sgetn(&m_block[m_end],
                                                    static_cast<std::streamsize>(m_block.size() - m_end));
    if (got <= 0) {
        m_drained = true;
        m_in.setstate(std::ios::eofbit);
        return false;
    }
    const size_t n = static_cast<size_t>(got);
    // Keep the last four bytes of the input seen so far.
    const size_t keep = std::min(sizeof(m_tail), m_tailSize + n);
    char tail[sizeof(m_tail)];
    for (size_t k = 0; k < keep; ++k) {
        const size_t fromEnd = keep - k; // 1 = the last byte
        tail[k] = fromEnd <= n ? m_block[m_end + n - fromEnd] : m_tail[m_tailSize - (fromEnd - n)];
    }
    std::memcpy(m_tail, tail, keep);
    m_tailSize = keep;
    m_end += n;
    m_consumed += got;
    return true;
}

size_t WZLineReader::first_control_byte(const char* text, size_t size, bool& backslash, bool sixteens)
{
    return sixteens ? find_control_byte<true>(text, size, backslash) : find_control_byte<false>(text, size, backslash);
}

bool WZLineReader::next(const char*& text, size_t& size)
{
    // Nearly every line lies whole in the block read, without CR or NUL:
    // it ends at the first byte below 14 when that is its LF, and one pass
    // over it finds both. Everything else takes next_other, kept out of
    // this path so that the line it hands out costs no more than the scan.
    if (m_line == nullptr && !m_atEnd) {
        char* start = &m_block[m_begin];
        const size_t pending = m_end - m_begin;
        bool backslash = true;
        const size_t control = find_control_byte<true>(start, pending, backslash);
        if (control < pending && start[control] == '\n') {
            m_begin += control + 1;
            text = start;
            size = control;
            m_noBackslash = !backslash;
            return true;
        }
    }
    return next_other(text, size);
}

__attribute__((noinline)) bool WZLineReader::next_other(const char*& text, size_t& size)
{
    m_noBackslash = false;
    if (m_line != nullptr) {
        if (!WZSerialisationEntry::read_line(m_in, *m_line))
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
        char* start = &m_block[m_begin];
        const size_t pending = m_end - m_begin;
        if (const void* lf = std::memchr(start + scanned, '\n', pending - scanned)) {
            size_t length = static_cast<size_t>(static_cast<const char*>(lf) - start);
            const size_t room = m_block.size() - m_begin; // readable from start on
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
            if (m_begin == m_end)
                return false;
            char* last = &m_block[m_begin];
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
    return m_line != nullptr ? m_in.eof() : m_atEnd;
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
