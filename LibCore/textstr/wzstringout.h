#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// An output stream that writes straight into a string it owns, growing it as
// text comes: no second buffer and no copy at the end as std::ostringstream
// makes (its str() copies the whole text). The stream fails (badbit) only
// when memory runs out. tellp() gives the bytes written so far, so that a
// writer can note where each piece of the text begins.
//
//   WZStringOut out(expectedSize);
//   serialise(out);
//   std::string text = out.take();
class WZStringOut : public std::ostream
{
public:
    // `reserve` bytes are set aside at once, not written (a guess at the
    // final size saves the copies of growing).
    explicit WZStringOut(size_t reserve = 0);
    WZStringOut(const WZStringOut&) = delete;
    WZStringOut& operator=(const WZStringOut&) = delete;

    // The bytes written so far.
    size_t size() const;
    // Hands the text over and starts the stream empty again.
    std::string take();
    // The bytes written so far, valid until the next insertion.
    std::string_view view() const;
    // Sets room aside for `bytes` of text in all (never less than it has).
    void reserve(size_t bytes);
    // Starts the stream empty again, keeping its buffer for the next text
    // (a stream reused for many small texts allocates once).
    void clear_text();

private:
    class Buffer : public std::streambuf
    {
    public:
        explicit Buffer(size_t reserve);
        size_t size() const;
        std::string take();
        std::string_view view() const;
        void reserve(size_t bytes);
        void clear_text();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        // Only the write position can be asked for; the text is not moved in.
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;

    private:
        // The bytes written so far; its capacity is the room set aside.
        std::string m_text;
    };
    Buffer m_buffer;
};
