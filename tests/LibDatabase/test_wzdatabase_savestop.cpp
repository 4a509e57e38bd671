// A save of a large document stopped by an end of the program: the first
// save after an opening writes the undo base, the new text, reads the text
// back and makes the last-known-good copy, each a piece at a time, asking
// the pace (WZDBReadPace) before every piece.
//   WZDatabaseSaveStop - told no at each ask in turn, by the pace or by
//                        the program's end asked as a signal asks it: until
//                        the new text is in place the save stops with the
//                        document and every file of its set as they were;
//                        after it the save ends as saved, its verification
//                        and copy left to the next one; no part of a file
//                        is left at any name, and the next open holds
//                        every note, the step the save was for among them.
#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnames.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>

using dbtest::CountingPace;
using dbtest::value_of;

namespace {

// The text of the n-th note: long enough that the document takes several
// pieces to write and read.
std::string note_of(int n)
{
    return "n" + std::to_string(n) + std::string(70000, static_cast<char>('a' + n));
}

const int C_Notes = 4;

// The names of the files in the folders of a document's set: its own
// folder, its scratch folder and its cache folder.
std::set<std::string> files_of(const WZDBNames& names)
{
    std::set<std::string> files;
    for (const std::string& folder : {wz_dirname(names.file), wz_dirname(names.scratch), wz_dirname(names.cache)}) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                files.insert(name);
        }
        ::closedir(dir);
    }
    return files;
}

// A document of an earlier build's making, saved with no history: the
// text of C_Notes notes.
std::string earlier_text()
{
    const std::string path = wztest::temp_dir() + "/maker.zavozar";
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, value_of([&] { return db.create(path, false); }));
    for (int n = 0; n < C_Notes; ++n)
        EXPECT_FALSE(iswzwarn(dbtest::add_note(db, note_of(n), "Add note")));
    EXPECT_EQ(WZErrC_ok, value_of([&] { return db.save(false, false, false); }));
    return wztest::read_file(path);
}

// One save, made as the first after the document at a fresh path was
// opened and a note added (journalled), and paced by `pace`: what it left.
struct Trial
{
    WZDBNames names;
    std::set<std::string> before; // the set's files before the save
    int saved = WZErrC_ok;
    std::string told;
    size_t asks = 0;
};

Trial save_once(const std::string& text, size_t no, bool byEndRequest)
{
    Trial trial;
    const std::string path = wztest::temp_dir() + "/doc.zavozar";
    wztest::write_file(path, text);
    trial.names = WZDBNames::of(path);
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); }))
        << dbtest::take_error_text();
    EXPECT_FALSE(iswzwarn(dbtest::add_note(db, note_of(C_Notes), "Add note")));
    trial.before = files_of(trial.names);
    {
        const CountingPace pace(no, byEndRequest);
        trial.saved = value_of([&] { return db.save(/*push=*/false, /*includeManual=*/false, /*validate=*/true); });
        trial.asks = pace.asks;
        EXPECT_EQ(WZEndRequest::asked(), byEndRequest && pace.asks >= no);
    }
    EXPECT_FALSE(WZEndRequest::asked()) << "the request is withdrawn with the pace";
    if (const WZErrDetails* error = get_wzerror()->error_details())
        trial.told = wz_told_text(*error);
    get_wzerror()->clear_all();
    // Killed here: the database goes without closing, every file left.
    return trial;
}

// The notes the document at the path opens with, its journal replayed.
std::vector<std::string> opened_notes(const std::string& path)
{
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); }))
        << dbtest::take_error_text();
    std::vector<std::string> notes = dbtest::note_texts(db);
    (void)value_of([&] { return db.unload(); }); // only looked at
    get_wzerror()->clear_all();
    return notes;
}

} // namespace

