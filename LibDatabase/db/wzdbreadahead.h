#pragma once

#include "LibCore/fileutils/wzfilein.h"
#include "LibObject/object/wzlinereader.h"

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string>
#include <sys/types.h>
#include <vector>

// A document's text read ahead of its load, on a thread of its own while
// the window's thread turns its event loop, with the file's stamp (device,
// inode, size, modification and change times) as it was before and after
// the read. The load parses it (WZDatabase::set_next_read_ahead) only while
// the file at its path still has that stamp; else it reads the file itself,
// as it does when nothing is held here.
//
// Each byte is read once, straight into the piece of memory that holds it
// (pieces of at most C_PieceBytes, never a copy a character at a time), at
// the pace of its thread: WZDBReadPace::go_on() is asked before every read
// of C_ReadPieceBytes. What is held answers for the file:
//  - its whole text, in pieces: the load reads them in place (Text) and
//    lets each go once it has read past it, so that the text and the
//    objects made of it are never both held whole;
//  - for a file that is no document (its first line is not a document's),
//    its first piece only, whose first line the load refuses as it would
//    refuse the file's: the rest of the file is never read;
//  - for a text larger than the memory the program can take (its size
//    past what the machine and the process's limits allow, or a piece that
//    could not be had), nothing but that refusal (ENOMEM): the load tells
//    "<path> could not be read: there is not enough memory for it." as a
//    read that failed, and nothing of the document changes.
// Nothing is held when the file cannot be opened or read, when the read was
// stopped (WZDBReadPace::go_on answered no), or when the file changed while
// it was read: what the load then finds (a file that is not there, a read
// that fails, a folder at the path) is found and told by the load itself,
// as before. Nothing here throws and nothing is told.
//
//   WZDBReadAhead ahead = WZDBReadAhead::of_file(db_file);  // on the worker
//   db.set_next_read_ahead(std::move(ahead));                // then, before
//   db.load(...);                                            // the load
class WZDBReadAhead
{
public:
    // The most a piece holds.
    static constexpr std::size_t C_PieceBytes = 1024 * 1024;

    WZDBReadAhead() = default;
    WZDBReadAhead(WZDBReadAhead&&) = default;
    WZDBReadAhead& operator=(WZDBReadAhead&&) = default;

    // The file at `path` read at the pace of this thread.
    static WZDBReadAhead of_file(const std::string& path);

    bool held() const { return m_held; }
    const std::string& path() const { return m_path; }
    // Whether the file at the path is still the one read: the same file
    // (device and inode) of the same size, neither written nor touched
    // since (modification and change times, to the nanosecond).
    bool still_the_file() const;
    // The cause of the refusal held (ENOMEM), 0 for a text.
    int refusal() const { return m_refusal; }
    // The bytes held, in one string (a copy: the load reads the pieces in
    // place).
    std::string text() const;

    class Text;

private:
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedSec = 0;
        long modifiedNsec = 0;
        long long changedSec = 0;
        long changedNsec = 0;

        bool operator==(const Stamp& other) const;
    };
    // False when the path cannot be looked at.
    static bool stamp_of(const std::string& path, Stamp& stamp);

    struct Piece
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    std::string m_path;
    std::vector<Piece> m_pieces;
    Stamp m_stamp;
    int m_refusal = 0;
    bool m_held = false;
};

// The text held by a read ahead, handed to its reader a slice of at most
// C_ReadPieceBytes at a time from where it lies: before each slice it asks
// WZDBReadPace::go_on(), and a no ends the input for good as a read of the
// file that failed (WZReadFailing, ECANCELED), as does the refusal held
// (ENOMEM) at once. It takes the read ahead's pieces, and lets each go once
// the reader has gone past it: the last one stays, for a look at the text's
// end; a seek back into a piece let go fails. A line reader takes the
// slices in place (WZLineReader::InPlace), asked for the same way.
class WZDBReadAhead::Text : public std::streambuf, public WZReadFailing, public WZLineReader::InPlace
{
public:
    explicit Text(WZDBReadAhead& ahead);

    int read_failure() const override { return m_failure; }
    const std::string& read_source() const override { return m_source; }

    bool gives_in_place() const override { return true; }
    bool take_in_place(char*& bytes, size_t& size) override;

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Where the piece `index` starts in the text.
    off_type start_of(std::size_t index) const { return static_cast<off_type>(index * C_PieceBytes); }

    std::vector<Piece> m_pieces;
    std::string m_source;
    off_type m_size = 0;
    // The piece the next slice comes from, and where in it.
    std::size_t m_piece = 0;
    std::size_t m_next = 0;
    int m_failure = 0;
};
