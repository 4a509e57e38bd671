// The part of a damaged document text that still reads (WZDBSalvage).
//   WZDBSalvage - every record the damage left whole is kept and none it
//                 touched (cuts at every tenth, a cut where a record begins,
//                 a zeroed 4 KB block, a zeroed record, a record's class
//                 overwritten, records overwritten with letters through
//                 the line break before the next one, lines appended),
//                 read without the text's sum
//                 and told as so many of the records the text was written
//                 with, with the records it lacks named; nothing when its
//                 start or its type is gone; a text of an earlier build,
//                 which carries no count, is told without one; a text
//                 whose own record is damaged reads with its copy's, matched
//                 to it or not (none of its records the copy's, or another
//                 document's records under the copy's numbers), and is
//                 another document's only by its own record; a record
//                 glued from two by letters, or with a value that does not
//                 read, is that record's damage and nothing of it is kept;
//                 two texts of one document
//                 joined hold every record of both at its later version,
//                 and a text of another document is joined with nothing; a
//                 text with every second record's class changed costs a few
//                 reads, its failures told in one line and not a record
//                 each, and an end asked between two slices, or at any
//                 piece of a read of the whole text, stops it with nothing
//                 read
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/fileutils/wzreadgoon.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/noterecords.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A saved document of notes n0, n1, ... and when it was written.
struct SavedText
{
    std::string text;
    WZDate written;
    dbtest::NoteRecords records;
};

SavedText saved_text(const std::string& path, int notes)
{
    wztest::TestClock clock;
    SavedText saved;
    {
        WZDatabase db("T");
        EXPECT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < notes; ++i)
            dbtest::add_note(db, "n" + std::to_string(i), "Add note");
        EXPECT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        saved.written = db.get_last_write();
        EXPECT_EQ(WZErrC_ok, db.unload());
    }
    saved.text = wztest::read_file(path);
    saved.records = dbtest::note_records(saved.text);
    return saved;
}

} // namespace

