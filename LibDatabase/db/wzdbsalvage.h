#pragma once

#include "LibDate/date/wzdate.h"

#include <string>

class WZDatabase;

// What a document text that does not read still holds: its longest part
// that reads as a document of the database's type, and who wrote it when.
// A text changed after it was saved (a line appended by a sync program, a
// block overwritten by a disk, an end cut off) is refused whole by its sum;
// the records before the damage are still the document as it was written.
//
// The text is taken without its sum lines (the line that says a sum
// follows, and the sum, wherever the damage left it), so that it reads as a
// text with no sum, as a document edited by hand does once they are
// removed. When it
// does not read whole, it is cut after the last record such that every
// record up to it reads. Each try is a read into a separate database of the
// database's type: nothing is written, and nothing of the database changes.
// What the text needs to count as read at all is its database record, the
// first: it carries the writer and the time of the write.
//
//   const WZDBSalvage salvage = WZDBSalvage::of_file(db, path);
//   if (salvage.reads()) ... salvage.text(), salvage.records_read() of salvage.records()
class WZDBSalvage
{
public:
    // The text of the file at path, read as `like`'s type; nothing read
    // when the file cannot be read (read_failure then says why).
    static WZDBSalvage of_file(const WZDatabase& like, const std::string& path);
    static WZDBSalvage of_text(const WZDatabase& like, const std::string& text);

    // Some part reads: the database record at least.
    bool reads() const { return m_read > 0; }
    // Every record of the text reads.
    bool whole() const { return m_read == m_records && m_read > 0; }
    // The part that reads, without the sum lines; empty when none does.
    const std::string& text() const { return m_text; }
    int records() const { return m_records; }
    int records_read() const { return m_read; }
    // The write the text records, its host and its time (a stamp of that
    // host's clock): blank and empty when it records none.
    const std::string& writer() const { return m_writer; }
    const WZDate& written() const { return m_written; }
    // The cause (an errno) of a read of the file that failed, 0 when it was
    // read whole: a text that failed to read is not known to be damaged,
    // and what was read of it is no part of it to open.
    int read_failure() const { return m_failure; }

private:
    std::string m_text;
    int m_records = 0;
    int m_read = 0;
    std::string m_writer;
    WZDate m_written = WZDate(WZDate::E_Blank);
    int m_failure = 0;
};
