#pragma once

#include "LibDate/date/wzdate.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WZDatabase;
class WZDBObject;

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
// The first record, the database's, carries the writer and the time of
// the write. When it does not read (zeroed, overwritten, its start gone),
// the text is read with the database record (and what comes before it) of
// its auto-saved copy, when one is given. The writer and time are then not
// known, nor whether the text is the copy's document's or another's: it
// matches the copy (matches) when the records read show it to be of the
// copy's document: they hold more objects the copy holds (the same number,
// made by the same maker at the same time) than numbers the copy holds for
// other objects; or, holding none of the copy's numbers, the text ends with
// the mark of the copy's history of steps (see WZDBLineage). A text that
// does not match is still read: what it holds is asked about, never set
// aside.
//
// A record is kept only when it is whole on its own, known from the
// record alone: it reads as an object of the program and holds no line a
// writer never makes (it lacks its creation, or its container beside its
// parent; it holds a line that is no field; a value its field does not
// read, or a field line cut within its tag, which its object does not
// write back). Letters written from inside one record to inside a later
// one make a record of the first one's number that still reads; it is
// that record's damage, and nothing of it is kept.
//
// The other records are kept when they read: all at once when they do,
// else in halves down to each on its own (beside the database record), so
// that one damaged record costs a few reads, not one a record. A record cut by zeros is tried on its own first, never beside
// another it could join. A part reads when its read succeeds and gives
// one object a record (no record swallowed by another); when the records
// that read on their own do not read together, the longest run of them
// from the start that does is kept. Each try is a read into a separate
// database of the database's type (the database's own reader): nothing is
// written, and nothing of the database changes. The objects of that read
// are the records kept, in the text's order. Records that do not read as an
// object of the program on their own (a class line changed) are left out
// before the halving, which then finds the rest reading together at once: a
// text with every second record damaged costs a few reads, not one a record.
//
// The salvage goes in slices bounded by their work (each piece of at most
// C_ReadPieceBytes that a read of a part takes, a run of records looked at
// on their own) and asks WZDBReadPace::go_on() before each: a no (an end
// of the window or of the program) stops it with nothing read (stopped()),
// within a piece however large the text.
// What its reads raise is told once, as a count and the first few, never a
// line a read (WZErrQuiet).
//
// How many records the text was written with is its count
// (WZDBTextSum::locate_count): a text of an earlier build carries none,
// and then what it lost of whole records or at its end is not known.
//
//   const WZDBSalvage copy = WZDBSalvage::of_file(db, copyPath);
//   const WZDBSalvage salvage = WZDBSalvage::of_file(db, path, &copy);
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
        // The record's bytes as the text holds them: a view into the
        // salvage's text (text()), which `bytes` keeps, so that a record
        // handed on costs no copy of them; and which of the records found
        // in the text it is (counted from 0, the text's own database record
        // first when found).
        std::string_view text;
        std::shared_ptr<const std::string> bytes;
        int at = -1;
    };

    // Two texts of one document joined (join): what the joined text holds,
    // and what each text holds that the other lacks, as the user is told.
    struct Join
    {
        // The joined text; empty when the base does not read.
        std::string text;
        // The other text is of the base's document (same_document):
        // nothing of it is joined otherwise.
        bool sameDocument = false;
        // The base holds records, its own database record is damaged, and
        // what it holds does not match it to the other (matches): nothing
        // says it is another document's, nor that it is the other's.
        bool unmatched = false;
        // Living records of the base that the other lacks.
        std::vector<Record> onlyInBase;
        // Of the records both hold: the base's version is later (changed
        // after the other), the base's version is a deletion of a record
        // the other holds living, the other's version is later (taken).
        std::vector<Record> laterInBase;
        std::vector<Record> deletedInBase;
        std::vector<Record> laterInOther;
        // Living records of the other that the base lacks: taken, or known
        // to have been deleted after the other was written (the base lost
        // nothing where they would be) and left out.
        std::vector<Record> added;
        std::vector<Record> deletedAfter;
        // Records that cannot be put beside the rest (another record has
        // their number, or they do not read with the rest), by whose text
        // held them.
        std::vector<Record> leftOutOfBase;
        std::vector<Record> leftOutOfOther;

        // The two texts differ in what they hold: either holds a record, a
        // later version or a deletion the other lacks, or they are of two
        // documents.
        bool differ() const
        {
            return !sameDocument || unmatched || !onlyInBase.empty() || !laterInBase.empty() || !deletedInBase.empty()
                   || !deletedAfter.empty() || !laterInOther.empty() || !added.empty() || !leftOutOfOther.empty();
        }
    };

    // The text of the file at path, read as `like`'s type; nothing read
    // when the file cannot be read (read_failure then says why). With
    // `copy`, a text whose own database record does not read is read with
    // the copy's (see above).
    static WZDBSalvage of_file(const WZDatabase& like, const std::string& path, const WZDBSalvage* copy = nullptr);
    static WZDBSalvage of_text(const WZDatabase& like, const std::string& text, const WZDBSalvage* copy = nullptr);
    // The same with a text handed over: it is let go as soon as it has
    // been taken without its sum lines, so that the salvage holds one text.
    static WZDBSalvage of_text(const WZDatabase& like, std::string&& text, const WZDBSalvage* copy = nullptr);

    // Some part reads: the database record at least.
    bool reads() const { return m_databaseRead; }
    // The text's own database record read (not the copy's in its place).
    bool own_record() const { return m_own; }
    // The salvage was stopped at one of its slices (an end asked):
    // nothing of it was read.
    bool stopped() const { return m_stopped; }
    // Nothing is missing: every record the text was written with reads
    // (every record found in it, when it does not say how many).
    bool whole() const;
    // The part that reads, without the sum lines; empty when none does.
    const std::string& text() const;
    // The records of the text read, the records found in it, and the count
    // it was written with (-1 when it carries none), the database record
    // counted in each (in the first only when it is the text's own).
    int records_read() const { return m_read; }
    int records() const { return m_records; }
    long records_written() const { return m_writtenWith; }
    // The object records read, in the text's order.
    const std::vector<Record>& read_records() const { return m_held; }
    // The records of objects that `other` holds and this does not hold at
    // all (told by their number), in other's order; deleted ones are no
    // loss and are left out.
    std::vector<Record> lacks(const WZDBSalvage& other) const;
    // Whether two texts are of one document as far as they tell: two of
    // different creations (the creation of the document their own
    // database records carry, both read) are not; nothing else says a
    // text is another document's, so any other two are.
    bool same_document(const WZDBSalvage& other) const;
    // Whether the text is shown to be of the other's document: by the
    // creations their own database records carry, when both carry their
    // own; else by its objects (see above).
    bool matches(const WZDBSalvage& other) const;
    // The base's text as far as it reads joined with the other's, when the
    // other is of the same document (else the base's alone):
    //  - of a record both hold, the later version in the one order of
    //    versions (wzdb_impl::order_of; the base's when neither is later,
    //    told as the base's change when the two differ), a deletion being a
    //    version like any other;
    //  - every record of the other the base lacks, after the base's own,
    //    but for one the base was written without: a text lists its
    //    records in the order their objects were made, so a record the
    //    other holds between two records that the base holds (or between
    //    the base's start and one), with nothing of the base lost between
    //    them, was no longer in the base when it was written; so was one
    //    after the last the base holds, with nothing of the base lost up to
    //    its end, when its number is below the next number the base's own
    //    database record gives (it was made before the base was written).
    //    A base that found fewer records than it was written with, none of
    //    them damaged, had records cut out whole, which leave no trace of
    //    where they lay: there nothing is known to have been written
    //    without, and every record of the other it lacks is taken.
    //    It was deleted and dropped with its deletion (a deletion is kept a
    //    week as a deleted record), and stays out;
    //  - a record of the other whose number the base holds for another
    //    object is left out, and so is what does not read with the rest.
    // `like` reads the joined text again.
    static Join join(const WZDatabase& like, const WZDBSalvage& base, const WZDBSalvage& other);
    // How much of the text was read, in words: "all 60 records it was
    // written with were read", "44 of the 60 records it was written with
    // were read", or for a text without its count "45 of the 45 records
    // found in it were read; it does not say how many it was written with
    // (a text of an earlier build does not)"; for a text whose start is
    // damaged, "24 records were read; its start, which says how many it was
    // written with, is damaged, with its own record".
    std::string told() const;
    // A count of records in words: "1 record", "12 records".
    static std::string counted(size_t count);
    // Records named as the user knows them (`exercise "Adding to 10"
    // (number 12)`), the first ten (or `most`), then "and k more"; empty
    // for none or most 0.
    static const size_t C_Named = 10;
    static std::string named(const std::vector<Record>& records, size_t most = C_Named);
    // The write the text records, its host and its time (a stamp of that
    // host's clock): blank and empty when it records none, or its own
    // database record did not read.
    const std::string& writer() const { return m_writer; }
    const WZDate& written() const { return m_written; }
    // The cause (an errno) of a read of the file that failed, 0 when it was
    // read whole: a text that failed to read is not known to be damaged,
    // and what was read of it is no part of it to open.
    int read_failure() const { return m_failure; }