// Each damage keeps the bytes it does not touch where they were: the notes
// expected are those whose records it left whole, and nothing reads when
// it touched the start of the text or the database record.
TEST(WZDBSalvage, TellsHowManyOfTheRecordsItWasWrittenWithWereRead)
{
    const std::string path = wztest::temp_dir() + "/salvaged.zavozar";
    const SavedText saved = saved_text(path, 150);
    const std::string& text = saved.text;
    const std::vector<std::pair<size_t, size_t>>& records = saved.records.records;
    ASSERT_EQ(151u, records.size());
    ASSERT_EQ("n0", saved.records.notes.front());
    ASSERT_EQ("n149", saved.records.notes.back());
    const size_t block = 4096;
    ASSERT_GT(text.size(), 3 * block) << "a zeroed block lies within the records";

    struct Row
    {
        std::string name;
        std::string damaged;
    };
    std::vector<Row> rows;
    for (int tenth = 1; tenth < 10; ++tenth)
        rows.push_back({"cut at " + std::to_string(tenth * 10) + " %", text.substr(0, text.size() * tenth / 10)});
    rows.push_back({"cut where the last record begins", text.substr(0, records.back().first)});
    rows.push_back({"cut where the 76th record begins", text.substr(0, records[75].first)});
    rows.push_back({"cut within its last line", text.substr(0, records[75].first - 1)});
    for (const size_t at : {block, 2 * block}) {
        std::string zeroed = text;
        zeroed.replace(at, block, block, '\0');
        rows.push_back({"the 4 KB block at " + std::to_string(at) + " zeroed", zeroed});
    }
    {
        std::string zeroed = text;
        const auto record = records[10];
        zeroed.replace(record.first, record.second - record.first, record.second - record.first, '\0');
        rows.push_back({"the 10th note zeroed", zeroed});
    }
    {
        std::string overwritten = text;
        overwritten.replace(records[4].first + 5, 8, "XXXXXXXX");
        rows.push_back({"the 4th note's class overwritten in place", overwritten});
    }
    // Letters written over a record through the line break before the
    // next one: the records after it begin where they did.
    for (const size_t note : {5u, 60u}) {
        std::string overwritten = text;
        const auto record = records[note];
        const size_t from = record.first + (record.second - record.first) / 2;
        overwritten.replace(from, record.second - from, std::string(record.second - from, 'q'));
        rows.push_back(
            {"the end of note " + std::to_string(note) + " and its line break overwritten with letters", overwritten});
    }
    {
        std::string overwritten = text;
        const size_t from = records[20].first + 3;
        overwritten.replace(from, records[23].first - from, std::string(records[23].first - from, 'z'));
        rows.push_back({"three notes overwritten with letters up to the next record", overwritten});
    }
    rows.push_back({"a line appended", text + "a line a sync program appended\n"});
    rows.push_back({"an unknown record appended", text + "@O:\n{NoSuchClass\n\x01\xff\n"});
    {
        std::string flipped = text;
        flipped[1] = static_cast<char>(flipped[1] ^ 0x20);
        rows.push_back({"the first line changed", flipped});
    }
    {
        std::string other = text;
        const std::string type = "!AppType!T\n";
        for (size_t at = other.find(type); at != std::string::npos; at = other.find(type, at + 1))
            other[at + type.size() - 2] = 'Z';
        rows.push_back({"another application's document", other});
    }

    const WZDatabase like("T");
    const WZDBSalvage all = WZDBSalvage::of_text(like, text);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const dbtest::LeftWhole left = dbtest::left_whole(text, saved.records, row.damaged);
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, row.damaged);
        EXPECT_FALSE(get_wzerror()->is_error()) << "the tries leave nothing pending";
        if (!left.reads) {
            EXPECT_FALSE(salvage.reads());
            EXPECT_TRUE(salvage.text().empty());
            continue;
        }
        ASSERT_TRUE(salvage.reads());
        EXPECT_EQ(WZApplication::get_hostname(), salvage.writer());
        EXPECT_TRUE(salvage.written() == saved.written);
        EXPECT_EQ(std::string::npos, salvage.text().find("!TextSum!")) << "read as a text without a sum";
        // What it kept reads as a document of those notes and no other.
        WZDatabase reread("T");
        std::istringstream is(salvage.text());
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        EXPECT_EQ(left.notes, overlaytest::notes_of(reread));
        EXPECT_EQ(static_cast<int>(left.notes.size()) + 1, salvage.records_read())
            << "the database record and the notes";

        EXPECT_EQ(151, salvage.records_written());
        const bool whole = left.lost.empty();
        EXPECT_EQ(whole, salvage.whole());
        EXPECT_EQ(whole ? std::string("all 151 records it was written with were read")
                        : std::to_string(left.notes.size() + 1) + " of the 151 records it was written with were read",
                  salvage.told());
        // What the whole text holds and this does not: ten named, then how
        // many more.
        EXPECT_EQ(dbtest::first_ten(left.lost), WZDBSalvage::named(salvage.lacks(all)));
    }
}

// A text written before texts carried their count of records (its sum
// lines out, as an earlier build wrote it) still reads, cut where it is;
// it is told as so many of the records found in it, never as all of the
// records it was written with.
TEST(WZDBSalvage, ATextOfAnEarlierBuildStillReadsAndIsToldWithoutACount)
{
    const SavedText saved = saved_text(wztest::temp_dir() + "/earlier.zavozar", 12);
    const std::string earlier = wztest::unsummed(saved.text);
    ASSERT_EQ(std::string::npos, earlier.find("!TextSum!"));
    const WZDatabase like("T");
    struct Row
    {
        const char* name;
        std::string text;
        int read;
        int found;
    };
    const size_t seventh = earlier.find("\n!t!n6\n");
    ASSERT_NE(std::string::npos, seventh);
    const Row rows[] = {
        {"as written", earlier, 13, 13},
        {"cut within its seventh note", earlier.substr(0, seventh), 7, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, row.text);
        ASSERT_TRUE(salvage.reads());
        EXPECT_EQ(row.read, salvage.records_read());
        EXPECT_EQ(-1, salvage.records_written());
        EXPECT_EQ(row.read == row.found, salvage.whole());
        EXPECT_EQ(std::to_string(row.read) + " of the " + std::to_string(row.found)
                      + " records found in it were read; it does not say how many it was written with (a text of an "
                        "earlier build does not)",
                  salvage.told());
        WZDatabase reread("T");
        std::istringstream is(salvage.text());
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        EXPECT_EQ(std::vector<std::string>(saved.records.notes.begin(), saved.records.notes.begin() + row.read - 1),
                  overlaytest::notes_of(reread));
    }
}

