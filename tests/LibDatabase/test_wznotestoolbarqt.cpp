// The notes bar: tidying on attach, stepping, editing in place, copying,
// deleting, adding through the note entry dialog, and sending a note to a
// web address (encoded, web schemes only, used up only when it opened).
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/qt/wznoteentryqt.h"
#include "LibDatabase/qt/wznotestoolbarqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibObject/object/wzidlist.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/common/urlrecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// A document window over a document with the given notes, its bar handed
// over through initialise_notes and shown.
struct NotesBar : ::testing::Test
{
    NotesBar() { docwin::app(); }

    // Returns void because ASSERT_EQ needs that. A fatal failure here ends this helper but not the
    // test that called it, which would go on with a bar that is not attached.
    void open(const std::vector<std::string>& notes, const std::string& noteUrl = "")
    {
        for (const std::string& text : notes)
            EXPECT_EQ(doc.db.add_note(text), WZErrC_ok);
        doc.db.set_noteurl(noteUrl);
        EXPECT_EQ(doc.db.complete_operation("Build"), WZErrC_ok);
        // The bar is attached through the window, not directly, so that a notification the window
        // receives can reach it, as one test relies on.
        ASSERT_EQ(window.initialise_notes(bar), WZErrC_ok);
        bar.update_display();
    }
    // Reads the database and not the bar, so a comparison against it shows what was stored, in
    // index order, whatever the field displays.
    std::vector<std::string> notes() const
    {
        std::vector<std::string> texts;
        for (int n = 0; n < doc.db.get_nnotes(); ++n)
            texts.push_back(doc.db.get_note_no(n)->get_text());
        return texts;
    }
    // isHidden reports the widget's own state. isVisible would be false for a button whose parent
    // window is not on screen, even if the bar had shown that button.
    bool shown(QWidget* w) const { return !w->isHidden(); }

    // The order of these members matters: the window is built on doc.db, so the document must come
    // first. Destruction runs backwards, so the bar and the window are gone before the database
    // they use.
    dbtest::Doc doc;
    docwin::TestWindow window{doc.db};
    WZNotesToolbarQt bar;
};

using Notes = std::vector<std::string>;

} // namespace

TEST_F(NotesBar, AttachingDeletesEmptyAndBlankNotesAndKeepsTheRestAsTheyAre)
{
    // The notes at indexes 0, 2 and 4 are empty or hold blanks alone and must go. "first" moves
    // from index 1 to 0 and becomes the note displayed. The tab inside "two\twords" has to
    // survive, since tidying drops whole notes and does not rewrite text.
    open({"", "first", " \t\r\n", "two\twords", "  "});
    EXPECT_EQ(notes(), (Notes{"first", "two\twords"}));
    EXPECT_EQ(bar.noteField->text().toStdString(), "first");
}

TEST_F(NotesBar, UpAndDownStepThroughTheNotesAndHideAtTheEnds)
{
    open({"a", "b", "c"});
    EXPECT_FALSE(shown(bar.upButton));
    EXPECT_TRUE(shown(bar.downButton));
    bar.down_pressed();
    EXPECT_EQ(bar.get_current(), "b");
    EXPECT_TRUE(shown(bar.upButton));
    EXPECT_TRUE(shown(bar.downButton));
    // The first press moves from "b" to "c", and the second has nowhere to go.
    bar.down_pressed();
    bar.down_pressed(); // at the end: nothing
    EXPECT_EQ(bar.get_current(), "c");
    EXPECT_EQ(bar.noteField->text().toStdString(), "c");
    EXPECT_FALSE(shown(bar.downButton));
    // One step up must give "b". Had the extra press at the end pushed the index on to 3, a single
    // step back would land on "c" instead.
    bar.up_pressed();
    EXPECT_EQ(bar.get_current(), "b");
}

