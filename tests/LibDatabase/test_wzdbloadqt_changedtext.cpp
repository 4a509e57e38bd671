// The load window over a document whose text was changed in place after
// its save, where what is left still reads as a document without some of
// its records.
//   LoadWindowChangedText - the window asks about the corrupt file, and
//                           Auto-Saved brings back every saved and
//                           journalled step, the changed text kept beside
//                           the file; over a damaged text newer than the
//                           auto-saved copy (cut at every tenth, where a
//                           record begins, a zeroed block or record, letters
//                           written over records, a line appended, or
//                           written in the copy's second by another
//                           computer) the question tells how much of it
//                           reads and counts what each holds that the other
//                           lacks, and Return opens every record of both;
//                           the steps a later session journalled over the
//                           damaged text come back over the text put back,
//                           also over a damage inside the text (a block
//                           zeroed, a record written over), once each,
//                           and the first Undo takes back its step alone;
//                           whichever record is damaged (the document's
//                           own too) and whatever the times (two saves in
//                           one second), Return opens the join: every
//                           record at its later version, deletions and
//                           edits kept, the journalled steps replayed;
//                           a text whose line ends became CR LF is
//                           checked against its sum as it was written;
//                           a record glued from two by letters or with a
//                           value that does not read comes back as the
//                           copy has it, nothing of it put back; a text
//                           that cannot be matched to its copy (its own
//                           record damaged) is asked about, never set
//                           aside untold;
//                           each 4 KB block of a family's document of 60
//                           records damaged in turn (zeros or letters, the
//                           last partial block too, with and without a
//                           later session's steps, the saves in one second
//                           or apart) loses no record and no step; the
//                           steps whose records the damage took come back
//                           with either answer, the question names exactly
//                           those each replays, and every Undo after takes
//                           back its own step; the answer puts back the
//                           texts as the recovery read them
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/noterecords.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Opens the document in the window, as its recent file, until the load ends.
void open_until_it_ends(overlaytest::Window& win, overlaytest::Outcome& out, const std::string& path)
{
    wzapplication()->add_recent(path, -1);
    ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                out.failure(), out.cancellation()));
    ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
}

// Opens the document in the window, answering Auto-Saved to "Corrupt File"
// and pressing Return at the question that follows (or, given, the button
// of that label), until the load ends.
void open_with_return_at_the_question(overlaytest::Window& win, overlaytest::Answers& answers,
                                      overlaytest::Outcome& out, const std::string& path,
                                      const std::string& atQuestion = std::string())
{
    answers.choose = [atQuestion](const overlaytest::Shown& shown) {
        return shown.title == "Corrupt File" ? std::string("Auto-Saved") : atQuestion;
    };
    answers.key = [atQuestion](const overlaytest::Shown& shown) {
        return shown.title == "Auto-Saved" && atQuestion.empty()
                   ? overlaytest::KeyPress{Qt::Key_Return, Qt::NoModifier}
                   : overlaytest::KeyPress{Qt::Key_unknown, Qt::NoModifier};
    };
    ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
}

// A window opened at a damaged document with Auto-Saved at "Corrupt File"
// and Return at the question that follows (or the button of that label):
// what it opened, and every text it told.
struct OpenedAtTheQuestion
{
    overlaytest::Window win;
    guitest::ShownErrors errors;
    overlaytest::Answers answers{std::vector<std::string>()};
    overlaytest::Outcome out;

    void open(const std::string& path, const std::string& atQuestion)
    {
        ASSERT_NO_FATAL_FAILURE(open_with_return_at_the_question(win, answers, out, path, atQuestion));
        ASSERT_EQ(2u, answers.shown().size());
        EXPECT_EQ("complete " + path, out.first());
    }
    // The notes of the document, sorted.
    std::vector<std::string> notes() const
    {
        std::vector<std::string> notes = overlaytest::notes_of(win.db);
        std::sort(notes.begin(), notes.end());
        return notes;
    }
    static std::string told()
    {
        std::string told;
        for (const std::string& text : guitest::ShownErrors::texts())
            told += text + "\n";
        return told;
    }
};

// Opens the document as above with Return at the question and gives that
// question: asked after "Corrupt File", titled "Auto-Saved", with Damaged
// Text framed.
void open_with_damaged_text_framed(overlaytest::Window& win, overlaytest::Answers& answers, overlaytest::Outcome& out,
                                   const std::string& path, overlaytest::Shown& asked)
{
    ASSERT_NO_FATAL_FAILURE(open_with_return_at_the_question(win, answers, out, path));
    ASSERT_EQ(2u, answers.shown().size());
    EXPECT_EQ("Corrupt File", answers.shown()[0].title);
    asked = answers.shown()[1];
    EXPECT_EQ("Auto-Saved", asked.title);
    EXPECT_EQ("Damaged Text", asked.framed) << asked.message;
}

// What the question says each text holds that the other lacks.
std::string holds_told(size_t onlyInText, const std::vector<std::string>& onlyInCopy)
{
    return "The damaged text holds " + std::to_string(onlyInText) + (onlyInText == 1 ? " record" : " records")
           + " the copy lacks; the copy holds " + std::to_string(onlyInCopy.size()) + " the text lacks"
           + (onlyInCopy.empty() ? "." : ": " + dbtest::first_ten(onlyInCopy) + ".");
}

} // namespace

// A document of x0 and x1, saved and verified, then x2 journalled and the
// program killed; the disk then writes zeros over x1's record, in place.
// Read, the zeros drop out and the text left is a document of x0 alone,
// over which the journal's x2 would be replayed: x1 gone, nothing told.
// Return at the question that follows opens x0, x1 of the copy, and x2.
TEST(LoadWindowChangedText, AutoSavedBringsBackEveryStepOfADocumentChangedInPlace)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    overlaytest::Window win;
    const std::string path = wztest::temp_dir() + "/changed.zavozar";
    ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
    const std::string changed = wztest::read_file(path);

    guitest::ShownErrors errors;
    overlaytest::Answers answers({});
    overlaytest::Outcome out;
    overlaytest::Shown asked;
    ASSERT_NO_FATAL_FAILURE(open_with_damaged_text_framed(win, answers, out, path, asked));
    EXPECT_EQ("complete " + path, out.first());
    ASSERT_TRUE(win.db.is_loaded());
    EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), overlaytest::notes_of(win.db));
    EXPECT_EQ(changed, wztest::read_file(path + ".bak"));
    get_wzerror()->clear_all();
}

