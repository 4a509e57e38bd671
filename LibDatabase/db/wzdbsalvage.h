#pragma once

#include "LibDate/date/wzdate.h"

#include <memory>
#include <string>
#include <vector>

class WZDatabase;

// What a document text that does not read still holds: every record of it
// that reads as a record of a document of the database's type, and who
// wrote it when. A text changed after it was saved (a line appended by a
// sync program, a block overwritten or zeroed by a disk, an end cut off) is
// refused whole by its sum; the records the damage did not touch are still
// the document as it was written.
//
// The text is taken without its sum lines (the line that says a sum
// follows, the count of records and the sum, wherever the damage left
// them), so that it reads as a text with no sum, as a document edited by
// hand does once they are removed. Its records are the bytes from each line
// that opens one (WZDBTextSum::record_starts) to the next; after a hole
// written with other bytes than zeros (letters written over a record and
// the line break after it) the next record is found by its opening line
// and the class line after it, wherever that lies. A NUL ends a
// record's bytes: the writer never writes one, and a run of zeros (a block
// a disk zeroed) must not join the head of the record it starts in to the
// tail of the record it ends in, which could read as one record holding
// parts of both. The record before the zeros is kept only when it is whole
// without what they took; the bytes after them up to the next record are
// the tail of a record whose start they took, and are left out. A record
// whose bytes do not end a line was cut within it. The journal mark after
// the last record stays the text's end; lines added after it (by a sync
// program) are no record and are left out.
//
// The first record, the database's, must read: it carries the writer and
// the time of the write. The others are kept when they read: all at once
// when they do, else in halves down to each on its own (beside the
// database record), so that one damaged record costs a few reads, not one a
// record. A record cut by zeros is tried on its own first, never beside
// another it could join. A part reads when its read succeeds and gives
// one object a record (no record swallowed by another); when the records
// that read on their own do not read together, the longest run of them
// from the start that does is kept. Each try is a read into a separate
// database of the database's type: nothing is written, and nothing of the
// database changes. Records that do not read as an object of the program on
// their own (a class line changed) are left out before the halving, which
// then finds the rest reading together at once: a text with every second
// record damaged costs a few reads, not one a record.
//
// The salvage goes in slices (a read of a part, a run of records looked at
// on their own) and asks WZDBReadPace::go_on() before each: a no (an end of
// the window or of the program) stops it with nothing read (stopped()).
// What its reads raise is told once, as a count and the first few, never a
// line a read (WZErrQuiet).
//
// How many records the text was written with is its count
// (WZDBTextSum::locate_count): a text of an earlier build carries none,
// and then what it lost of whole records or at its end is not known.
//
//   const WZDBSalvage salvage = WZDBSalvage::of_file(db, path);
//   if (salvage.reads()) ... salvage.text(), salvage.told()
class WZDBSalvage
{
public:
    // An object record that was read: its object's number, what the user
    // knows it by, and whether the object is a deleted one.
    struct Record
    {
        int id = -1;
        // Empty until named (named() names the ones it shows, from the
        // read that holds the object): naming every record of a large
        // text would cost more than reading it.
        std::string name;
        std::shared_ptr<const WZDatabase> source;
        bool deleted = false;
        // Who made the object when (its creation stamp and host), and when
        // it was last changed: the same number held by two texts is one
        // object only when made by the same maker at the same time.
        WZDate madeAt = WZDate(WZDate::E_Blank);
        std::string madeBy;
        WZDate changed = WZDate(WZDate::E_Blank);
        // The record's bytes as the text holds them; empty when they could
        // not be told apart from the others' (see joined).
        std::string text;
    };

    // The text of the file at path, read as `like`'s type; nothing read
    // when the file cannot be read (read_failure then says why).
    static WZDBSalvage of_file(const WZDatabase& like, const std::string& path);
    static WZDBSalvage of_text(const WZDatabase& like, const std::string& text);

    // Some part reads: the database record at least.
    bool reads() const { return m_read > 0; }
    // The salvage was stopped between two of its slices (an end asked):
    // nothing of it was read.
    bool stopped() const { return m_stopped; }
    // Nothing is missing: every record the text was written with reads
    // (every record found in it, when it does not say how many).
    bool whole() const;
    // The part that reads, without the sum lines; empty when none does.
    const std::string& text() const { return m_text; }
    // The records read, the records found in the text, and the count it
    // was written with (-1 when it carries none), the database record
    // counted in each.
    int records_read() const { return m_read; }
    int records() const { return m_records; }
    long records_written() const { return m_writtenWith; }
    // The object records read, in the text's order.
    const std::vector<Record>& read_records() const { return m_held; }
    // The records of objects that `other` holds and this does not hold at
    // all (told by their number), in other's order; deleted ones are no
    // loss and are left out.
    std::vector<Record> lacks(const WZDBSalvage& other) const;
    // A text that holds every record of `base` and every record of `other`
    // that base lacks (by its number): base's text as far as it reads,
    // with the other's records after its own. Of an object both hold, the
    // version changed last is taken (base's when both were changed at the
    // same time): each text may hold changes the other lacks, and a record
    // carries the time of its own last change. A record of the other whose
    // number base holds for another object (made by another maker or at
    // another time) cannot be taken beside it, nor can a record whose bytes
    // could not be told apart: those are left out, in `leftOut`. The text
    // joined is read again as `like`'s type, and what does not read with
    // the rest is left out too. Empty when base does not read.
    static std::string joined(const WZDatabase& like, const WZDBSalvage& base, const WZDBSalvage& other,
                              std::vector<Record>& leftOut);
    // How much of the text was read, in words: "all 60 records it was
    // written with were read", "44 of the 60 records it was written with
    // were read", or for a text without its count "45 of the 45 records
    // found in it were read; it does not say how many it was written with
    // (a text of an earlier build does not)".
    std::string told() const;
    // Records named as the user knows them (`exercise "Adding to 10"
    // (number 12)`), the first ten, then "and k more".
    static std::string named(const std::vector<Record>& records);
    // The write the text records, its host and its time (a stamp of that
    // host's clock): blank and empty when it records none.
    const std::string& writer() const { return m_writer; }
    const WZDate& written() const { return m_written; }
    // The cause (an errno) of a read of the file that failed, 0 when it was
    // read whole: a text that failed to read is not known to be damaged,
    // and what was read of it is no part of it to open.
    int read_failure() const { return m_failure; }

private:
    class Reading;

    std::string m_text;
    int m_records = 0;
    int m_read = 0;
    long m_writtenWith = -1;
    std::vector<Record> m_held;
    // The parts the part that reads is made of: what comes before the
    // first record, the database record, and the journal mark that ends it.
    std::string m_head;
    std::string m_database;
    std::string m_end;
    std::string m_writer;
    WZDate m_written = WZDate(WZDate::E_Blank);
    int m_failure = 0;
    bool m_stopped = false;
};