// Two texts of one document, each holding records the other lacks, join
// into one that holds every record of both: of a note both hold, the
// later version. A text of another document (made elsewhere, its notes
// under the same numbers) is joined with nothing, whatever its name.
TEST(WZDBSalvage, JoinedTextsHoldEveryRecordOfBothAndTheVersionChangedLast)
{
    wztest::TestClock clock;
    const std::string dir = wztest::temp_dir();
    std::string early;
    std::string late;
    std::string elsewhere;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(dir + "/joined.zavozar", true));
        for (int i = 0; i < 5; ++i)
            dbtest::add_note(db, "a" + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
        early = wztest::read_file(dir + "/joined.zavozar");
        clock.advance(60);
        dbtest::edit_note(db, 2, "a1 edited", "Edit note");
        for (int i = 0; i < 3; ++i)
            dbtest::add_note(db, "b" + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
        late = wztest::read_file(dir + "/joined.zavozar");
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    {
        // Another document's notes, made later: numbers 1 to 7 are taken
        // by other notes in the others.
        clock.advance(60);
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(dir + "/other.zavozar", true));
        for (int i = 0; i < 10; ++i)
            dbtest::add_note(db, "z" + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(true, false, false));
        elsewhere = wztest::read_file(dir + "/other.zavozar");
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const dbtest::NoteRecords earlyNotes = dbtest::note_records(early);
    const dbtest::NoteRecords lateNotes = dbtest::note_records(late);
    const dbtest::NoteRecords elsewhereNotes = dbtest::note_records(elsewhere);
    ASSERT_EQ(2, lateNotes.ids[1]) << "the note edited is a1";
    // The notes expected by number, worked out from the texts: the base's,
    // then the other's it lacks by number; a1 as edited in either order.
    const auto by_number = [](std::initializer_list<const dbtest::NoteRecords*> texts) {
        std::map<int, std::string> notes;
        for (const dbtest::NoteRecords* text : texts)
            for (size_t k = 0; k < text->ids.size(); ++k)
                notes.emplace(text->ids[k], text->notes[k]);
        return notes;
    };
    std::map<int, std::string> both = by_number({&lateNotes, &earlyNotes});
    ASSERT_EQ(earlyNotes.ids.front(), elsewhereNotes.ids.front()) << "the other document's notes take the same numbers";

    struct Row
    {
        const char* name;
        const std::string& base;
        const std::string& other;
        bool sameDocument;
        std::map<int, std::string> notes;
    };
    const Row rows[] = {
        {"the earlier text joined with the later", early, late, true, both},
        {"the later text joined with the earlier", late, early, true, both},
        {"another document's notes of the same numbers", late, elsewhere, false, by_number({&lateNotes})},
    };
    const WZDatabase like("T");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDBSalvage::Join join = WZDBSalvage::join(like, WZDBSalvage::of_text(like, row.base),
                                                         WZDBSalvage::of_text(like, row.other));
        EXPECT_FALSE(get_wzerror()->is_error());
        EXPECT_EQ(row.sameDocument, join.sameDocument);
        EXPECT_TRUE(join.leftOutOfBase.empty());
        EXPECT_TRUE(join.leftOutOfOther.empty());
        WZDatabase reread("T");
        std::istringstream is(join.text);
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        EXPECT_EQ(row.notes, dbtest::living_notes(reread));
    }
}