// A document of x0..x2, saved and verified, whose line ends were changed
// to CR LF afterwards (a sync or mail program, an editor of another
// system). Whole, it opens with nothing told; with a record cut out it is
// refused as any text changed after its save is, and Auto-Saved (at the
// corrupt file and again at the question that follows, as the text lacks a
// record the copy holds) brings back every record: it never opens without
// the record, untold.
TEST(LoadWindowChangedText, ATextWhoseLineEndsBecameCrLfIsCheckedAgainstItsSum)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    // The answer at the question that follows "Corrupt File": either one
    // brings every record back, the one cut out too.
    for (const std::string answer : {"", "Auto-Saved", "Damaged Text"}) {
        const bool cut = !answer.empty();
        SCOPED_TRACE(cut ? "a record cut out, " + answer : "whole");
        const std::string path = wztest::temp_dir() + (cut ? "/cut" + std::to_string(answer.size()) : "/whole")
                                 + ".zavozar";
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (const std::string note : {"x0", "x1", "x2"})
                dbtest::add_note(db, note, "Add note");
            ASSERT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        } // killed
        std::string changed;
        for (const char c : wztest::read_file(path)) {
            if (c == '\n')
                changed += '\r';
            changed += c;
        }
        if (cut) {
            const size_t record = changed.find("@O:\r\n{WZDBNote");
            ASSERT_NE(std::string::npos, record);
            changed.erase(record, changed.find("}\r\n", record) + 3 - record);
        }
        wztest::write_file(path, changed);

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({"Auto-Saved", answer});
        overlaytest::Outcome out;
        ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
        EXPECT_EQ("complete " + path, out.first());
        ASSERT_TRUE(win.db.is_loaded());
        // The join places the copy's records after the text's own.
        std::vector<std::string> notes = overlaytest::notes_of(win.db);
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), notes);
        if (cut) {
            ASSERT_EQ(2u, answers.shown().size());
            EXPECT_EQ("Corrupt File", answers.shown()[0].title);
            EXPECT_EQ("Auto-Saved", answers.shown()[1].title);
            if (answer == "Auto-Saved")
                EXPECT_EQ(changed, wztest::read_file(path + ".bak"));
        } else {
            EXPECT_TRUE(answers.shown().empty());
            EXPECT_TRUE(guitest::ShownErrors::texts().empty());
        }
        get_wzerror()->clear_all();
    }
}

// A document of c0..c49, saved and verified (its auto-saved copy), then an
// hour later of c0..c49 and y0..y99 by autosaves, which make no new copy;
// then damaged. Auto-Saved asks which to open, counting what each holds
// that the other lacks, and Return takes the framed answer, the damaged
// text joined with the copy. What each damage left whole is worked out
// from the text: the document opened holds every note either text holds.
TEST(LoadWindowChangedText, ReturnOpensEveryRecordThatEitherTheDamagedTextOrTheCopyHolds)
{
    overlaytest::fresh_app();
    struct Row
    {
        std::string name;
        std::function<std::string(const std::string&, const dbtest::NoteRecords&)> damage;
        bool sameSecond = false; // written in the copy's second, by another computer
    };
    std::vector<Row> rows;
    for (int tenth = 1; tenth < 10; ++tenth)
        rows.push_back({"cut at " + std::to_string(tenth * 10) + " %",
                        [tenth](const std::string& text, const dbtest::NoteRecords&) {
                            return text.substr(0, text.size() * static_cast<size_t>(tenth) / 10);
                        }});
    rows.push_back({"cut where its last record begins", [](const std::string& text, const dbtest::NoteRecords& found) {
                        return text.substr(0, found.records.back().first);
                    }});
    for (const size_t block : {1, 3}) {
        rows.push_back({"the 4 KB block " + std::to_string(block) + " zeroed",
                        [block](const std::string& text, const dbtest::NoteRecords&) {
                            return std::string(text).replace(4096 * block, 4096, 4096, '\0');
                        }});
    }
    rows.push_back({"the copy's note c5 zeroed", [](const std::string& text, const dbtest::NoteRecords& found) {
                        const auto record = found.records[6];
                        return std::string(text).replace(record.first, record.second - record.first,
                                                         record.second - record.first, '\0');
                    }});
    rows.push_back({"a line appended", [](const std::string& text, const dbtest::NoteRecords&) {
                        return text + "a line a sync program appended\n";
                    }});
    rows.push_back(
        {"letters over c9 and the 4 KB block 2 zeroed", [](const std::string& text, const dbtest::NoteRecords& found) {
             const auto record = found.records[10];
             const size_t from = record.first + 10;
             return std::string(text)
                 .replace(from, record.second - from, record.second - from, 'q')
                 .replace(2 * 4096, 4096, 4096, '\0');
         }});
    rows.push_back({"letters over y20 and y21 through the line break before y22",
                    [](const std::string& text, const dbtest::NoteRecords& found) {
                        const size_t from = found.records[71].first + 3;
                        const size_t to = found.records[73].first;
                        return std::string(text).replace(from, to - from, to - from, 'z');
                    }});
    rows.push_back(
        {"written in the copy's second by another computer, a line appended",
         [](const std::string& text, const dbtest::NoteRecords&) { return text + "a line a sync program appended\n"; },
         true});

    // The two documents, made once: written an hour after the copy here,
    // or in its second by another computer.
    wztest::TestClock clock;
    std::vector<std::string> copy;
    for (int i = 0; i < 50; ++i)
        copy.push_back("c" + std::to_string(i));
    const auto make = [&copy, &clock](const std::string& path, bool sameSecond) {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (const std::string& note : copy)
            dbtest::add_note(db, note, "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
        if (!sameSecond)
            clock.advance(3600);
        for (int i = 0; i < 100; ++i) {
            dbtest::add_note(db, "y" + std::to_string(i), "Add note");
            if (i % 25 == 24)
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
        }
        ASSERT_EQ(WZErrC_ok, db.unload());
    };
    const std::string later = wztest::temp_dir() + "/later.zavozar";
    const std::string sameSecond = wztest::temp_dir() + "/same second.zavozar";
    make(later, false);
    make(sameSecond, true);
    const auto copy_of = [](const std::string& path) { return WZDatabase::get_scratch_name(path) + ".lkg"; };

    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/damaged" + std::to_string(++made) + ".zavozar";
        const std::string& from = row.sameSecond ? sameSecond : later;
        std::string written = wztest::read_file(from);
        wztest::write_file(copy_of(path), wztest::read_file(copy_of(from)));
        if (row.sameSecond) {
            // The copy's time, to the microsecond: neither is newer.
            const auto write_time = [](const std::string& text) {
                const size_t at = text.find("\n!WriteTime!");
                return text.substr(at, text.find('\n', at + 1) - at);
            };
            ASSERT_EQ(write_time(wztest::read_file(copy_of(path))), write_time(written));
            const std::string host = "!WriteHost!" + WZApplication::get_hostname() + "\n";
            const size_t at = written.find(host);
            ASSERT_NE(std::string::npos, at);
            written.replace(at, host.size(), "!WriteHost!other-computer\n");
        }
        const dbtest::NoteRecords found = dbtest::note_records(written);
        ASSERT_EQ(151u, found.records.size());
        ASSERT_GT(written.size(), 4u * 4096) << "every zeroed block lies within the records";
        const std::string damaged = row.damage(written, found);
        wztest::write_file(path, damaged);

        // What the damage left, what of it only the copy holds, and what
        // only the text holds.
        const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
        ASSERT_TRUE(left.reads);
        std::vector<std::string> onlyInCopy;
        for (size_t k = 0; k < copy.size(); ++k)
            if (std::find(left.notes.begin(), left.notes.end(), copy[k]) == left.notes.end())
                onlyInCopy.push_back("note \"" + copy[k] + "\" (number " + std::to_string(found.ids[k]) + ")");
        const size_t onlyInText = static_cast<size_t>(
            std::count_if(left.notes.begin(), left.notes.end(), [&copy](const std::string& note) {
                return std::find(copy.begin(), copy.end(), note) == copy.end();
            }));
        // Every note either holds opens: the damaged text joined with the
        // copy's notes is framed.
        std::vector<std::string> either = left.notes;
        for (const std::string& note : copy)
            if (std::find(either.begin(), either.end(), note) == either.end())
                either.push_back(note);
        std::sort(either.begin(), either.end());

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        overlaytest::Outcome out;
        overlaytest::Shown asked;
        ASSERT_NO_FATAL_FAILURE(open_with_damaged_text_framed(win, answers, out, path, asked));
        // How much reads, "all" only when nothing is missing.
        const std::string told = left.lost.empty() ? std::string("all 151 records it was written with were read")
                                                   : std::to_string(left.notes.size() + 1)
                                                         + " of the 151 records it was written with were read";
        EXPECT_NE(std::string::npos, asked.message.find("Of the damaged text " + told + ".")) << asked.message;
        EXPECT_NE(std::string::npos, asked.message.find(holds_told(onlyInText, onlyInCopy))) << asked.message;
        if (row.sameSecond) {
            EXPECT_NE(std::string::npos, asked.message.find("Both were written in the same second.")) << asked.message;
            EXPECT_EQ(std::string::npos, asked.message.find("newer")) << asked.message;
        } else {
            EXPECT_NE(std::string::npos, asked.message.find("The damaged text is newer")) << asked.message;
        }

        EXPECT_EQ("complete " + path, out.first());
        std::vector<std::string> opened = overlaytest::notes_of(win.db);
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(either, opened);
        // The text opened is told as it was asked about, with the notes of
        // the copy it took.
        const size_t added = onlyInCopy.size();
        const std::string joined = added == 0
                                       ? std::string()
                                       : ", and the " + std::to_string(added) + (added == 1 ? " record" : " records")
                                             + " of its auto-saved copy it lacked were added";
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        EXPECT_NE(std::string::npos,
                  guitest::ShownErrors::texts()[0].find("as far as it reads: " + told + joined + "."))
            << guitest::ShownErrors::texts()[0];
        for (const std::string& note : copy)
            EXPECT_NE(opened.end(), std::find(opened.begin(), opened.end(), note)) << note << " of the copy not opened";
        EXPECT_EQ(damaged, wztest::read_file(path + ".bak"));
        get_wzerror()->clear_all();
    }
}

