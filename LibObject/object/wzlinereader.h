#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// The lines of an object text as its reader takes them: each up to a LF (a
// last line without LF counts), with every NUL and CR removed (the writer
// writes neither; one that came in some other way never cuts a line). Two ways to get them from a stream:
//  - line by line (std::getline into a buffer), never reading past the line
//    handed out, so that the stream can be read on afterwards;
//  - in large blocks, each line handed out where it lies in the block,
//    without a string per line. The stream is read past the last line
//    handed out, so the caller owns the rest of it.
// Both give the same lines and the same end-of-input answers.
class WZLineReader
{
public:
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
    // after a line was read from it).
    bool at_end() const;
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
    // lies before it (true when none is found). A line is scanned sixteen
    // bytes at a time where the processor has it; sixteens false scans
    // eight at a time only, which gives the same answer.
    static size_t first_control_byte(const char* text, size_t size, bool& backslash, bool sixteens = true);

private:
    // next() for every line but a whole clean one in the bytes read.
    bool next_other(const char*& text, size_t& size);
    bool fill();
    static void clean(char* text, size_t& size);

    std::istream& m_in;
    std::string* m_line;    // line by line: the line buffer
    std::string m_block;    // in blocks: the bytes read and not yet handed out
    size_t m_begin = 0;     // first byte not handed out
    size_t m_end = 0;       // end of the bytes read into m_block
    bool m_drained = false; // the stream has nothing more
    bool m_atEnd = false;
    bool m_noBackslash = false;
    long long m_consumed = 0; // bytes taken from the stream before and by this reader
    char m_tail[4] = {};      // the last bytes taken from the stream
    size_t m_tailSize = 0;
};
