#pragma once

#include "LibCore/diagnostics/wzbyteorder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The lines of an object text as its reader takes them: each up to a LF (a
// last line without LF counts), with every NUL and CR removed (the writer
// writes neither; one that came in some other way never cuts a line). A
// read of the stream that fails (its buffer a WZReadFailing that says so,
// as a file's does) ends the lines: the line it cut is not handed out, and
// the stream is marked bad. Two ways to get them from a stream:
//  - line by line (std::getline into a buffer), never reading past the line
//    handed out, so that the stream can be read on afterwards;
//  - in large blocks, each line handed out where it lies in the block,
//    without a string per line. The stream is read past the last line
//    handed out, so the caller owns the rest of it.
// Both give the same lines and the same end-of-input answers. A block
// reader over a stream buffer that is an InPlace (a text already held in
// memory) takes its lines where the buffer's bytes lie, without a copy into
// its block: only a line split between two runs of bytes is carried over
// into the block, and handed out from there.
class WZLineReader
{
public:
    // A stream buffer whose bytes a block reader may take where they lie.
    class InPlace
    {
    public:
        virtual ~InPlace() = default;
        // Whether its bytes can be taken in place now; when not, the reader
        // reads the stream as any other.
        virtual bool gives_in_place() const = 0;
        // The next bytes of the input, after every byte read before through
        // the stream or taken here: the reader's to change (it cleans its
        // lines in place), valid until the next call. False at the input's
        // end and once a read fails (told as its WZReadFailing tells it).
        virtual bool take_in_place(char*& bytes, size_t& size) = 0;
    };

    // Large enough that a read costs little per byte, small enough to add
    // little to the peak memory of a load (and of the verifying load of a
    // save) of a small document.
    static const size_t C_DefaultBlock = 64 * 1024;

    // Line by line, into the caller's buffer (reused across readers).
    WZLineReader(std::istream& in, std::string& buffer);
    // In blocks of (at first) blockSize bytes; a longer line grows the block.
    WZLineReader(std::istream& in, size_t blockSize);
    ~WZLineReader();
    WZLineReader(const WZLineReader&) = delete;
    WZLineReader& operator=(const WZLineReader&) = delete;

    // The next line, valid until the next call. False when nothing more
    // could be read.
    bool next(const char*& text, size_t& size);
    // The same as a string.
    bool next(std::string& line);

    // True when the last call reached the end of the input: its line had
    // no LF after it, or there was nothing more (the stream's eof flag
    // after a line was read from it), or a read failed.
    bool at_end() const;
    // True once a read of the stream failed: what was handed out is all
    // that was read, and the input did not end there.
    bool read_failed() const { return m_failed; }
    // True when the last line of the whole input, trailing CR and LF left
    // out, is a "}" line, as seen in the input's last four bytes. Only
    // meaningful once at_end() holds; a line-by-line reader looks at the
    // stream's end and leaves it there.
    bool ends_with_close_line();

    // True when the last line handed out is known to hold no backslash
    // (the scan that found its end found none); false when not known.
    bool line_has_no_backslash() const { return m_noBackslash; }

    std::istream& stream() { return m_in; }

    // The scan that finds a line's end in a block: the first byte below 14
    // (LF, CR and NUL are) among the whole eight-byte words of the size
    // bytes at text, or size when none; backslash tells whether a backslash
    // lies before it (true when none is found). A line is scanned 32 bytes
    // at a time, then sixteen, where the processor has it, and eight at a
    // time last; width 16 starts at sixteen and 8 scans eight at a time
    // only, each giving the same answer.
    static size_t first_control_byte(const char* text, size_t size, bool& backslash, int width = 32);

private:
    template <int width>
    static size_t find_control_byte(const char* text, size_t pending, bool& backslash);
    // next() for every line but a whole clean one in the bytes read.
    bool next_other(const char*& text, size_t& size);
    bool fill();
    // fill() from an InPlace: the next bytes where they lie, or the line
    // begun in the bytes taken so far carried into the block with the bytes
    // that end it.
    bool fill_in_place();
    // The input's last bytes and its count, kept up with bytes taken.
    void note_taken(const char* bytes, size_t size);
    // Whether a read of the stream has failed; the first time it is seen
    // the stream is marked bad.
    bool failed_here();
    static void clean(char* text, size_t& size);