// A text whose own record, the database's, is damaged (zeroed with the
// block it lies in, zeros within it, letters over it) reads with the
// database record of its auto-saved copy: every record left whole is read,
// and told as read of the records it was written with, never as all of
// them. The records left whole match it to its copy; with a copy of
// another document (its own notes under the same numbers) it still reads,
// its own record being no evidence, but is matched to nothing, and its
// join with that copy says so.
TEST(WZDBSalvage, ATextWhoseOwnRecordIsDamagedReadsWithItsCopysRecord)
{
    wztest::TestClock clock;
    // A document of n0..n29 (the copy), then of n0..n59 saved later; and
    // another document of 30 notes, made later still.
    std::string copyText;
    SavedText saved;
    {
        const std::string path = wztest::temp_dir() + "/own.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 60; ++i) {
            dbtest::add_note(db, "n" + std::to_string(i), "Add note");
            if (i == 29) {
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
                copyText = wztest::read_file(path);
                clock.advance(600);
            }
        }
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
        saved.text = wztest::read_file(path);
        saved.records = dbtest::note_records(saved.text);
    }
    clock.advance(600);
    std::string anotherText;
    {
        const std::string path = wztest::temp_dir() + "/another.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 30; ++i)
            dbtest::add_note(db, "n" + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
        anotherText = wztest::read_file(path);
    }
    const std::vector<std::pair<size_t, size_t>>& records = saved.records.records;
    ASSERT_EQ(61u, records.size());
    ASSERT_GT(records[50].first, 4096u) << "the zeroed block ends within the notes";

    struct Row
    {
        std::string name;
        std::string damaged;
    };
    std::vector<Row> rows;
    rows.push_back({"the first 4 KB zeroed", std::string(saved.text).replace(0, 4096, 4096, '\0')});
    rows.push_back({"100 zeros within it", std::string(saved.text).replace(records[0].first + 30, 100, 100, '\0')});
    {
        const size_t from = records[0].first + 3;
        const size_t to = records[0].second;
        rows.push_back({"letters over it", std::string(saved.text).replace(from, to - from, to - from, 'q')});
    }
    const WZDatabase like("T");
    const WZDBSalvage ofCopy = WZDBSalvage::of_text(like, copyText);
    const WZDBSalvage ofAnother = WZDBSalvage::of_text(like, anotherText);
    ASSERT_TRUE(ofCopy.reads());
    ASSERT_TRUE(ofAnother.reads());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const dbtest::LeftWhole left = dbtest::left_whole(saved.text, saved.records, row.damaged);
        ASSERT_FALSE(left.reads);
        EXPECT_FALSE(WZDBSalvage::of_text(like, row.damaged).reads()) << "nothing reads without a database record";
        const WZDBSalvage withAnother = WZDBSalvage::of_text(like, row.damaged, &ofAnother);
        ASSERT_TRUE(withAnother.reads());
        EXPECT_FALSE(withAnother.matches(ofAnother)) << "its records are other objects under the copy's numbers";
        EXPECT_TRUE(WZDBSalvage::join(like, withAnother, ofAnother).unmatched);
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, row.damaged, &ofCopy);
        EXPECT_FALSE(get_wzerror()->is_error());
        ASSERT_TRUE(salvage.reads());
        EXPECT_FALSE(salvage.own_record());
        EXPECT_TRUE(salvage.writer().empty());
        EXPECT_FALSE(salvage.whole());
        WZDatabase reread("T");
        std::istringstream is(salvage.text());
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        EXPECT_EQ(left.notes, overlaytest::notes_of(reread));
        // The start of the text says how many records it was written with.
        const bool startKept = row.damaged.compare(0, records[0].first, saved.text, 0, records[0].first) == 0;
        EXPECT_EQ(startKept ? std::to_string(left.notes.size()) + " of the 61 records it was written with were read"
                            : std::to_string(left.notes.size())
                                  + " records were read; its start, which says how many it was written with, is "
                                    "damaged, with its own record",
                  salvage.told());
        EXPECT_TRUE(salvage.matches(ofCopy));
        EXPECT_FALSE(salvage.matches(ofAnother));
        EXPECT_FALSE(WZDBSalvage::join(like, salvage, ofCopy).unmatched);
    }
}

namespace {

// A saved text of `notes` notes, every second one's class line changed to
// a class the program does not know, and the notes left whole; the text as
// saved in `saved`, when given.
std::string half_damaged(const std::string& path, int notes, std::vector<std::string>& whole,
                         std::string* saved = nullptr)
{
    std::string text = saved_text(path, notes).text;
    if (saved != nullptr)
        *saved = text;
    whole.clear();
    int note = 0;
    const std::string line = "@O:\n{WZDBNote\n";
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1), ++note) {
        if (note % 2 == 1)
            text.replace(at + line.size() - 1, 0, "Renamed");
        else
            whole.push_back("n" + std::to_string(note));
    }
    return text;
}