TEST_F(NotesBar, TypingEditsTheCurrentNoteAndARefreshKeepsWhatIsTyped)
{
    open({"a", "b"});
    // A widget gets the keyboard focus only inside the active window, so the window is activated
    // before setFocus. The ASSERT ends the test if the focus was not gained, because the rest is
    // about a field being edited.
    QApplication::setActiveWindow(&bar);
    bar.noteField->setFocus();
    ASSERT_TRUE(bar.noteField->hasFocus());
    // With the old text selected, the first key replaces it. Without this the letters would be
    // added to the "a" already there.
    bar.noteField->selectAll();
    QTest::keyClicks(bar.noteField, "typed");
    // Nothing was confirmed and the focus did not move, so the keystrokes alone must have stored
    // the text.
    EXPECT_EQ(doc.db.get_note_no(0)->get_text(), "typed");
    bar.noteField->insert("!"); // the stored text is not put back into the field
    bar.update_display();
    EXPECT_EQ(bar.noteField->text().toStdString(), "typed!");
    EXPECT_EQ(notes(), (Notes{"typed!", "b"}));
}

TEST_F(NotesBar, FocusAndDoneCopyTheNoteToTheClipboard)
{
    open({"a", "copy me"});
    // Moves off the first note, so a copy that ignored the current index would put "a" on the
    // clipboard and fail.
    bar.go_note(1);
    QApplication::clipboard()->clear();
    bar.note_focused();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "copy me");
    // Cleared again so that done_pressed has to do its own copying; the text left by note_focused
    // would otherwise pass the next check.
    QApplication::clipboard()->clear();
    std::vector<int> went;
    QObject::connect(&bar, &WZNotesToolbarQt::do_go_note, [&](int id) { went.push_back(id); });
    bar.done_pressed();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "copy me");
    // The signal carries the note's id and not its index, and it is emitted once for one press.
    EXPECT_EQ(went, std::vector<int>{doc.db.get_note_no(1)->get_id()});
}

TEST_F(NotesBar, DeletingShowsTheNextNoteAndTheLastDeletionHidesTheBar)
{
    open({"a", "b", "c"});
    EXPECT_TRUE(shown(&bar));
    // Deleting index 0 leaves the index alone, and "b" slides into its place.
    bar.delete_pressed();
    EXPECT_EQ(bar.get_current_note(), 0);
    EXPECT_EQ(bar.noteField->text().toStdString(), "b");
    // Of the two notes left, "b" and "c", this picks the last, which has no successor to take its
    // place.
    bar.go_note(1);
    bar.delete_pressed(); // "c": the one before becomes current
    EXPECT_EQ(bar.get_current(), "b");
    bar.delete_pressed();
    EXPECT_EQ(doc.db.get_nnotes(), 0);
    EXPECT_FALSE(shown(&bar));
}

TEST_F(NotesBar, ANotificationItemOrAnIndexMakesANoteCurrent)
{
    open({"a", "b", "c"});
    // The 2 in this id leads to "c", the note at index 2. The bar is not called here: the window
    // has to pass the choice on.
    window.notify_triggered(WZId(-1001, 2, -1));
    EXPECT_EQ(bar.get_current(), "c");
    EXPECT_EQ(bar.noteField->text().toStdString(), "c");
    // With three notes the valid indexes are 0 to 2. Values on either side are ignored without an
    // error, and the current note stays at 2 from the step before.
    for (int n : {-1, 3, 7}) {
        EXPECT_EQ(bar.go_note(n), WZErrC_ok);
        EXPECT_EQ(bar.get_current_note(), 2) << n;
    }
    // A bar that was never given a database must accept the call and report an empty current text.
    WZNotesToolbarQt unattached;
    EXPECT_EQ(unattached.go_note(0), WZErrC_ok);
    EXPECT_EQ(unattached.get_current(), "");
}