// Notes saved and verified, more saved by autosaves and the document
// closed; a later session journals three steps and is killed, then a line
// is appended to the text. The journal was written over the damaged text
// (its start, lines appended after it): Return puts that text back as far
// as it reads, and the three steps are replayed over it; Auto-Saved puts
// back the copy, over which they are replayed too, and names the notes
// only the damaged text holds. A journal started from another text is
// kept aside, with the reason that holds for each answer.
TEST(LoadWindowChangedText, TheStepsJournalledOverTheDamagedTextComeBackOverTheTextPutBack)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    struct Row
    {
        const char* name;
        bool journalOfThisText;
        std::string answer; // empty: Return
        const char* reason;
    };
    const Row rows[] = {
        {"the journal written over the damaged text, Return", true, "", ""},
        {"the journal written over the damaged text, Auto-Saved", true, "Auto-Saved", ""},
        {"a journal started from another text, Return", false, "",
         "it was not written over the damaged text put back as far as it reads"},
        {"a journal started from another text, Auto-Saved", false, "Auto-Saved",
         "the document was put back from its auto-saved copy"},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/journalled" + std::to_string(++made) + ".zavozar";
        std::vector<std::string> saved;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (int i = 0; i < 20; ++i)
                saved.push_back("c" + std::to_string(i));
            for (const std::string& note : saved)
                dbtest::add_note(db, note, "Add note");
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            clock.advance(600);
            for (int i = 0; i < 40; ++i) {
                saved.push_back("a" + std::to_string(i));
                dbtest::add_note(db, saved.back(), "Add note");
                if (i % 10 == 9)
                    ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            }
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        clock.advance(600);
        const std::string closed = wztest::read_file(path);
        std::vector<std::string> journalled;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
            for (int i = 0; i < 3; ++i) {
                journalled.push_back("j" + std::to_string(i));
                dbtest::add_note(db, journalled.back(), "Add note");
            }
        } // killed
        if (row.journalOfThisText) {
            wztest::write_file(path, closed + "a line a sync program appended\n");
        } else {
            // Another text at the path, a note changed in it, then damaged.
            std::string other = closed;
            const size_t at = other.find("\n!t!c3\n");
            ASSERT_NE(std::string::npos, at);
            other.replace(at, 7, "\n!t!c3 changed\n");
            wztest::write_file(path, other + "a line a sync program appended\n");
        }

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, row.answer));
        EXPECT_EQ("Damaged Text", opened.answers.shown()[1].framed) << opened.answers.shown()[1].message;
        // The copy holds the first 20 notes; the damaged text all 60.
        std::vector<std::string> expected(saved.begin(), saved.begin() + (row.answer.empty() ? 60 : 20));
        if (row.journalOfThisText)
            expected.insert(expected.end(), journalled.begin(), journalled.end());
        else if (row.answer.empty())
            expected[3] = "c3 changed";
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, opened.notes());
        const std::string told = OpenedAtTheQuestion::told();
        EXPECT_EQ(row.journalOfThisText, told.find("does not continue") == std::string::npos) << told;
        EXPECT_NE(std::string::npos, told.find(row.reason)) << told;
        if (!row.answer.empty())
            EXPECT_NE(std::string::npos, told.find("These records of its damaged text are not in the document, only "
                                                   "in the damaged text, kept as "
                                                   + path + ".bak: note \"a0\""))
                << told;
        get_wzerror()->clear_all();
    }
}

// Autosaves make no new auto-saved copy, so that after one the document's
// text is always newer than its copy: that alone is no damage. Killed
// after an autosave, with a step journalled since, the document opens with
// every step and no question.
TEST(LoadWindowChangedText, AKillAfterAnAutosaveOpensWithoutAQuestion)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    overlaytest::Window win;
    const std::string path = wztest::temp_dir() + "/autosaved.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        dbtest::add_note(db, "x0", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
        clock.advance(600);
        dbtest::add_note(db, "x1", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
        clock.advance(600);
        dbtest::add_note(db, "x2", "Add note");
    } // killed

    overlaytest::Answers answers({});
    overlaytest::Outcome out;
    ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
    EXPECT_TRUE(answers.shown().empty()) << answers.shown().front().title << ": " << answers.shown().front().message;
    EXPECT_EQ("complete " + path, out.first());
    EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), overlaytest::notes_of(win.db));
    get_wzerror()->clear_all();
}

