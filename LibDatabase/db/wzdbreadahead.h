#pragma once

#include <string>
#include <sys/types.h>

// A document's text read whole ahead of its load, on a thread of its own
// while the window's thread turns its event loop, with the file's stamp
// (device, inode, size, modification and change times) as it was before
// and after the read. The load parses it (WZDatabase::set_next_read_ahead)
// only while the file at its path still has that stamp; else it reads the
// file itself, as it does when nothing is held here.
//
// Nothing is held when the file cannot be opened or read, when the read was
// stopped (WZDBReadPace::go_on answered no), or when the file changed while
// it was read: a read ahead never fails an opening, and what the load finds
// (a file that is not there, a read that fails, a folder at the path) is
// found and told by the load itself, as before.
//
//   WZDBReadAhead ahead = WZDBReadAhead::of_file(db_file);  // on the worker
//   db.set_next_read_ahead(std::move(ahead));                // then, before
//   db.load(...);                                            // the load
class WZDBReadAhead
{
public:
    WZDBReadAhead() = default;

    // The file at `path` read whole at the pace of this thread.
    static WZDBReadAhead of_file(const std::string& path);

    bool held() const { return m_held; }
    const std::string& path() const { return m_path; }
    // Whether the file at the path is still the one read: the same file
    // (device and inode) of the same size, neither written nor touched
    // since (modification and change times, to the nanosecond).
    bool still_the_file() const;
    // The text read; the load reads it in place.
    std::string& text() { return m_text; }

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

    std::string m_path;
    std::string m_text;
    Stamp m_stamp;
    bool m_held = false;
};