std::vector<std::string> notes_read(const WZDBSalvage& salvage)
{
    std::vector<std::string> notes;
    for (const WZDBSalvage::Record& record : salvage.read_records())
        notes.push_back(WZDBSalvage::named({record}));
    return notes;
}

// Every record offered to the handlers as it is raised or passed on, and
// every line logged.
class Offered : public WZErrHandler
{
public:
    Offered()
        : WZErrHandler(/*immediate=*/true, /*intermediate=*/true, /*delayed=*/false, /*manageDeletion=*/false)
    {
        get_wzerror()->add_handler(this);
    }
    ~Offered() override { get_wzerror()->remove_handler(this); }
    Offered(const Offered&) = delete;
    Offered& operator=(const Offered&) = delete;
    int handle(WZErrDetails& record) override
    {
        ++offers;
        return record.get_value();
    }
    int log(WZErrDetails& record) override
    {
        logged.push_back(record.get_details(WZErrAspectSystem));
        return record.get_value();
    }
    int offers = 0;
    std::vector<std::string> logged;
};

} // namespace

// Every second note's class changed: the notes left whole are read, in a
// few slices (reads of parts, and runs of records looked at on their own),
// not a read a record; no record raised is offered to the handlers (the
// error log, standard error) as it is raised or passed on, and the
// failures are told in one line, with their count.
TEST(WZDBSalvage, ATextWithEverySecondRecordDamagedCostsAFewSlicesAndOneLogLine)
{
    const int notes = 600;
    std::vector<std::string> whole;
    const std::string text = half_damaged(wztest::temp_dir() + "/half.zavozar", notes, whole);
    ASSERT_EQ(300u, whole.size());
    WZDatabase like("T");
    Offered offered;
    int slices = 0;
    const WZDBReadPace pace([&slices] {
        ++slices;
        return true;
    });
    const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
    EXPECT_FALSE(salvage.stopped());
    const std::vector<std::string> read = notes_read(salvage);
    ASSERT_EQ(whole.size(), read.size());
    for (size_t k = 0; k < whole.size(); ++k)
        EXPECT_EQ(0u, read[k].find("note \"" + whole[k] + "\"")) << read[k];
    // The whole text, the database record alone, the records looked at on
    // their own in runs of 256, and the ones that read together: each read
    // asks at each piece it reads.
    const int pieces = static_cast<int>((text.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes);
    EXPECT_LE(slices, 3 * pieces + (notes + 255) / 256 + 1);
    EXPECT_EQ(0, offered.offers);
    ASSERT_EQ(1u, offered.logged.size());
    EXPECT_NE(std::string::npos, offered.logged[0].find("reads of its parts failed")) << offered.logged[0];
    EXPECT_NE(std::string::npos, offered.logged[0].find("Could not identify object WZDBNoteRenamed"))
        << offered.logged[0];
    EXPECT_EQ(0, get_wzerror()->get_num_pending());
}

// An end asked between two slices (the window's Close, Quit, a signal)
// stops the salvage there: it reads nothing and asks nothing more; so too
// where the text's own record is damaged and it is read with its copy's.
TEST(WZDBSalvage, AnEndBetweenTwoSlicesStopsItWithNothingRead)
{
    std::vector<std::string> whole;
    std::string saved;
    const std::string text = half_damaged(wztest::temp_dir() + "/stopped.zavozar", 600, whole, &saved);
    WZDatabase like("T");
    {
        // The database record's class line changed: it does not read, and
        // the notes read with the copy's.
        std::string ownDamaged = text;
        const size_t own = ownDamaged.find("@O:\n{");
        ASSERT_NE(std::string::npos, own);
        ASSERT_NE(0, ownDamaged.compare(own, 14, "@O:\n{WZDBNote\n")) << "the first record is the database's";
        ownDamaged.insert(own + 5, "Renamed");
        const WZDBSalvage copy = WZDBSalvage::of_text(like, saved);
        ASSERT_TRUE(copy.reads());
        for (const int answered : {0, 1, 2, 4}) {
            SCOPED_TRACE("its own record damaged, a no after " + std::to_string(answered) + " slices");
            int asked = 0;
            const WZDBReadPace pace([&asked, answered] { return asked++ < answered; });
            const WZDBSalvage salvage = WZDBSalvage::of_text(like, ownDamaged, &copy);
            EXPECT_TRUE(salvage.stopped());
            EXPECT_FALSE(salvage.reads());
            EXPECT_TRUE(salvage.read_records().empty());
            EXPECT_EQ(answered + 1, asked) << "nothing asked after the no";
        }
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, ownDamaged, &copy);
        EXPECT_FALSE(salvage.stopped());
        ASSERT_TRUE(salvage.reads());
        EXPECT_FALSE(salvage.own_record());
        EXPECT_EQ(whole.size(), salvage.read_records().size());
    }
    for (const int answered : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("a no after " + std::to_string(answered) + " slices");
        int asked = 0;
        const WZDBReadPace pace([&asked, answered] { return asked++ < answered; });
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
        EXPECT_TRUE(salvage.stopped());
        EXPECT_FALSE(salvage.reads());
        EXPECT_TRUE(salvage.read_records().empty());
        EXPECT_EQ(answered + 1, asked) << "nothing asked after the no";
    }
    {
        SCOPED_TRACE("a signal's end request");
        WZEndRequest::ask();
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
        WZEndRequest::withdraw();
        EXPECT_TRUE(salvage.stopped());
        EXPECT_FALSE(salvage.reads());
    }
    // Not stopped, it reads the notes left whole.
    const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
    EXPECT_FALSE(salvage.stopped());
    EXPECT_EQ(whole.size(), salvage.read_records().size());
    get_wzerror()->clear_all();
}