// A document closed cleanly (its copy from its first save), opened again by
// a later session that makes K steps and is killed (in some rows after an
// autosave that followed its first step, in others the changes journalled
// unnamed, as a practice run's); then a damage inside the text: a
// 4 KB block zeroed, or a record written over with letters. The bytes the
// journal names as its start are gone, the mark that text ended with is
// not: whichever answer, every step of the session is in the document
// once, over what was put back, and the first Undo takes back its step and
// nothing else (the state before it is worked out from the notes). A
// journal of an earlier build, which names no mark of its start, is judged
// as then: kept aside, and told so.
TEST(LoadWindowChangedText, ALaterSessionsStepsComeBackOnceOverADamageInsideTheText)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    enum class Damage { Block, Letters };
    struct Row
    {
        int steps;
        Damage damage;
        std::string answer; // empty: Return
        bool autosaved;
        bool earlierJournal = false;
        // Changes journalled unnamed (as a practice run's): no step undoes them.
        bool unnamed = false;
    };
    std::vector<Row> rows;
    for (const int steps : {1, 10, 100})
        for (const Damage damage : {Damage::Block, Damage::Letters})
            for (const std::string answer : {"", "Auto-Saved"})
                rows.push_back({steps, damage, answer, false});
    for (const Damage damage : {Damage::Block, Damage::Letters})
        for (const std::string answer : {"", "Auto-Saved"})
            rows.push_back({10, damage, answer, true});
    for (const std::string answer : {"", "Auto-Saved"})
        rows.push_back({10, Damage::Block, answer, false, true});
    for (const Damage damage : {Damage::Block, Damage::Letters})
        for (const std::string answer : {"", "Auto-Saved"})
            rows.push_back({3, damage, answer, false, false, true});
    int made = 0;
    for (const Row& row : rows) {
        const std::string name = std::to_string(row.steps) + " steps"
                                 + (row.autosaved ? ", an autosave after the first" : "")
                                 + (row.damage == Damage::Block ? ", a 4 KB block zeroed" : ", letters over a record")
                                 + (row.answer.empty() ? ", Return" : ", " + row.answer)
                                 + (row.earlierJournal ? ", an earlier build's journal" : "")
                                 + (row.unnamed ? ", journalled unnamed" : "");
        SCOPED_TRACE(name);
        const std::string path = wztest::temp_dir() + "/later" + std::to_string(++made) + ".zavozar";
        std::vector<std::string> copy;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (int i = 0; i < 20; ++i) {
                copy.push_back("c" + std::to_string(i));
                ASSERT_GE(dbtest::add_note(db, copy.back(), "Add note"), 0);
            }
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            clock.advance(600);
            for (int i = 0; i < 60; ++i) {
                ASSERT_GE(dbtest::add_note(db, "a" + std::to_string(i), "Add note"), 0);
                if (i % 20 == 19)
                    ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            }
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        clock.advance(600);
        std::vector<std::string> journalled;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
            for (int i = 0; i < row.steps; ++i) {
                journalled.push_back("j" + std::to_string(i));
                ASSERT_GE(dbtest::add_note(db, journalled.back(), row.unnamed ? "" : "Add note"), 0);
                if (row.unnamed)
                    ASSERT_EQ(WZErrC_ok, db.save_partial(""));
                if (row.autosaved && i == 0)
                    ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            }
        } // killed
        if (row.earlierJournal) {
            // Without the lines that name the start's mark and head.
            const std::string journal = WZDatabase::partial_name(path);
            std::string text = wztest::read_file(journal);
            for (const std::string line : {"\n!StartMark!", "\n!StartHead!"}) {
                const size_t at = text.find(line);
                ASSERT_NE(std::string::npos, at) << text;
                text.erase(at + 1, text.find('\n', at + 1) - at);
            }
            wztest::write_file(journal, text);
        }
        const std::string written = wztest::read_file(path);
        const dbtest::NoteRecords found = dbtest::note_records(written);
        ASSERT_EQ(row.autosaved ? 82u : 81u, found.records.size());
        std::string damaged = written;
        if (row.damage == Damage::Block) {
            ASSERT_LT(2u * 4096, found.records.back().first) << "the block lies within the records";
            damaged.replace(4096, 4096, 4096, '\0');
        } else {
            const auto record = found.records[40]; // a note of the later saves
            const size_t from = record.first + 10;
            damaged.replace(from, record.second - from, record.second - from, 'q');
        }
        wztest::write_file(path, damaged);

        // Return opens what reads of the damaged text joined with the
        // copy's notes; Auto-Saved the copy. The session's steps come back
        // over either.
        std::vector<std::string> expected = copy;
        if (row.answer.empty()) {
            const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
            ASSERT_TRUE(left.reads);
            for (const std::string& note : left.notes)
                if (std::find(expected.begin(), expected.end(), note) == expected.end())
                    expected.push_back(note);
        }
        for (const std::string& note : row.earlierJournal ? std::vector<std::string>() : journalled)
            if (std::find(expected.begin(), expected.end(), note) == expected.end())
                expected.push_back(note);
        std::sort(expected.begin(), expected.end());

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, row.answer));
        EXPECT_EQ(expected, opened.notes());
        const std::string told = OpenedAtTheQuestion::told();
        EXPECT_EQ(row.earlierJournal, told.find("not replayed") != std::string::npos) << told;
        if (row.earlierJournal || row.unnamed) {
            EXPECT_FALSE(opened.win.db.can_undo());
            get_wzerror()->clear_all();
            continue;
        }

        // The first Undo takes back the last step alone.
        WZDatabase& db = opened.win.db;
        ASSERT_TRUE(db.can_undo());
        EXPECT_EQ("Add note", db.get_undo_operation());
        ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
        expected.erase(std::find(expected.begin(), expected.end(), journalled.back()));
        EXPECT_EQ(expected, opened.notes());
        get_wzerror()->clear_all();
    }
}

