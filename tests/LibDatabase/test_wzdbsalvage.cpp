// The part of a damaged document text that still reads (WZDBSalvage): every
// record before the damage and none after it, read without the text's sum,
// with the write the text records; nothing when its start or its type is
// gone.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbsalvage.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

TEST(WZDBSalvage, KeepsEveryRecordBeforeTheDamageAndNoneAfter)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/salvaged.zavozar";
    std::vector<std::string> notes;
    WZDate written;
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 10; ++i) {
            notes.push_back("n" + std::to_string(i));
            dbtest::add_note(db, notes.back(), "Add note");
        }
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false));
        written = db.get_last_write();
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const std::string text = wztest::read_file(path);
    // Where the record of each note begins, in the order written.
    std::vector<size_t> noteAt;
    for (size_t at = text.find("@O:\n{WZDBNote\n"); at != std::string::npos; at = text.find("@O:\n{WZDBNote\n", at + 1))
        noteAt.push_back(at);
    ASSERT_EQ(notes.size(), noteAt.size());

    struct Row
    {
        const char* name;
        std::function<std::string()> damaged;
        int notesKept; // -1: nothing reads
        bool whole;
    };
    const Row rows[] = {
        {"a line appended", [&] { return text + "a line a sync program appended\n"; }, 10, true},
        {"an unknown record appended", [&] { return text + "@O:\n{NoSuchClass\n\x01\xff\n"; }, 10, false},
        {"cut within the seventh note", [&] { return text.substr(0, noteAt[6] + 8); }, 6, false},
        {"the fourth note's class overwritten in place",
         [&] {
             std::string damaged = text;
             damaged.replace(noteAt[3] + 5, 8, "XXXXXXXX");
             return damaged;
         },
         3, false},
        {"the first line changed",
         [&] {
             std::string damaged = text;
             damaged[1] = static_cast<char>(damaged[1] ^ 0x20);
             return damaged;
         },
         -1, false},
        {"another application's document",
         [&] {
             std::string damaged = text;
             const std::string type = "!AppType!T\n";
             for (size_t at = damaged.find(type); at != std::string::npos; at = damaged.find(type, at + 1))
                 damaged[at + type.size() - 2] = 'Z';
             return damaged;
         },
         -1, false},
    };
    const WZDatabase like("T");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WZDBSalvage salvage = WZDBSalvage::of_text(like, row.damaged());
        EXPECT_FALSE(get_wzerror()->is_error()) << "the tries leave nothing pending";
        if (row.notesKept < 0) {
            EXPECT_FALSE(salvage.reads());
            EXPECT_TRUE(salvage.text().empty());
            continue;
        }
        ASSERT_TRUE(salvage.reads());
        EXPECT_EQ(row.whole, salvage.whole());
        EXPECT_EQ(row.notesKept + 1, salvage.records_read()) << "the database record and the notes";
        EXPECT_EQ(WZApplication::get_hostname(), salvage.writer());
        EXPECT_TRUE(salvage.written() == written);
        EXPECT_EQ(std::string::npos, salvage.text().find("!TextSum!follows")) << "read as a text without a sum";
        // What it kept reads as a document with those notes.
        WZDatabase reread("T");
        std::istringstream is(salvage.text());
        ASSERT_EQ(WZErrC_ok, reread.read(is, false, false));
        EXPECT_EQ(std::vector<std::string>(notes.begin(), notes.begin() + row.notesKept),
                  overlaytest::notes_of(reread));
    }
}