namespace {

// Where within a record of `text` (its bytes [begin, end)) the line of a
// tag begins: the `!`; npos when the record holds none.
size_t line_of(const std::string& text, std::pair<size_t, size_t> record, const std::string& tag)
{
    const size_t at = text.find("\n!" + tag + "!", record.first);
    return at == std::string::npos || at >= record.second ? std::string::npos : at + 1;
}

// Where the last line of a record begins: the line before its closing one.
size_t last_line(const std::string& text, std::pair<size_t, size_t> record)
{
    return text.rfind('\n', record.second - 4) + 1;
}

} // namespace

// A record that reads but holds what no writer makes is that record's
// damage, known from the record alone: letters from inside one note's
// container line to inside a later one's last line glue the two into one
// record of the first note's number (no container or creation line, a
// line of letters); letters from where a line begins make a line of no
// entry a writer writes; letters inside a value make a value its field
// does not read. Such a record is not read, and joined with the copy (the
// text as it was saved) the note comes back as the copy has it, none of
// the letters with it, never as a later version or a deletion of the
// text's; the same with a text of an earlier build, which carries no count.
TEST(WZDBSalvage, ARecordHoldingWhatNoWriterMakesIsThatRecordsDamage)
{
    const SavedText saved = saved_text(wztest::temp_dir() + "/glued.zavozar", 30);
    const std::string& text = saved.text;
    const auto& records = saved.records.records;
    ASSERT_EQ(31u, records.size());
    // Note nk is records[k + 1].
    const auto note = [&records](int k) { return records[static_cast<size_t>(k) + 1]; };
    struct Row
    {
        std::string name;
        size_t from;
        size_t to;
        // The notes the letters touch, by their index.
        std::vector<int> damaged;
    };
    std::vector<Row> rows;
    ASSERT_NE(std::string::npos, line_of(text, note(10), "WZDBObject+C"));
    rows.push_back({"letters from inside n10's container line to inside n13's last line",
                    line_of(text, note(10), "WZDBObject+C") + 5,
                    last_line(text, note(13)) + 5,
                    {10, 11, 12, 13}});
    rows.push_back({"letters from where n10's container line begins to inside n12's last line",
                    line_of(text, note(10), "WZDBObject+C"),
                    last_line(text, note(12)) + 5,
                    {10, 11, 12}});
    for (const std::string tag : {"WZDBObject+CT", "WZDBObject+I"}) {
        const size_t line = line_of(text, note(10), tag);
        ASSERT_NE(std::string::npos, line) << tag;
        const size_t value = line + tag.size() + 2;
        rows.push_back({"a letter inside n10's value of " + tag, value + 1, value + 2, {10}});
    }
    const WZDatabase like("T");
    for (const bool earlier : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + (earlier ? ", a text of an earlier build" : ""));
            const std::string damaged = std::string(text).replace(row.from, row.to - row.from, row.to - row.from, 'q');
            const std::string copy = earlier ? wztest::unsummed(text) : text;
            const WZDBSalvage salvage = WZDBSalvage::of_text(like, earlier ? wztest::unsummed(damaged) : damaged);
            ASSERT_TRUE(salvage.reads());
            std::vector<std::string> expected;
            for (int k = 0; k < 30; ++k)
                if (std::find(row.damaged.begin(), row.damaged.end(), k) == row.damaged.end())
                    expected.push_back("n" + std::to_string(k));
            WZDatabase reread("T");
            std::istringstream is(salvage.text());
            ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
            EXPECT_EQ(expected, overlaytest::notes_of(reread));
            EXPECT_EQ(std::string::npos, salvage.text().find('q')) << "nothing of a damaged record is kept";
            EXPECT_FALSE(salvage.whole());

            const WZDBSalvage::Join join = WZDBSalvage::join(like, salvage, WZDBSalvage::of_text(like, copy));
            EXPECT_TRUE(join.sameDocument);
            EXPECT_EQ(std::string::npos, join.text.find('q'));
            EXPECT_TRUE(join.laterInBase.empty()) << WZDBSalvage::named(join.laterInBase);
            EXPECT_TRUE(join.deletedInBase.empty()) << WZDBSalvage::named(join.deletedInBase);
            EXPECT_TRUE(join.deletedAfter.empty()) << WZDBSalvage::named(join.deletedAfter);
            EXPECT_EQ(row.damaged.size(), join.added.size()) << WZDBSalvage::named(join.added);
            WZDatabase joined("T");
            std::istringstream joinedIs(join.text);
            ASSERT_EQ(WZErrC_ok, joined.read(joinedIs, false, false));
            std::map<int, std::string> all;
            for (size_t k = 0; k < saved.records.ids.size(); ++k)
                all[saved.records.ids[k]] = saved.records.notes[k];
            EXPECT_EQ(all, dbtest::living_notes(joined)) << "every note as the copy has it";
            get_wzerror()->clear_all();
        }
    }
}

