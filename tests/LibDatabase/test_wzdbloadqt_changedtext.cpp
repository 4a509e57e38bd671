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
//                           damaged text come back over the text put back;
//                           a text whose line ends became CR LF is
//                           checked against its sum as it was written
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/noterecords.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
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

} // namespace

// A document of x0 and x1, saved and verified, then x2 journalled and the
// program killed; the disk then writes zeros over x1's record, in place.
// Read, the zeros drop out and the text left is a document of x0 alone,
// over which the journal's x2 would be replayed: x1 gone, nothing told.
TEST(LoadWindowChangedText, AutoSavedBringsBackEveryStepOfADocumentChangedInPlace)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    overlaytest::Window win;
    const std::string path = wztest::temp_dir() + "/changed.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        dbtest::add_note(db, "x0", "Add note");
        dbtest::add_note(db, "x1", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        dbtest::add_note(db, "x2", "Add note");
    } // killed
    const std::string saved = wztest::read_file(path);
    const size_t record = saved.rfind("@O:\n{WZDBNote");
    ASSERT_NE(std::string::npos, record);
    const size_t end = saved.find("}\n", record) + 2;
    const std::string zeros(end - record, '\0');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(zeros.size()), ::pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(record)));
    ::close(fd);
    const std::string changed = wztest::read_file(path);

    overlaytest::Answers answers({"Auto-Saved"});
    overlaytest::Outcome out;
    ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
    ASSERT_GE(answers.shown().size(), 1u);
    EXPECT_EQ("Corrupt File", answers.shown()[0].title);
    EXPECT_EQ("complete " + path, out.first());
    ASSERT_TRUE(win.db.is_loaded());
    EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), overlaytest::notes_of(win.db));
    EXPECT_EQ(changed, wztest::read_file(path + ".bak"));
    get_wzerror()->clear_all();
}

// A document of x0..x2, saved and verified, whose line ends were changed
// to CR LF afterwards (a sync or mail program, an editor of another
// system). Whole, it opens with nothing told; with a record cut out it is
// refused as any text changed after its save is, and Auto-Saved brings back
// every record: it never opens without the record, untold.
TEST(LoadWindowChangedText, ATextWhoseLineEndsBecameCrLfIsCheckedAgainstItsSum)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "a record cut out" : "whole");
        const std::string path = wztest::temp_dir() + (cut ? "/cut.zavozar" : "/whole.zavozar");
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
        overlaytest::Answers answers({"Auto-Saved"});
        overlaytest::Outcome out;
        ASSERT_NO_FATAL_FAILURE(open_until_it_ends(win, out, path));
        EXPECT_EQ("complete " + path, out.first());
        ASSERT_TRUE(win.db.is_loaded());
        EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), overlaytest::notes_of(win.db));
        if (cut) {
            ASSERT_EQ(1u, answers.shown().size());
            EXPECT_EQ("Corrupt File", answers.shown()[0].title);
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
// that the other lacks, and Return takes the framed answer. What each
// damage left whole is worked out from the text: whatever is framed, the
// document opened holds every note either text holds.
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
        // Every note either holds opens, whichever answer is framed: the
        // damaged text, joined with the copy's notes, whenever it holds a
        // note the copy lacks, or lacks none of the copy's.
        std::vector<std::string> either = left.notes;
        for (const std::string& note : copy)
            if (std::find(either.begin(), either.end(), note) == either.end())
                either.push_back(note);
        std::sort(either.begin(), either.end());
        const bool textFramed = onlyInText > 0 || onlyInCopy.empty();

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        overlaytest::Outcome out;
        ASSERT_NO_FATAL_FAILURE(open_with_return_at_the_question(win, answers, out, path));
        ASSERT_EQ(2u, answers.shown().size());
        EXPECT_EQ("Corrupt File", answers.shown()[0].title);
        const overlaytest::Shown& asked = answers.shown()[1];
        EXPECT_EQ("Auto-Saved", asked.title);
        EXPECT_EQ(textFramed ? "Damaged Text" : "Auto-Saved", asked.framed) << asked.message;
        // How much reads, "all" only when nothing is missing.
        const std::string told = left.lost.empty() ? std::string("all 151 records it was written with were read")
                                                   : std::to_string(left.notes.size() + 1)
                                                         + " of the 151 records it was written with were read";
        EXPECT_NE(std::string::npos, asked.message.find("Of the damaged text " + told + ".")) << asked.message;
        EXPECT_NE(std::string::npos,
                  asked.message.find("The damaged text holds " + std::to_string(onlyInText)
                                     + (onlyInText == 1 ? " record" : " records") + " the copy lacks; the copy holds "
                                     + std::to_string(onlyInCopy.size()) + " the text lacks"
                                     + (onlyInCopy.empty() ? "." : ": " + dbtest::first_ten(onlyInCopy) + ".")))
            << asked.message;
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
        if (textFramed) {
            const size_t added = onlyInCopy.size();
            const std::string joined = added == 0 ? std::string()
                                                  : ", and the " + std::to_string(added)
                                                        + (added == 1 ? " record" : " records")
                                                        + " of its auto-saved copy it lacked were added";
            ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
            EXPECT_NE(std::string::npos,
                      guitest::ShownErrors::texts()[0].find("as far as it reads: " + told + joined + "."))
                << guitest::ShownErrors::texts()[0];
        }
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

        overlaytest::Window win;
        guitest::ShownErrors errors;
        overlaytest::Answers answers({});
        overlaytest::Outcome out;
        ASSERT_NO_FATAL_FAILURE(open_with_return_at_the_question(win, answers, out, path, row.answer));
        ASSERT_EQ(2u, answers.shown().size());
        EXPECT_EQ("Damaged Text", answers.shown()[1].framed) << answers.shown()[1].message;
        EXPECT_EQ("complete " + path, out.first());
        // The copy holds the first 20 notes; the damaged text all 60.
        std::vector<std::string> expected(saved.begin(), saved.begin() + (row.answer.empty() ? 60 : 20));
        if (row.journalOfThisText)
            expected.insert(expected.end(), journalled.begin(), journalled.end());
        else if (row.answer.empty())
            expected[3] = "c3 changed";
        std::vector<std::string> opened = overlaytest::notes_of(win.db);
        std::sort(expected.begin(), expected.end());
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(expected, opened);
        std::string told;
        for (const std::string& text : guitest::ShownErrors::texts())
            told += text + "\n";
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