    std::istream& m_in;
    std::string* m_line;    // line by line: the line buffer
    std::string m_block;    // in blocks: the bytes read and not yet handed out
    char* m_data = nullptr; // the bytes lines are taken from: m_block's, or a source's in place
    size_t m_room = 0;      // bytes readable from m_data on
    size_t m_begin = 0;     // first byte of m_data not handed out
    size_t m_end = 0;       // end of the bytes read into m_data
    InPlace* m_inPlace = nullptr;
    char* m_rest = nullptr; // in place: the bytes taken after a line carried over
    size_t m_restSize = 0;
    bool m_drained = false; // the stream has nothing more
    bool m_atEnd = false;
    bool m_failed = false; // a read of the stream failed
    bool m_noBackslash = false;
    long long m_consumed = 0; // bytes taken from the stream before and by this reader
    char m_tail[4] = {};      // the last bytes taken from the stream
    size_t m_tailSize = 0;
};

// Whether any of the eight bytes of word is below 14 (CR and NUL are): the
// classic test for a zero byte, applied to the bytes minus 14 (the lowest
// bit set is exact).
inline uint64_t wz_control_bits(uint64_t word)
{
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t highs = 0x8080808080808080ULL;
    return (word - 14 * ones) & ~word & highs;
}

// The bits wz_control_bits sets for the backslashes of word (the lowest one
// exact, and any one set below a byte only when a backslash lies below it).
inline uint64_t wz_backslash_bits(uint64_t word)
{
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t highs = 0x8080808080808080ULL;
    const uint64_t x = word ^ (ones * static_cast<unsigned char>('\\'));
    return (x - ones) & ~x & highs;
}

// Where the first byte below 14 of the pending bytes at text lies, looked
// for 32 bytes at a time, then sixteen, where the processor has it and
// width allows, and a word at a time last; pending when none lies in their
// whole words (the last bytes, fewer than eight, are left to the caller).
// backslash tells whether a backslash lies before the byte found. Every
// width gives the same answer. Inline: it is most of the cost of a line.
template <int width>
inline size_t WZLineReader::find_control_byte(const char* text, size_t pending, bool& backslash)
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
    // A line of a record mostly ends in its first 32 bytes: both halves are
    // looked at together, and taken apart only where a control byte lies.
    for (; width >= 32 && at + 32 <= pending; at += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16));
        const __m128i controlLow = _mm_cmpeq_epi8(_mm_min_epu8(low, thirteen), low);
        const __m128i controlHigh = _mm_cmpeq_epi8(_mm_min_epu8(high, thirteen), high);
        const __m128i slashes = _mm_or_si128(_mm_cmpeq_epi8(low, slash), _mm_cmpeq_epi8(high, slash));
        if (_mm_movemask_epi8(_mm_or_si128(controlLow, controlHigh)) == 0) {
            before = before || _mm_movemask_epi8(slashes) != 0;
            continue;
        }
        const uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(controlLow))
                               | static_cast<uint32_t>(_mm_movemask_epi8(controlHigh)) << 16;
        const uint32_t slashBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, slash)))
                                   | static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, slash))) << 16;
        const unsigned first = static_cast<unsigned>(__builtin_ctz(found));
        backslash = before || (slashBits & ((1u << first) - 1)) != 0;
        return at + first;
    }
    for (; width >= 16 && at + 16 <= pending; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, thirteen), bytes)));
        const unsigned slashBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, slash)));
        if (found != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(found));
            backslash = before || (slashBits & ((1u << first) - 1)) != 0;
            return at + first;
        }
        before = before || slashBits != 0;
    }
#endif
    for (; at + 8 <= pending; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        const uint64_t found = wz_control_bits(word);
        const uint64_t slashBits = wz_backslash_bits(word);
        if (found != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctzll(found));
            backslash = before || (slashBits & ((1ULL << first) - 1)) != 0;
            return at + first / 8;
        }
        before = before || slashBits != 0;
    }
    return pending;
}

inline bool WZLineReader::next(const char*& text, size_t& size)
{
    // Nearly every line lies whole in the block read, without CR or NUL:
    // it ends at the first byte below 14 when that is its LF, and one pass
    // over it finds both. Everything else takes next_other, kept out of
    // this path so that the line it hands out costs no more than the scan.
    // Inline: the readers of a record's lines call it once per line.
    if (m_line == nullptr && !m_atEnd) {
        char* start = m_data + m_begin;
        const size_t pending = m_end - m_begin;
        bool backslash = true;
        const size_t control = find_control_byte<32>(start, pending, backslash);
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