// A document of c0..c19, saved and verified (its auto-saved copy); then c5
// deleted and c6 edited, a0..a39 added and autosaved, which makes no new
// copy; then damaged. Whatever the damage and the times, Auto-Saved asks,
// Damaged Text is framed, and Return opens every record either text holds
// whole, each at its later version (the edit and the deletion where the
// damaged text holds them), the journalled steps replayed over it. What to
// expect is worked out from the two texts and what the damage left whole.
TEST(LoadWindowChangedText, ReturnOpensTheJoinWhicheverRecordIsDamagedAndWhateverTheTimes)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    using Damage = std::function<std::string(const std::string&, const dbtest::NoteRecords&)>;
    const auto cut = [](int percent) {
        return [percent](const std::string& text, const dbtest::NoteRecords&) {
            return text.substr(0, text.size() * static_cast<size_t>(percent) / 100);
        };
    };
    struct Row
    {
        std::string name;
        Damage damage;
        bool ownRecordDamaged = false;
        bool journal = false;    // ten notes journalled after the autosave, then a kill
        bool sameSecond = false; // the checked save and the autosave in one second
        bool purged = false;     // c5 deleted more than a week before the autosave
    };
    const std::vector<Row> rows = {
        {"the first 4 KB zeroed",
         [](const std::string& text, const dbtest::NoteRecords&) {
             return std::string(text).replace(0, 4096, 4096, '\0');
         },
         true},
        {"100 zero bytes inside the document's own record",
         [](const std::string& text, const dbtest::NoteRecords& found) {
             return std::string(text).replace(found.records[0].first + 30, 100, 100, '\0');
         },
         true},
        {"the document's own record overwritten with letters",
         [](const std::string& text, const dbtest::NoteRecords& found) {
             const size_t from = found.records[0].first + 3;
             const size_t to = found.records[0].second;
             return std::string(text).replace(from, to - from, to - from, 'q');
         },
         true},
        {"a tie of counts, cut at 20 %", cut(20)},
        {"ten steps journalled after the autosave, cut at 70 %", cut(70), false, true},
        {"the checked save and the autosave in one second, cut at 60 %", cut(60), false, false, true},
        {"c5 deleted more than a week before the autosave, cut at 60 %", cut(60), false, false, false, true},
    };

    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/joined" + std::to_string(++made) + ".zavozar";
        std::vector<std::string> journalled;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            std::vector<int> ids;
            for (int i = 0; i < 20; ++i)
                ids.push_back(dbtest::add_note(db, "c" + std::to_string(i), "Add note"));
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            if (row.sameSecond)
                clock.advance(0, 200000);
            else
                clock.advance(600);
            ASSERT_EQ(WZErrC_ok, db.delete_object(ids[5], "Delete note"));
            if (row.purged)
                clock.advance(8 * 86400);
            dbtest::edit_note(db, ids[6], "c6 edited", "Edit note");
            for (int i = 0; i < 40; ++i)
                dbtest::add_note(db, "a" + std::to_string(i), "Add note");
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            if (row.journal) {
                clock.advance(60);
                for (int i = 0; i < 10; ++i) {
                    journalled.push_back("j" + std::to_string(i));
                    dbtest::add_note(db, journalled.back(), "Add note");
                }
            } else {
                ASSERT_EQ(WZErrC_ok, db.unload());
            }
        } // with a journal: killed
        const std::string written = wztest::read_file(path);
        const std::string copyText = wztest::read_file(WZDatabase::get_scratch_name(path) + ".lkg");
        const dbtest::NoteRecords found = dbtest::note_records(written);
        const std::string damaged = row.damage(written, found);
        wztest::write_file(path, damaged);

        // The two texts as they were written, each read whole.
        const auto read_whole = [](const std::string& text, WZDatabase& into) {
            std::istringstream is(text);
            return into.read(is, false, false);
        };
        WZDatabase writtenDb("T");
        WZDatabase copyDb("T");
        ASSERT_EQ(WZErrC_ok, read_whole(written, writtenDb));
        ASSERT_EQ(WZErrC_ok, read_whole(WZDBTextSum::unsealed(copyText), copyDb));
        const std::map<int, std::string> copyNotes = dbtest::living_notes(copyDb);
        // The records the damage left whole, by number.
        const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
        ASSERT_EQ(!row.ownRecordDamaged, left.reads);
        std::set<int> whole;
        for (size_t k = 0; k < found.notes.size(); ++k)
            if (std::find(left.notes.begin(), left.notes.end(), found.notes[k]) != left.notes.end())
                whole.insert(found.ids[k]);
        // The copy's notes in order, and whether the damaged text holds
        // the ones either side of a note whole: then a note it lacks there
        // was dropped from it, deleted.
        const dbtest::NoteRecords copyFound = dbtest::note_records(copyText);
        const auto dropped = [&](int id) {
            const auto at = std::find(copyFound.ids.begin(), copyFound.ids.end(), id) - copyFound.ids.begin();
            return at > 0 && static_cast<size_t>(at) + 1 < copyFound.ids.size()
                   && whole.count(copyFound.ids[static_cast<size_t>(at) - 1]) > 0
                   && whole.count(copyFound.ids[static_cast<size_t>(at) + 1]) > 0;
        };
        // Expected: the whole records at the damaged text's version, the
        // copy's notes it lacks but those dropped, the steps journalled.
        std::vector<std::string> expected;
        std::vector<std::string> onlyInCopy;
        size_t onlyInText = 0;
        for (const int id : whole) {
            if (dbtest::note_text(writtenDb, id) != "<deleted>")
                expected.push_back(dbtest::note_text(writtenDb, id));
            if (dbtest::note_text(writtenDb, id) != "<deleted>" && copyNotes.count(id) == 0)
                ++onlyInText;
        }
        for (const auto& note : copyNotes) {
            if (whole.count(note.first) > 0)
                continue;
            onlyInCopy.push_back("note \"" + note.second + "\" (number " + std::to_string(note.first) + ")");
            if (!dropped(note.first))
                expected.push_back(note.second);
        }
        // The journal holds every step since the checked save (an autosave
        // keeps it): replayed over the join, it brings back every note of
        // the text as it was written, and the steps after it.
        if (row.journal) {
            expected.clear();
            for (const auto& note : dbtest::living_notes(writtenDb))
                expected.push_back(note.second);
        }
        expected.insert(expected.end(), journalled.begin(), journalled.end());
        std::sort(expected.begin(), expected.end());
        if (row.purged)
            ASSERT_TRUE(std::find(expected.begin(), expected.end(), "c5") == expected.end());
        else if (!row.ownRecordDamaged)
            ASSERT_TRUE(std::find(expected.begin(), expected.end(), "c6 edited") != expected.end())
                << "the edit is in what the damage left";

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        overlaytest::Outcome out;
        overlaytest::Shown asked;
        ASSERT_NO_FATAL_FAILURE(open_with_damaged_text_framed(win, answers, out, path, asked));
        EXPECT_NE(std::string::npos, asked.message.find(holds_told(onlyInText, onlyInCopy))) << asked.message;
        EXPECT_EQ(row.ownRecordDamaged,
                  asked.message.find("its own record, the document's, is damaged") != std::string::npos)
            << asked.message;
        if (row.journal)
            EXPECT_NE(std::string::npos, asked.message.find("then replays the journal's steps")) << asked.message;
        if (row.sameSecond)
            EXPECT_NE(std::string::npos, asked.message.find("Both were written in the same second.")) << asked.message;
        if (row.purged)
            EXPECT_NE(std::string::npos, asked.message.find("they were deleted after the copy, and stay deleted: note "
                                                            "\"c5\""))
                << asked.message;
        if (whole.count(copyFound.ids[6]) > 0)
            EXPECT_NE(std::string::npos, asked.message.find("the damaged text holds a later version of"))
                << asked.message;

        EXPECT_EQ("complete " + path, out.first());
        std::vector<std::string> opened;
        for (const auto& note : dbtest::living_notes(win.db))
            opened.push_back(note.second);
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(expected, opened);
        std::string told;
        for (const std::string& text : guitest::ShownErrors::texts())
            told += text + "\n";
        EXPECT_NE(std::string::npos, told.find("was opened from its damaged text as far as it reads")) << told;
        EXPECT_EQ(std::string::npos, told.find("does not continue")) << told;
        EXPECT_EQ(damaged, wztest::read_file(path + ".bak"));
        get_wzerror()->clear_all();
    }
}

// The auto-saved copy found under the document's name is another
// document's (one of the same name elsewhere, made at another time): the
// question says so and offers no Auto-Saved, and Return opens the damaged
// text as far as it reads, alone: nothing of the other document is joined.
TEST(LoadWindowChangedText, ACopyOfAnotherDocumentIsJoinedWithNothing)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/named alike.zavozar";
    const std::string elsewhere = wztest::temp_dir() + "/elsewhere/named alike.zavozar";
    const auto make = [&clock](const std::string& file, const std::string& prefix) {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(file, true));
        for (int i = 0; i < 30; ++i)
            dbtest::add_note(db, prefix + std::to_string(i), "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
        ASSERT_EQ(WZErrC_ok, db.unload());
        clock.advance(600);
    };
    ASSERT_NO_FATAL_FAILURE(make(elsewhere, "o"));
    const std::string otherCopy = wztest::read_file(WZDatabase::get_scratch_name(elsewhere) + ".lkg");
    ASSERT_NO_FATAL_FAILURE(make(path, "n"));
    const std::string copy = WZDatabase::get_scratch_name(path) + ".lkg";
    ASSERT_NE(otherCopy, wztest::read_file(copy));
    wztest::write_file(copy, otherCopy);
    const std::string written = wztest::read_file(path);
    const std::string damaged = written.substr(0, written.size() * 6 / 10);
    wztest::write_file(path, damaged);
    const dbtest::LeftWhole left = dbtest::left_whole(written, dbtest::note_records(written), damaged);
    ASSERT_TRUE(left.reads);

    overlaytest::Window win;
    guitest::ShownErrors errors;
    overlaytest::Answers answers({});
    overlaytest::Outcome out;
    overlaytest::Shown asked;
    ASSERT_NO_FATAL_FAILURE(open_with_damaged_text_framed(win, answers, out, path, asked));
    EXPECT_EQ((std::vector<std::string>{"Damaged Text", "Quit"}), asked.buttons) << asked.message;
    EXPECT_NE(std::string::npos, asked.message.find("is of another document")) << asked.message;
    EXPECT_EQ("complete " + path, out.first());
    EXPECT_EQ(left.notes, overlaytest::notes_of(win.db));
    get_wzerror()->clear_all();
}