TEST(WZDatabaseSaveStop, AStoppedSaveLeavesTheDocumentAsItWasOrSavedWholeAndNoPartAnywhere)
{
    const std::string text = earlier_text();
    ASSERT_GE(text.size(), 4 * C_ReadPieceBytes) << "the document takes several pieces";
    std::vector<std::string> every;
    for (int n = 0; n <= C_Notes; ++n)
        every.push_back(note_of(n));
    std::sort(every.begin(), every.end());

    // Never told no: every ask counted, the undo base, the text, its
    // reading back and the last-known-good copy made.
    const Trial whole = save_once(text, 0, false);
    ASSERT_EQ(WZErrC_ok, whole.saved) << whole.told;
    EXPECT_TRUE(wztest::read_file(whole.names.lastGood) == wztest::read_file(whole.names.file));
    EXPECT_TRUE(wztest::read_file(whole.names.base) == text) << "the base is the text before the step";
    const size_t pieces = (text.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes;
    EXPECT_GE(whole.asks, 4 * pieces) << "the base, the text, its reading back and the copy, a piece at a time";

    for (const bool byEndRequest : {false, true}) {
        size_t stoppedBefore = 0; // the document as it was
        size_t stoppedAfter = 0;  // saved, its verification or copy stopped
        for (size_t no = 1; no <= whole.asks; ++no) {
            SCOPED_TRACE(std::string(byEndRequest ? "the program's end asked" : "the pace told no") + " at ask "
                         + std::to_string(no));
            const Trial trial = save_once(text, no, byEndRequest);
            // Nothing goes on after the stop: at most a step that failed
            // asks once more whether it was the stop.
            EXPECT_GE(trial.asks, no);
            EXPECT_LE(trial.asks, no + 1) << "the save went on after the stop";
            const std::set<std::string> after = files_of(trial.names);
            std::vector<std::string> added;
            std::set_difference(after.begin(), after.end(), trial.before.begin(), trial.before.end(),
                                std::back_inserter(added));
            std::vector<std::string> gone;
            std::set_difference(trial.before.begin(), trial.before.end(), after.begin(), after.end(),
                                std::back_inserter(gone));
            EXPECT_TRUE(gone.empty()) << gone.front();
            // What a save may add to the set, each whole: the undo base
            // (the text before the step, which the journal names as soon as
            // it is made), and once the text is in place the backup of the
            // previous text and the last-known-good copy of the new one.
            const std::string base = wz_filename(trial.names.base);
            const std::string lastGood = wz_filename(trial.names.lastGood);
            const std::set<std::string> made = {base, lastGood, wz_filename(trial.names.backup(0))};
            for (const std::string& file : added)
                EXPECT_EQ(1u, made.count(file)) << "left: " << file;
            if (dbtest::exists(trial.names.base))
                EXPECT_TRUE(wztest::read_file(trial.names.base) == text) << "the base is whole";
            if (dbtest::exists(trial.names.lastGood))
                EXPECT_TRUE(wztest::read_file(trial.names.lastGood) == wztest::read_file(trial.names.file))
                    << "the last-known-good copy is whole";
            if (iswzwarn(trial.saved)) {
                ++stoppedBefore;
                EXPECT_TRUE(trial.told == trial.names.doc + " was not saved: the save was stopped."
                            || trial.told.find(" was not written: the write was stopped.") != std::string::npos)
                    << trial.told;
                EXPECT_TRUE(wztest::read_file(trial.names.file) == text) << "the document is as it was";
                EXPECT_TRUE(added.empty() || added == std::vector<std::string>{base}) << "left: " << added.back();
            } else {
                ++stoppedAfter;
                EXPECT_FALSE(wztest::read_file(trial.names.file) == text) << "the new text is in place";
            }
            EXPECT_EQ(every, opened_notes(trial.names.doc)) << "the next open holds every note";
        }
        // Each piece of the base and of the new text stops the save; each
        // of the reading back and of the copy leaves it saved.
        EXPECT_GE(stoppedBefore, 2 * pieces);
        EXPECT_GE(stoppedAfter, 2 * pieces);
    }
}
