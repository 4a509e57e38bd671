#pragma once

#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzreadgoon.h"

#include <cstddef>
#include <streambuf>
#include <string>

// The pace of a document's long reads and writes: at an opening, the
// document's text and its journal, read for its lineage, read whole and
// replayed; at a save, the text written, its undo base, its verification
// (the text read back) and the copies (the previous text where it cannot be
// linked, the last-known-good copy). Each asks go_on() before every piece
// of at most C_ReadPieceBytes, through the question of WZFileIn,
// wz_read_file and the file writes and copies (question()) or, for a text
// read whole before, through Text. A no stops a read as one that fails: it
// ends in "<path> could not be read: the read was stopped." (ECANCELED) and
// nothing it read is acted on; the opening stops with every file of the
// set as it is. It stops a write with its target untouched and no part of
// it left ("<path> was not written: the write was stopped."): the save
// stops with the document as it was (see WZDatabase::Saver).
//
// Whoever opens a document sets the answer for the life of a pace: the load
// window lets the window's events through (a signal, a Close, Quit are
// heard there) and answers no once an end of the window or of the program
// is known, so that an end during the opening of a large document or
// journal is acted on at the next piece. The innermost pace of a thread
// answers for that thread's reads and writes; with none, go_on() is true.
// Whatever the pace, go_on() is false once a signal has asked the program
// to end (WZEndRequest): a save of a large document that runs in the
// window's thread, where no event is heard until it returns, stops at its
// next piece.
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

    // Whether this thread's reads and writes go on: false once the
    // program's end is asked (WZEndRequest), else the innermost pace's
    // answer; true with no pace.
    static bool go_on();
    // Whether a pace of this thread lives, or a step of an opening runs on
    // a thread of its own (Elsewhere): a load is under way, which lets
    // events through at its reads with the document half read, or works on
    // the document while the window's thread turns its event loop; what
    // acts on the document from an event (a window's update cycle, an
    // autosave) waits for its end.
    static bool pacing();
    // The question a file read or write asks (WZFileIn, wz_read_file,
    // WZWriteOptions::goOn, the copies): go_on().
    static WZReadGoOn question();

    class Text;
    class Elsewhere;

private:
    WZReadGoOn m_previous;
};

// While one lives, a step of an opening works on a document on a thread of
// its own (WZDBStepThreadQt), or a save writes a document's files there,
// and pacing() is true on every thread: the window's thread, which turns
// its event loop meanwhile, leaves the document to the step (a save's
// files: it makes no other save, cycle or pull until they are written).
class WZDBReadPace::Elsewhere
{
public:
    Elsewhere();
    ~Elsewhere();
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;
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
    // The reader looks where it is and at the text's end, as in a file;
    // after a no it is nowhere.
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::string& m_text;
    std::string m_source;
    // Where the next piece starts.
    std::size_t m_next = 0;
    int m_failure = 0;
};