TEST_F(NotesBar, SendingOpensOnlyEncodedWebAddressesAndUsesUpOnlyWhatOpened)
{
    // The note replaces the marker percent-encoded: in "a&b c" the "&" becomes %26 and the blank
    // %20, so a note cannot start a parameter of its own, and the two UTF-8 bytes of "é" become
    // %C3%A9. A template without a marker is opened as it stands and still uses up the note.
    // "https:evil.example/" lacks the "//", so it names no host and is refused.
    const struct
    {
        const char* name;
        const char* noteUrl;
        const char* note;
        const char* opened; // as QUrl::toEncoded gives it; "" for none
    } rows[] = {
        {"reserved characters", "https://example.org/n?t=$<Note>", "a&b c", "https://example.org/n?t=a%26b%20c"},
        {"UTF-8", "https://example.org/n?t=$<Note>", "caf\xc3\xa9", "https://example.org/n?t=caf%C3%A9"},
        {"scheme in capitals", "HTTPS://x.example/$<Note>", "q", "https://x.example/q"},
        {"no marker", "http://example.org/", "q", "http://example.org/"},
        {"a file address as note", "$<Note>", "file:///x", ""},
        {"a script address as note", "$<Note>", "javascript:x", ""},
        {"another scheme in the template", "smb://h/$<Note>", "q", ""},
        {"mail is no web address", "mailto:a@example.org?body=$<Note>", "q", ""},
        {"a web address without a host", "https:evil.example/$<Note>", "q", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // These hide the fixture's members of the same names. A fresh document for each row is
        // needed because a row that opens an address deletes a note.
        dbtest::Doc doc;
        WZNotesToolbarQt bar;
        // This note stays at index 0, so the one sent is at index 1. That shows that the right
        // note is deleted and that undo puts it back in its old place.
        EXPECT_EQ(doc.db.add_note("keep"), WZErrC_ok);
        EXPECT_EQ(doc.db.add_note(row.note), WZErrC_ok);
        doc.db.set_noteurl(row.noteUrl);
        // Closes the setup as an operation of its own, so the undo further down takes back the
        // deletion and not the added notes.
        EXPECT_EQ(doc.db.complete_operation("Build"), WZErrC_ok);
        ASSERT_EQ(bar.initialise(doc.db), WZErrC_ok);
        bar.go_note(1);
        wztest::UrlRecorder recorder;
        QApplication::clipboard()->clear();
        bar.url_pressed();
        // The copy is expected in all rows, also where the address is refused, so the text is at
        // hand even when nothing opened.
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), row.note);
        if (*row.opened != '\0') {
            // Must be an ASSERT, since the next line reads element 0.
            ASSERT_EQ(recorder.opened.size(), 1u);
            EXPECT_EQ(QUrl(QString::fromStdString(recorder.opened[0])).toEncoded().toStdString(), row.opened);
            EXPECT_EQ(doc.db.get_nnotes(), 1) << "a sent note is used up";
            EXPECT_EQ(doc.db.get_undo_operation(), "Delete note");
            ASSERT_EQ(doc.db.undo(), WZErrC_ok);
            EXPECT_EQ(doc.db.get_nnotes(), 2);
            EXPECT_EQ(doc.db.get_note_no(1)->get_text(), row.note);
        } else {
            EXPECT_TRUE(recorder.opened.empty());
            EXPECT_EQ(doc.db.get_nnotes(), 2) << "a note that went nowhere is kept";
        }
    }
}

TEST_F(NotesBar, AWebAddressTheDesktopCannotOpenKeepsTheNote)
{
    open({"q"}, "https://example.org/$<Note>");
    wztest::UrlRecorder recorder({"http"}); // no handler for https: offscreen fails it
    bar.url_pressed();
    EXPECT_TRUE(recorder.opened.empty());
    // The address itself is acceptable here, so the note may be deleted only after the desktop
    // reports success, not once the address has passed the checks.
    EXPECT_EQ(notes(), Notes{"q"});
}