// A record that reads but holds what no writer makes is that record's
// damage: notes c0..c39 saved and checked (the auto-saved copy), then c10
// edited and autosaved; letters written from inside c10's container line
// to inside c13's last line glue the two into one record of c10's number,
// or a letter inside c10's creation time makes a value that does not read.
// Return opens every note, c10 as the copy has it (the edit was only in
// the damaged record) and the notes the letters took from the copy; the
// question never tells the damaged record as changed after the copy, and
// the text put back holds nothing of it.
TEST(LoadWindowChangedText, ARecordGluedOrDamagedInPlaceComesBackAsTheCopyHasIt)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    const auto line_in = [](const std::string& text, std::pair<size_t, size_t> record, const std::string& tag) {
        return text.find("\n!" + tag + "!", record.first) + 1;
    };
    struct Row
    {
        const char* name;
        std::function<std::pair<size_t, size_t>(const std::string&, const dbtest::NoteRecords&)> letters;
    };
    const Row rows[] = {
        {"letters from inside c10's container line to inside c13's last line",
         [&line_in](const std::string& text, const dbtest::NoteRecords& found) {
             const auto last = found.records[14];
             return std::make_pair(line_in(text, found.records[11], "WZDBObject+C") + 5,
                                   text.rfind('\n', last.second - 4) + 6);
         }},
        {"a letter inside c10's creation time",
         [&line_in](const std::string& text, const dbtest::NoteRecords& found) {
             const size_t value = line_in(text, found.records[11], "WZDBObject+CT") + 16;
             return std::make_pair(value + 3, value + 4);
         }},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/glued" + std::to_string(++made) + ".zavozar";
        std::map<int, std::string> copy;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (int i = 0; i < 40; ++i) {
                const std::string note = "c" + std::to_string(i);
                copy[dbtest::add_note(db, note, "Add note")] = note;
            }
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            clock.advance(600);
            dbtest::edit_note(db, 11, "c10 edited", "Edit note");
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        const std::string written = wztest::read_file(path);
        const dbtest::NoteRecords found = dbtest::note_records(written);
        ASSERT_EQ("c10 edited", found.notes[10]);
        const std::pair<size_t, size_t> letters = row.letters(written, found);
        ASSERT_LT(letters.first, letters.second);
        const std::string damaged = std::string(written).replace(letters.first, letters.second - letters.first,
                                                                 letters.second - letters.first, 'q');
        wztest::write_file(path, damaged);

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, ""));
        const overlaytest::Shown& asked = opened.answers.shown()[1];
        EXPECT_EQ("Damaged Text", asked.framed) << asked.message;
        EXPECT_EQ(std::string::npos, asked.message.find("changed after the copy")) << asked.message;
        EXPECT_EQ(copy, dbtest::living_notes(opened.win.db));
        EXPECT_EQ(std::string::npos, wztest::read_file(path).find('q')) << "nothing of the damaged record is put back";
        EXPECT_EQ(damaged, wztest::read_file(path + ".bak"));
        get_wzerror()->clear_all();
    }
}

// A text whose own record is damaged and whose records are not its copy's
// is asked about, never set aside untold: the document's first session
// saved two notes (its auto-saved copy) and a later one 98 more, all the
// copy holds lying in the text's first 4 KB, which are zeroed; or another
// document's text was put in the document's place, damaged the same way.
// Nothing says whether the text is the copy's document's: the question
// says so and what each answer keeps; Return opens every note the text
// holds whole beside the copy's it lacks (under a number the text does not
// hold), Auto-Saved the copy, naming the notes only the damaged text holds.
TEST(LoadWindowChangedText, ATextThatCannotBeMatchedToItsCopyIsAskedAbout)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    struct Row
    {
        const char* name;
        bool anotherDocument;
        std::string answer; // empty: Return
    };
    const Row rows[] = {
        {"two saved, then 98 more, Return", false, ""},
        {"two saved, then 98 more, Auto-Saved", false, "Auto-Saved"},
        {"another document's text put in its place, Return", true, ""},
        {"another document's text put in its place, Auto-Saved", true, "Auto-Saved"},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = wztest::temp_dir() + "/unmatched" + std::to_string(++made) + ".zavozar";
        const std::string elsewhere = wztest::temp_dir() + "/elsewhere" + std::to_string(made) + ".zavozar";
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (int i = 0; i < 2; ++i)
                dbtest::add_note(db, "n" + std::to_string(i), "Add note");
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        clock.advance(600);
        {
            // The later session's 98 notes, autosaved, which makes no new
            // copy; or another document of 100.
            WZDatabase db("T");
            if (row.anotherDocument)
                ASSERT_EQ(WZErrC_ok, db.create(elsewhere, true));
            else
                ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
            for (int i = row.anotherDocument ? 0 : 2; i < 100; ++i)
                dbtest::add_note(db, (row.anotherDocument ? "o" : "n") + std::to_string(i), "Add note");
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            ASSERT_EQ(WZErrC_ok, db.unload());
        }
        clock.advance(600);
        const std::string written = wztest::read_file(row.anotherDocument ? elsewhere : path);
        const dbtest::NoteRecords found = dbtest::note_records(written);
        const std::string copyText = wztest::read_file(WZDatabase::get_scratch_name(path) + ".lkg");
        const dbtest::NoteRecords copyFound = dbtest::note_records(copyText);
        ASSERT_EQ(2u, copyFound.notes.size());
        if (!row.anotherDocument)
            ASSERT_LT(found.records[2].second, 4096u) << "what the copy holds lies in the first 4 KB";
        const std::string damaged = std::string(written).replace(0, 4096, 4096, '\0');
        wztest::write_file(path, damaged);

        // The notes the zeros left whole, and those of the copy.
        const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
        ASSERT_FALSE(left.reads);
        ASSERT_GT(left.notes.size(), 50u);
        std::map<int, std::string> text;
        for (size_t k = 0; k < found.notes.size(); ++k)
            if (std::find(left.notes.begin(), left.notes.end(), found.notes[k]) != left.notes.end())
                text[found.ids[k]] = found.notes[k];
        std::map<int, std::string> copy;
        for (size_t k = 0; k < copyFound.notes.size(); ++k)
            copy[copyFound.ids[k]] = copyFound.notes[k];
        std::map<int, std::string> expected = copy;
        if (row.answer.empty()) {
            expected = text;
            expected.insert(copy.begin(), copy.end());
        }

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, row.answer));
        const overlaytest::Shown& asked = opened.answers.shown()[1];
        EXPECT_EQ("Auto-Saved", asked.title);
        EXPECT_EQ("Damaged Text", asked.framed) << asked.message;
        EXPECT_NE(std::string::npos, asked.message.find("Nothing shows whether the damaged text is of this document"))
            << asked.message;
        EXPECT_NE(std::string::npos,
                  asked.message.find("Auto-Saved opens the auto-saved copy alone without " + std::to_string(text.size())
                                     + " records only the damaged text holds"))
            << asked.message;
        EXPECT_EQ(expected, dbtest::living_notes(opened.win.db));
        const std::string told = OpenedAtTheQuestion::told();
        if (!row.answer.empty())
            EXPECT_NE(std::string::npos, told.find("These records of its damaged text are not in the document, only "
                                                   "in the damaged text, kept as "
                                                   + path + ".bak: note \"" + text.begin()->second + "\""))
                << told;
        EXPECT_EQ(damaged, wztest::read_file(path + ".bak"));
        get_wzerror()->clear_all();
    }
}