// A first session's two notes (the copy), and a later session's 98 beyond
// the first 4 KB, the copy's records (two notes and the document's own
// record) all within it: the block zeroed, the
// text holds none of the copy's records, and nothing in it says it is
// another document's. It still reads with its copy's record, every record
// the zeros left whole; it is not matched to the copy, which its join
// says, and the join holds every note either text holds. A text whose own
// record reads and was created apart from the copy's is another
// document's, and joined with nothing.
TEST(WZDBSalvage, ATextHoldingNoneOfItsCopysRecordsIsNotMatchedYetReads)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/two then more.zavozar";
    std::string copyText;
    SavedText saved;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 100; ++i) {
            dbtest::add_note(db, "n" + std::to_string(i), "Add note");
            if (i == 1) {
                // The first session closes; a later one makes the rest.
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
                copyText = wztest::read_file(path);
                ASSERT_EQ(WZErrC_ok, db.unload());
                clock.advance(600);
                ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
            }
        }
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
        saved.text = wztest::read_file(path);
        saved.records = dbtest::note_records(saved.text);
    }
    ASSERT_LT(saved.records.records[2].second, 4096u) << "the copy's records lie within the first 4 KB";
    ASSERT_GT(saved.text.size(), 4096u + 2048u);
    const std::string damaged = std::string(saved.text).replace(0, 4096, 4096, '\0');
    const dbtest::LeftWhole left = dbtest::left_whole(saved.text, saved.records, damaged);
    ASSERT_FALSE(left.notes.empty());
    ASSERT_EQ("n0", left.lost.empty() ? "" : left.lost.front().substr(6, 2));

    const WZDatabase like("T");
    const WZDBSalvage ofCopy = WZDBSalvage::of_text(like, copyText);
    const WZDBSalvage salvage = WZDBSalvage::of_text(like, damaged, &ofCopy);
    ASSERT_TRUE(salvage.reads());
    EXPECT_FALSE(salvage.own_record());
    WZDatabase reread("T");
    std::istringstream is(salvage.text());
    ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
    EXPECT_EQ(left.notes, overlaytest::notes_of(reread));
    EXPECT_TRUE(salvage.same_document(ofCopy)) << "nothing says it is another document's";
    EXPECT_FALSE(salvage.matches(ofCopy));

    const WZDBSalvage::Join join = WZDBSalvage::join(like, salvage, ofCopy);
    EXPECT_TRUE(join.sameDocument);
    EXPECT_TRUE(join.unmatched);
    EXPECT_TRUE(join.differ());
    EXPECT_TRUE(join.leftOutOfBase.empty());
    EXPECT_TRUE(join.leftOutOfOther.empty());
    WZDatabase joined("T");
    std::istringstream joinedIs(join.text);
    ASSERT_EQ(WZErrC_ok, joined.read(joinedIs, false, false));
    std::vector<std::string> expected = left.notes;
    expected.insert(expected.begin(), {"n0", "n1"});
    std::vector<std::string> notes;
    for (const auto& held : dbtest::living_notes(joined))
        notes.push_back(held.second);
    std::sort(notes.begin(), notes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, notes);

    // The copy's own text, and a text of another document whose own record
    // reads: matched, and not of this document, each on its own evidence.
    EXPECT_TRUE(ofCopy.matches(WZDBSalvage::of_text(like, saved.text)));
    clock.advance(600);
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(wztest::temp_dir() + "/another.zavozar", true));
        dbtest::add_note(db, "z0", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const WZDBSalvage another = WZDBSalvage::of_text(like, wztest::read_file(wztest::temp_dir() + "/another.zavozar"));
    EXPECT_FALSE(another.same_document(ofCopy));
    EXPECT_FALSE(another.matches(ofCopy));
    get_wzerror()->clear_all();
}