TEST_F(NotesBar, TwoTemplatesAskWhichOneAndTheEmptyChoiceSendsNothing)
{
    // The setting is split at commas. An empty part between two commas stays in the list as a
    // choice, while a trailing comma adds none. The row number counts the offered choices from 0.
    const struct
    {
        const char* name;
        const char* noteUrl;
        int row;
        std::vector<std::string> choices;
        const char* opened;
    } rows[] = {
        {"second template",
         "http://a.example/$<Note>,http://b.example/$<Note>",
         1,
         {"http://a.example/$<Note>", "http://b.example/$<Note>"},
         "http://b.example/q"},
        {"empty inner choice",
         "http://a.example/,,http://b.example/",
         1,
         {"http://a.example/", "", "http://b.example/"},
         ""},
        {"trailing comma",
         "http://a.example/,http://b.example/,",
         0,
         {"http://a.example/", "http://b.example/"},
         "http://a.example/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dbtest::Doc doc;
        WZNotesToolbarQt bar;
        EXPECT_EQ(doc.db.add_note("q"), WZErrC_ok);
        doc.db.set_noteurl(row.noteUrl);
        ASSERT_EQ(bar.initialise(doc.db), WZErrC_ok);
        wztest::UrlRecorder recorder;
        std::vector<std::string> offered;
        std::string title;
        // url_pressed does not return while the selection box is open, so the answer is queued
        // beforehand and runs in the box's own event loop. Queued after the call, it would never
        // get to answer the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<WZSelectBoxQt*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle().toStdString();
            for (int i = 0; i < box->selectList->topLevelItemCount(); ++i)
                offered.push_back(box->selectList->topLevelItem(i)->text(0).toStdString());
            // The choice is made by setting the selected id to the row's index and then calling
            // the handler, without simulated mouse events.
            box->selectList->m_selected.set_ids({row.row});
            box->list_selected();
        });
        bar.url_pressed();
        // This also proves that the box appeared: if the queued function found none, the title
        // would still be empty.
        EXPECT_EQ(title, "Select URL");
        EXPECT_EQ(offered, row.choices);
        if (*row.opened != '\0') {
            EXPECT_EQ(recorder.opened, std::vector<std::string>{row.opened});
            EXPECT_EQ(doc.db.get_nnotes(), 0);
        } else {
            EXPECT_TRUE(recorder.opened.empty());
            EXPECT_EQ(doc.db.get_nnotes(), 1);
        }
    }
}

TEST_F(NotesBar, AddingThroughTheNoteEntryAddsEachFinishedTextAndCancelAddsNone)
{
    open({"old"});
    // The dialog blocks inside add_note, so the action is queued first, as with the selection box.
    // The queued function holds a reference to act, which stays valid because add_note returns
    // only after the dialog has been dealt with.
    const auto run = [&](const std::function<void(WZNoteEntryQt&)>& act) {
        QTimer::singleShot(0, [&] {
            auto* entry = qobject_cast<WZNoteEntryQt*>(QApplication::activeModalWidget());
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->windowTitle().toStdString(), "Note Details");
            EXPECT_EQ(entry->detailsField->placeholderText().toStdString(), "Enter the note details");
            act(*entry);
        });
        bar.add_note(nullptr);
    };
    // Selecting everything first makes the new text replace whatever the field holds, so the
    // result does not depend on whether the dialog emptied it after the previous note.
    const auto type = [](WZNoteEntryQt& entry, const char* text) {
        entry.detailsField->selectAll();
        entry.detailsField->insertPlainText(text);
    };
    // One dialog yields three notes: another_pressed stores a text and keeps the dialog open for
    // the next, and ok_pressed stores the last one and closes it.
    run([&](WZNoteEntryQt& entry) {
        type(entry, "one");
        entry.another_pressed();
        type(entry, "two");
        entry.another_pressed();
        type(entry, "three");
        entry.ok_pressed();
    });
    EXPECT_EQ(notes(), (Notes{"old", "one", "two", "three"}));
    EXPECT_EQ(bar.get_current(), "three");
    run([&](WZNoteEntryQt& entry) {
        type(entry, "dropped");
        entry.cancel_pressed();
    });
    // Confirming with nothing entered must add no note either. The count of 4, "old" and the three
    // added before, covers both this run and the cancelled one.
    run([&](WZNoteEntryQt& entry) { entry.ok_pressed(); });
    EXPECT_EQ(doc.db.get_nnotes(), 4);
}