namespace {

// A step a later session makes, as the sweep's model carries it.
struct Step
{
    enum Kind { Add, Edit, Delete } kind;
    int id;
    std::string text;
};

// The living notes after the steps, over `notes`.
std::map<int, std::string> after_steps(std::map<int, std::string> notes, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (step.kind == Step::Delete)
            notes.erase(step.id);
        else
            notes[step.id] = step.text;
    }
    return notes;
}

// A note as long as a practice exercise's record, so that 60 of them span
// a few 4 KB blocks.
std::string exercise_like(const std::string& name)
{
    return name + ": add numbers from 3 to 20, ten questions in order, every session, timed, with pictures";
}

} // namespace

// A family's document of 60 records: e0..e49 saved and checked (its
// auto-saved copy), then e5 deleted, e6 and e30 edited and e50..e59 added,
// autosaved (the two saves in one second or ten minutes apart) and closed;
// in some rows a later session makes ten steps (adds, an edit, a
// deletion) and is killed. Then each 4 KB block of the text in turn, the
// first and the last partial one too, is zeroed or written over with
// letters. Return at the question opens, with nothing lost: every record
// either text holds whole (its bytes untouched in that text) at its later
// version, the text's edits and deletion where it holds them whole, every
// step once; nothing is left only in the damaged text, and nothing of a
// record the damage touched is in the text put back; the first Undo
// takes back the last step alone. The expectation comes from the two texts
// and the damage's bytes, never from the code's own join.
TEST(LoadWindowChangedText, EveryBlockDamagedInTurnLosesNoRecordAndNoStep)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    enum class Kind { Zeros, Letters };
    const int C_Steps = 10;
    int made = 0;
    // One row; `past` is set, and nothing is opened, when the block lies
    // past the text's end.
    const auto sweep = [&](int steps, bool oneSecond, size_t block, Kind kind, bool& past) {
        const std::string name = "block " + std::to_string(block) + (kind == Kind::Zeros ? ", zeros" : ", letters")
                                 + ", " + std::to_string(steps) + " steps, "
                                 + (oneSecond ? "saves in one second" : "saves apart");
        SCOPED_TRACE(name);
        const std::string path = wztest::temp_dir() + "/swept" + std::to_string(++made) + ".zavozar";
        std::vector<Step> taken;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            std::vector<int> ids;
            for (int i = 0; i < 50; ++i)
                ids.push_back(dbtest::add_note(db, exercise_like("e" + std::to_string(i)), "Add note"));
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
            if (oneSecond)
                clock.advance(0, 100000);
            else
                clock.advance(600);
            ASSERT_EQ(WZErrC_ok, db.delete_object(ids[5], "Delete note"));
            dbtest::edit_note(db, ids[6], exercise_like("e6 edited"), "Edit note");
            dbtest::edit_note(db, ids[30], exercise_like("e30 edited"), "Edit note");
            for (int i = 50; i < 60; ++i)
                ASSERT_GE(dbtest::add_note(db, exercise_like("e" + std::to_string(i)), "Add note"), 0);
            if (oneSecond)
                clock.advance(0, 100000);
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            ASSERT_EQ(WZErrC_ok, db.unload());
            if (steps > 0) {
                clock.advance(600);
                ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
                for (int i = 0; i < steps; ++i) {
                    Step step{Step::Add, -1, "j" + std::to_string(i)};
                    if (i == 2)
                        step = {Step::Edit, ids[10], "e10 edited in the session"};
                    else if (i == 5)
                        step = {Step::Delete, ids[20], ""};
                    if (step.kind == Step::Add)
                        step.id = dbtest::add_note(db, step.text, "Add note");
                    else if (step.kind == Step::Edit)
                        dbtest::edit_note(db, step.id, step.text, "Edit note");
                    else
                        ASSERT_EQ(WZErrC_ok, db.delete_object(step.id, "Delete note"));
                    ASSERT_GE(step.id, 0);
                    taken.push_back(step);
                }
                ASSERT_EQ(Step::Add, taken.back().kind) << "the last step's undo is told apart";
            }
        } // with steps: killed
        const std::string written = wztest::read_file(path);
        const size_t from = block * 4096;
        if (from >= written.size()) {
            past = true;
            return;
        }
        const size_t length = std::min<size_t>(4096, written.size() - from);
        const std::string damaged = std::string(written).replace(from, length, length,
                                                                 kind == Kind::Zeros ? '\0' : 'q');
        wztest::write_file(path, damaged);

        // The model: each text's records, those the damage left
        // whole (bytes untouched) at the text's version, the
        // copy's where the text's is not whole; then the steps.
        const std::string copyText = wztest::read_file(WZDatabase::get_scratch_name(path) + ".lkg");
        WZDatabase writtenDb("T");
        WZDatabase copyDb("T");
        {
            std::istringstream is(written);
            ASSERT_EQ(WZErrC_ok, writtenDb.read(is, false, false));
            std::istringstream copyIs(WZDBTextSum::unsealed(copyText));
            ASSERT_EQ(WZErrC_ok, copyDb.read(copyIs, false, false));
        }
        const dbtest::NoteRecords found = dbtest::note_records(written);
        ASSERT_EQ(61u, found.records.size());
        const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
        std::set<int> whole;
        for (size_t k = 0; k < found.ids.size(); ++k)
            if (std::find(left.notes.begin(), left.notes.end(), found.notes[k]) != left.notes.end())
                whole.insert(found.ids[k]);
        std::map<int, std::string> expected;
        for (const int id : whole)
            if (dbtest::note_text(writtenDb, id) != "<deleted>")
                expected[id] = dbtest::note_text(writtenDb, id);
        for (const auto& note : dbtest::living_notes(copyDb))
            if (whole.count(note.first) == 0)
                expected.insert(note);
        const std::map<int, std::string> beforeLast = after_steps(
            expected, std::vector<Step>(taken.begin(), taken.end() - (taken.empty() ? 0 : 1)));
        expected = after_steps(expected, taken);

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, ""));
        EXPECT_EQ("Corrupt File", opened.answers.shown()[0].title);
        EXPECT_EQ("Damaged Text", opened.answers.shown()[1].framed) << opened.answers.shown()[1].message;
        EXPECT_EQ(expected, dbtest::living_notes(opened.win.db));
        const std::string told = OpenedAtTheQuestion::told();
        EXPECT_EQ(std::string::npos, told.find("only in the damaged text")) << told;
        EXPECT_EQ(std::string::npos, told.find("not replayed")) << told;
        EXPECT_EQ(damaged, wztest::read_file(path + ".bak"));
        EXPECT_EQ(std::string::npos, wztest::read_file(path).find("qq"))
            << "nothing of a record the letters touched is in the text put back";
        WZDatabase& db = opened.win.db;
        if (taken.empty()) {
            EXPECT_FALSE(db.can_undo());
        } else {
            ASSERT_TRUE(db.can_undo());
            EXPECT_EQ("Add note", db.get_undo_operation());
            ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
            EXPECT_EQ(beforeLast, dbtest::living_notes(db));
        }
        get_wzerror()->clear_all();
    };
    for (const int steps : {0, C_Steps})
        for (const bool oneSecond : {false, true})
            for (size_t block = 0;; ++block) {
                bool past = false;
                for (const Kind kind : {Kind::Zeros, Kind::Letters})
                    if (!past)
                        sweep(steps, oneSecond, block, kind, past);
                if (past)
                    break;
            }
}