// A large text, changed after its save only by a line appended, is read
// whole by a slice of the salvage: the pace is asked at each piece of that
// read, not once a read, so that an end is heard within a piece whatever
// the text's size; a no in the middle of the read stops the salvage with
// nothing read and nothing asked after it.
TEST(WZDBSalvage, AnEndDuringAReadOfTheWholeTextStopsItWithinAPiece)
{
    const int notes = 200;
    std::string text = saved_text(wztest::temp_dir() + "/large.zavozar", notes).text;
    // Each note's text made 5 000 characters long: a text of about 1 MB.
    const std::string value = "\n!t!n";
    for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1))
        text.insert(text.find('\n', at + 1), std::string(5000, 'x'));
    text += "a line a sync program appended\n";
    ASSERT_GT(text.size(), 15 * C_ReadPieceBytes);
    WZDatabase like("T");
    int asked = 0;
    {
        const WZDBReadPace pace([&asked] {
            ++asked;
            return true;
        });
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
        ASSERT_FALSE(salvage.stopped());
        ASSERT_EQ(static_cast<size_t>(notes), salvage.read_records().size());
    }
    EXPECT_GE(static_cast<size_t>(asked), text.size() / C_ReadPieceBytes) << "asked at every piece of a read";
    for (const int answered : {asked / 2, asked - 1}) {
        SCOPED_TRACE("a no after " + std::to_string(answered) + " of " + std::to_string(asked) + " asks");
        int count = 0;
        const WZDBReadPace pace([&count, answered] { return count++ < answered; });
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, text);
        EXPECT_TRUE(salvage.stopped());
        EXPECT_FALSE(salvage.reads());
        EXPECT_TRUE(salvage.read_records().empty());
        EXPECT_EQ(answered + 1, count) << "nothing asked after the no";
    }
    get_wzerror()->clear_all();
}
