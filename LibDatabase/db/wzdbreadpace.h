#pragma once

#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzreadgoon.h"

#include <cstddef>
#include <streambuf>
#include <string>

// The pace of an opening's long reads: the document's text, and its
// journal, read for its lineage, read whole and replayed. Each asks
// go_on() before every piece of at most C_ReadPieceBytes, through the
// question of WZFileIn and wz_read_file (question()) or, for a text read
// whole before, through Text. A no stops the read as one that fails: it
// ends in "<path> could not be read: the read was stopped." (ECANCELED) and
// nothing it read is acted on; the opening stops with every file of the
// set as it is.
//
// Whoever opens a document sets the answer for the life of a pace: the load
// window lets the window's events through (a signal, a Close, Quit are
// heard there) and answers no once an end of the window or of the program
// is known, so that an end during the opening of a large document or
// journal is acted on at the next piece. The innermost pace of a thread
// answers for that thread's reads; with none, go_on() is true, and nothing
// is asked.
//
//   const WZDBReadPace pace([&hold] { return hold.go_on(); });
//   ... db.load(...) ...
class WZDBReadPace
{
public:
    explicit WZDBReadPace(WZReadGoOn goOn);
    ~WZDBReadPace();
    WZDBReadPace(const WZDBReadPace&) = delete;
    WZDBReadPace& operator=(const WZDBReadPace&) = delete;

    // Whether this thread's reads go on; true with no pace.
    static bool go_on();
    // Whether a pace of this thread lives: a load is under way, which lets
    // events through at its reads with the document half read; what acts
    // on the document from an event (a window's update cycle, an autosave)
    // waits for its end.
    static bool pacing();
    // The question a file read asks (WZFileIn, wz_read_file): empty with no
    // pace, so that a read then asks nothing.
    static WZReadGoOn question();

    class Text;

private:
    WZReadGoOn m_previous;
};

// A text read whole before (a journal), read again from where it lies, a
// piece at a time: before each piece it asks WZDBReadPace::go_on(), and a
// no ends the input for good as a read of `source` that failed
// (WZReadFailing, ECANCELED), which the database's reader tells as such.
// The text must outlive the buffer and is not changed.
class WZDBReadPace::Text : public std::streambuf, public WZReadFailing
{
public:
    Text(std::string& text, std::string source);

    int read_failure() const override { return m_failure; }
    const std::string& read_source() const override { return m_source; }

protected:
    int_type underflow() override;

private:
    std::string& m_text;
    std::string m_source;
    // Where the next piece starts.
    std::size_t m_next = 0;
    int m_failure = 0;
};
