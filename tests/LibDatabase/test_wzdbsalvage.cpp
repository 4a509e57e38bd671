// The part of a damaged document text that still reads (WZDBSalvage).
//   WZDBSalvage - every record the damage left whole is kept and none it
//                 touched (cuts at every tenth, a cut where a record begins,
//                 a zeroed 4 KB block, a zeroed record, a record's class
//                 overwritten, lines appended), read without the text's sum
//                 and told as so many of the records the text was written
//                 with, with the records it lacks named; nothing when its
//                 start or its type is gone; a text of an earlier build,
//                 which carries no count, is told without one
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/noterecords.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"
#include "tests/common/wztestsum.h"

#include <gtest/gtest.h>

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