namespace {

// The steps as the question names them: `"Add x20", "Add x21"`.
std::string steps_named(const std::vector<std::string>& notes, size_t from)
{
    std::string named;
    for (size_t k = from; k < notes.size(); ++k)
        named += (k == from ? "\"Add " : ", \"Add ") + notes[k] + "\"";
    return named;
}

// A note whose record is as long as an exercise's with its comment.
std::string long_note(const std::string& name)
{
    return exercise_like(name) + "; " + exercise_like(name) + "; " + exercise_like(name) + "; " + exercise_like(name);
}

} // namespace

// x0..x19 added and saved with a check (the auto-saved copy), in some rows
// closed and opened again; x20..x39 added and autosaved, j0..j9 added,
// then killed; a 4 KB
// block zeroed, taking records of x20..x39 that only the journal holds
// besides: inside the text, or its last, with the mark that ends it. Whichever answer, the document opens with all 50
// notes; the question names exactly the steps each answer replays (from
// the first whose record the text put back lacks, to the last); and every
// Undo offered after it takes back its own step alone, the ten later
// steps at least. The notes lost and the steps to replay are worked out
// from the bytes the damage left whole.
TEST(LoadWindowChangedText, StepsWhoseRecordsTheDamageTookComeBackAndUndoTakesBackOneEach)
{
    overlaytest::fresh_app();
    wztest::TestClock clock;
    int made = 0;
    // One row; a failed assertion ends it alone.
    const auto row = [&](bool reopened, bool last, const std::string& answer) {
        SCOPED_TRACE((answer.empty() ? "Return" : answer)
                     + (reopened ? ", closed after the first save" : ", one session")
                     + (last ? ", the last block" : ", a block inside"));
        const std::string path = wztest::temp_dir() + "/session" + std::to_string(++made) + ".zavozar";
        std::vector<std::string> notes;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.create(path, true));
            for (int i = 0; i < 40; ++i) {
                notes.push_back("x" + std::to_string(i));
                ASSERT_GE(dbtest::add_note(db, long_note(notes.back()), "Add " + notes.back()), 0);
                if (i != 19)
                    continue;
                ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
                clock.advance(600);
                if (reopened) {
                    ASSERT_EQ(WZErrC_ok, db.unload());
                    ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, true, false));
                }
            }
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
            clock.advance(600);
            for (int i = 0; i < 10; ++i) {
                notes.push_back("j" + std::to_string(i));
                ASSERT_GE(dbtest::add_note(db, long_note(notes.back()), "Add " + notes.back()), 0);
            }
        } // killed
        const std::string written = wztest::read_file(path);
        const dbtest::NoteRecords found = dbtest::note_records(written);
        ASSERT_EQ(41u, found.records.size());
        // The block after x19's record's, or the last.
        const size_t from = last ? (written.size() - 1) / 4096 * 4096 : (found.records[20].second / 4096 + 1) * 4096;
        ASSERT_LT(found.records[20].second, from) << "the block lies after the copy's records";
        ASSERT_TRUE(last || from + 4096 < found.records.back().second) << "the block lies inside the text";
        std::string damaged = written;
        damaged.replace(from, std::min<size_t>(4096, written.size() - from),
                        std::min<size_t>(4096, written.size() - from), '\0');
        wztest::write_file(path, damaged);
        const dbtest::LeftWhole left = dbtest::left_whole(written, found, damaged);
        ASSERT_TRUE(left.reads);
        // The first step whose note neither the copy (x0..x19) nor what
        // reads of the text holds.
        size_t first = 40;
        for (size_t k = 20; k < 40 && first == 40; ++k)
            if (std::find(left.notes.begin(), left.notes.end(), long_note(notes[k])) == left.notes.end())
                first = k;
        ASSERT_LT(first, 40u);

        OpenedAtTheQuestion opened;
        ASSERT_NO_FATAL_FAILURE(opened.open(path, answer));
        const std::string& asked = opened.answers.shown()[1].message;
        EXPECT_NE(std::string::npos, asked.find("deletions kept, then replays the journal's steps "
                                                + steps_named(notes, first) + " over it. Auto-Saved opens"))
            << asked;
        EXPECT_NE(std::string::npos,
                  asked.find(", then replays the journal's steps " + steps_named(notes, 20) + " over it. Either way"))
            << asked;
        const auto texts = [](std::vector<std::string> names) {
            for (std::string& name : names)
                name = long_note(name);
            std::sort(names.begin(), names.end());
            return names;
        };
        EXPECT_EQ(texts(notes), opened.notes());

        // Every Undo offered takes back its own step alone.
        WZDatabase& db = opened.win.db;
        std::vector<std::string> model = notes;
        while (db.can_undo()) {
            SCOPED_TRACE("undo of " + model.back());
            ASSERT_EQ("Add " + model.back(), db.get_undo_operation());
            ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
            model.pop_back();
            ASSERT_EQ(texts(model), opened.notes());
        }
        EXPECT_LE(model.size(), 40u) << "the later steps can be undone";
        get_wzerror()->clear_all();
    };
    for (const bool reopened : {false, true})
        for (const bool last : {false, true})
            for (const std::string answer : {"", "Auto-Saved"})
                row(reopened, last, answer);
}

// The recovery's step reads each text once and carries what it found: the
// question and the restore read neither again. Texts another program
// changes while the question is up (the copy and the damaged text written
// over) do not come in with the answer: each answer opens x0, x1 and the
// journalled x2, as the step read them.
TEST(LoadWindowChangedText, TheAnswerPutsBackTheTextsAsTheRecoveryReadThem)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    int made = 0;
    for (const std::string answer : {"Damaged Text", "Auto-Saved"}) {
        SCOPED_TRACE(answer);
        const std::string path = wztest::temp_dir() + "/carried" + std::to_string(++made) + ".zavozar";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_zeroed_document(path));
        const std::string copy = WZDatabase::get_scratch_name(path) + ".lkg";
        ASSERT_TRUE(wz_file_exists(copy));

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        answers.choose = [&](const overlaytest::Shown& shown) {
            if (shown.title != "Auto-Saved")
                return std::string("Auto-Saved");
            wztest::write_file(copy, "written over by another program\n");
            wztest::write_file(path, "written over by another program too\n");
            return answer;
        };
        overlaytest::Outcome out;
        ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
        ASSERT_EQ(2u, answers.shown().size());
        EXPECT_EQ("complete " + path, out.first());
        std::vector<std::string> notes = overlaytest::notes_of(win.db);
        std::sort(notes.begin(), notes.end());
        EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), notes);
        get_wzerror()->clear_all();
    }
}