private:
    class Reading;

    // of_text of `given`; `owned`, when given, is the same text, let go as
    // soon as it has been taken without its sum lines. With judged, every
    // record of the text is known to be as its writer wrote it (each was
    // found whole in the text it comes from).
    static WZDBSalvage salvaged(const WZDatabase& like, const std::string& given, std::string* owned,
                                const WZDBSalvage* copy, bool judged);

    // The object of a record read; null for none.
    const WZDBObject* object(int id) const;
    // The records read show the text to be of the other's document (see
    // above).
    bool objects_agree(const WZDBSalvage& other) const;
    // Both texts carry the creation of the document in their own database
    // records.
    bool both_created(const WZDBSalvage& other) const;
    // Nothing of the text was lost between the records found at `from`
    // and `to` (-1: the text's start, or its end).
    bool lost_nothing(int from, int to) const;
    // The base was written without a record of the other numbered `id`,
    // whose nearest records the base holds before and after it in the
    // other's order are found at `before` and `after` (-1: none; see join).
    bool written_without(int before, int after, int id) const;

    // Shared with the records read, which are views into it.
    std::shared_ptr<const std::string> m_text;
    bool m_databaseRead = false;
    bool m_own = false;
    int m_records = 0;
    int m_read = 0;
    long m_writtenWith = -1;
    std::vector<Record> m_held;
    // The parts the part that reads is made of: what comes before the
    // first record, the database record, and the journal mark that ends it.
    std::string m_head;
    std::string m_database;
    std::string m_end;
    // Per record found in the text: it was read whole, with nothing lost
    // after it up to the next; the start (up to and with the text's own
    // database record) and the end (the journal mark) came through.
    std::vector<bool> m_sound;
    // How many records before the k-th found were not sound.
    std::vector<int> m_unsoundBefore;
    bool m_soundStart = false;
    bool m_soundEnd = false;
    // The number its own database record gives the next object made: every
    // object made before the text was written has a lower one; -1 when its
    // own record did not read.
    int m_nextId = -1;
    // The creation of the document its database record carries; empty
    // when it carries none.
    std::string m_identity;
    std::string m_writer;
    WZDate m_written = WZDate(WZDate::E_Blank);
    // The read that holds the objects of the records kept.
    std::shared_ptr<const WZDatabase> m_objects;
    int m_failure = 0;
    bool m_stopped = false;
};
