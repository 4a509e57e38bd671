// The database page of the preferences, offscreen, over a document on a
// fresh file and a settings store on a fresh configuration file.
//   Display: the document's settings, the file name, the start-up choice.
//   Store:   OK stores "Backups", "AutoSave" and the document's notes URL,
//            and applies a changed start-up choice; without OK (Cancel)
//            no key and not the document changes.
//   Field:   "Snapshots to Keep" takes 0 to 10 only; emptied, it keeps
//            the count.
//   Buttons: a snapshot, a restore (asked first, from a click or the
//            keyboard; the current data kept in a ".bkc" copy of its own,
//            listed first to take the restore back), a clean answered
//            Cancel, the error log; a snapshot, a restore or a clean onto
//            a full disk told, the program going on.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/qt/wzdbsettingsformqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibObject/object/wzobject.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/freshstore.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

namespace {

const char* const C_Keys[] = {"AutoSave", "Backups", "LastSession", "NumLastFiles"};

// Runs action on the modal dialog of type T as soon as the event loop
// shows it.
template <class T>
void when_shown(std::function<void(T*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

class DBPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docwin::app();
        m_path = docwin::fresh_doc();
        ASSERT_EQ(docwin::load(m_db, m_path), WZErrC_ok);
        m_page = std::make_unique<WZDBSettingsFormQt>(&m_owner);
        ASSERT_EQ(m_page->initialise(m_db), WZErrC_ok);
        m_page->show();
    }
    void TearDown() override
    {
        m_page.reset();
        EXPECT_EQ(WZErrC_ok, m_db.unload());
        get_wzerror()->clear_all();
    }

    const WZDBSettingsFormQt::Form& f() const { return m_page->form(); }
    static void type(QLineEdit* field, const std::string& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    // Every key of the page as the next start reads it.
    static std::vector<std::string> stored_keys()
    {
        const wztest::FreshStore next;
        std::vector<std::string> values;
        for (const char* key : C_Keys)
            values.push_back(std::string(key) + "=" + next.value(key));
        return values;
    }

    QWidget m_owner;
    WZDatabase m_db{"DocWin"};
    std::string m_path;
    std::unique_ptr<WZDBSettingsFormQt> m_page;
};

} // namespace

TEST_F(DBPage, ShowsTheDocumentsSettings)
{
    ASSERT_EQ(m_db.set_autosave(true), WZErrC_ok);
    ASSERT_EQ(m_db.set_backup_count(4), WZErrC_ok);
    m_db.set_noteurl("mailto:me@example.com?body=$<Note>");
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    EXPECT_TRUE(f().autosaveCheckbox->isChecked());
    EXPECT_EQ(f().backupsField->get_text(), "4");
    EXPECT_EQ(f().noteField->get_text(), "mailto:me@example.com?body=$<Note>");
    EXPECT_EQ(f().filenameField->toPlainText().toStdString(), m_path) << "outside the data folder: the whole path";
    EXPECT_TRUE(f().lastFilesRadio->isChecked()) << "no session is kept";
    EXPECT_FALSE(f().sessionRadio->isChecked());
    EXPECT_EQ(f().autosaveCheckbox->text().toStdString(), "Save automatically");
    EXPECT_EQ(f().sessionGroup->title().toStdString(), "Open Files at Startup");

    // A document in the data folder shows only its name, and a name is
    // never taken for markup.
    const std::string name = "<b>maths.zavozar";
    const std::string inData = wzapplication()->get_data_dir() + "/" + name;
    WZDatabase other("DocWin");
    ASSERT_EQ(docwin::load(other, inData), WZErrC_ok);
    WZDBSettingsFormQt page(&m_owner);
    ASSERT_EQ(page.initialise(other), WZErrC_ok);
    ASSERT_EQ(page.update_display(), WZErrC_ok);
    EXPECT_EQ(page.form().filenameField->toPlainText().toStdString(), name);
    EXPECT_EQ(WZErrC_ok, other.unload());

    wzparam()->set_system_value(WZApplication::C_LastSession, m_path + ";");
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    EXPECT_TRUE(f().sessionRadio->isChecked()) << "a kept session";
}

TEST_F(DBPage, OkStoresTheSettingsAndTheNextStartReadsThem)
{
    ASSERT_EQ(m_db.set_autosave(true), WZErrC_ok);
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    QTest::mouseClick(f().autosaveCheckbox, Qt::LeftButton);
    type(f().backupsField, "3");
    type(f().noteField, "mailto:notes@example.com");

    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    const wztest::FreshStore next;
    EXPECT_EQ(next.value("AutoSave"), "0");
    EXPECT_EQ(next.value("Backups"), "3");
    EXPECT_FALSE(m_db.get_autosave());
    EXPECT_EQ(m_db.get_backup_count(), 3);

    // The notes URL belongs to the document: saved with it, read back.
    ASSERT_EQ(m_db.save(/*push=*/false, /*includeManual=*/false, /*validate=*/true), WZErrC_ok);
    EXPECT_EQ(WZErrC_ok, m_db.unload());
    WZDatabase reloaded("DocWin");
    ASSERT_EQ(docwin::load(reloaded, m_path), WZErrC_ok);
    EXPECT_EQ(reloaded.get_noteurl(), "mailto:notes@example.com");
    EXPECT_EQ(WZErrC_ok, reloaded.unload());
}

TEST_F(DBPage, WithoutOkNoSettingAndNotTheDocumentChanges)
{
    ASSERT_EQ(m_db.set_autosave(true), WZErrC_ok);
    ASSERT_EQ(m_db.set_backup_count(2), WZErrC_ok);
    ASSERT_EQ(m_db.save(false, false, true), WZErrC_ok);
    const std::string before = wztest::read_file(m_path);
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    const std::vector<std::string> keys = stored_keys();

    QTest::mouseClick(f().autosaveCheckbox, Qt::LeftButton);
    type(f().backupsField, "7");
    type(f().noteField, "mailto:x@example.com");
    QTest::mouseClick(f().sessionRadio, Qt::LeftButton);
    ASSERT_TRUE(f().sessionRadio->isChecked());

    EXPECT_EQ(stored_keys(), keys) << "the start-up choice too waits for OK";
    EXPECT_FALSE(m_db.needs_save());
    EXPECT_EQ(m_db.get_noteurl(), "");
    EXPECT_EQ(wztest::read_file(m_path), before);
}

TEST_F(DBPage, StartUpChoiceIsAppliedOnOkWhenItChanged)
{
    docwin::TestWindow window(m_db);
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    ASSERT_TRUE(f().lastFilesRadio->isChecked());

    QTest::mouseClick(f().sessionRadio, Qt::LeftButton);
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    EXPECT_EQ(wztest::stored_value("LastSession"), m_path + ";") << "the open window's file is kept";
    EXPECT_EQ(wztest::stored_value("NumLastFiles"), "1");
    EXPECT_EQ(wzapplication()->get_recent_files().front(), m_path);

    // Unchanged, OK leaves the stored session alone.
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    ASSERT_TRUE(f().sessionRadio->isChecked());
    wzparam()->set_system_value(WZApplication::C_LastSession, "/elsewhere.zavozar;");
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    EXPECT_EQ(wztest::stored_value("LastSession"), "/elsewhere.zavozar;");

    QTest::mouseClick(f().lastFilesRadio, Qt::LeftButton);
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    EXPECT_EQ(wztest::stored_value("LastSession"), "");
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    EXPECT_TRUE(f().lastFilesRadio->isChecked()) << "the page shows the choice made in this run";
}

TEST_F(DBPage, SnapshotsToKeepTakesZeroToTen)
{
    ASSERT_EQ(m_db.set_backup_count(5), WZErrC_ok);
    const struct
    {
        const char* name;
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {
        {"letters cannot be typed", "a7b", "7", 7},
        {"11 cannot be typed", "11", "1", 1},
        {"10 is the most", "10", "10", 10},
        {"0 keeps none", "0", "0", 0},
        {"an emptied field keeps the count", "", "", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_db.set_backup_count(5), WZErrC_ok);
        ASSERT_EQ(m_page->update_display(), WZErrC_ok);
        type(f().backupsField, c.typed);
        EXPECT_EQ(f().backupsField->get_text(), c.shown);
        ASSERT_EQ(m_page->read_form(), WZErrC_ok);
        EXPECT_EQ(m_db.get_backup_count(), c.stored);
        EXPECT_EQ(wztest::stored_value("Backups"), std::to_string(c.stored));
    }
}

TEST_F(DBPage, SnapshotIsTakenEvenWhenNoneAreKept)
{
    docwin::QuietErrors quiet;
    ASSERT_EQ(m_db.set_backup_count(0), WZErrC_ok);
    const std::string newest = WZDatabase::get_scratch_name(m_path) + ".bk0";
    ASSERT_FALSE(wz_file_exists(newest));
    docwin::BoxAnswerer answer("Ok");
    QTest::mouseClick(f().takeSnapshotButton, Qt::LeftButton);
    EXPECT_TRUE(answer.m_seen);
    EXPECT_EQ(answer.m_title, "Snapshot Taken");
    EXPECT_EQ(answer.m_message,
              "Snapshot taken.   Next time you save your file, this snapshot will be in the snapshot list.");
    EXPECT_TRUE(wz_file_exists(newest));
    EXPECT_EQ(m_db.get_backup_count(), 0);
}

namespace {

// Answers the message boxes shown one after another, the n-th by the n-th
// answer: the button whose label starts with it is clicked, or, for "\r",
// Return is pressed where the box has the keys. Each box's title, message
// and buttons are kept; a box beyond the answers is left to the test.
class BoxAnswers
{
public:
    explicit BoxAnswers(std::vector<std::string> answers)
        : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(5);
    }
    struct Seen
    {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    std::vector<Seen> m_seen;

private:
    void answer()
    {
        auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
        if (box == nullptr || box == m_last || m_seen.size() >= m_answers.size())
            return;
        m_last = box;
        Seen seen{box->windowTitle().toStdString(), box->form().messageField->text().toStdString(), {}};
        QPushButton* chosen = nullptr;
        const std::string& answer = m_answers[m_seen.size()];
        for (QPushButton* button : box->form().button) {
            if (button == nullptr || !button->isVisibleTo(box))
                continue;
            seen.buttons.push_back(button->text().toStdString());
            if (chosen == nullptr && seen.buttons.back().compare(0, answer.size(), answer) == 0)
                chosen = button;
        }
        m_seen.push_back(seen);
        if (answer == "\r") {
            QApplication::setActiveWindow(box);
            QWidget* keys = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
            QTest::keyClick(keys, Qt::Key_Return);
        } else if (chosen != nullptr) {
            chosen->click();
        } else {
            box->reject();
        }
    }

    std::vector<std::string> m_answers;
    QPointer<WZMessageBoxQt> m_last;
    QTimer m_timer;
};

} // namespace

// A click on a row of the list restores nothing by itself: it asks first,
// naming the snapshot's date and time. Cancel leaves the document as it
// was; Restore brings the snapshot back, and the document as it was is kept
// in a copy of its own.
TEST_F(DBPage, AClickOnARowAsksAndOnlyRestoreRestores)
{
    docwin::QuietErrors quiet;
    ASSERT_EQ(m_db.save_snapshot(false), WZErrC_ok);
    ASSERT_EQ(m_db.add_note("after the snapshot"), WZErrC_ok);
    ASSERT_EQ(m_db.save(false, false, true), WZErrC_ok);
    const std::string scratch = WZDatabase::get_scratch_name(m_path);
    const std::vector<WZDBFileSet::Snapshot> snapshots = WZDBFileSet::snapshots(m_path);
    ASSERT_FALSE(snapshots.empty());
    const std::string taken =
        QDateTime::fromSecsSinceEpoch(snapshots.front().taken).toString("yyyy-MM-dd HH:mm:ss").toStdString();
    const std::string question = "Restore the snapshot of " + taken + "? The document as it is now stays in this list.";
    for (const char* answer : {"Cancel", "Restore"}) {
        SCOPED_TRACE(answer);
        const bool restore = std::string(answer) == "Restore";
        std::string title;
        when_shown<WZSelectBoxQt>([&](WZSelectBoxQt* box) {
            title = box->windowTitle().toStdString();
            WZTreeWidgetQt* list = box->selectList;
            ASSERT_GE(list->topLevelItemCount(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                              list->visualItemRect(list->topLevelItem(0)).center());
        });
        BoxAnswers answers({answer, "Ok"});
        QTest::mouseClick(f().restoreSnapshotButton, Qt::LeftButton);

        EXPECT_EQ(title, "Restore Snapshot");
        ASSERT_GE(answers.m_seen.size(), 1u);
        EXPECT_EQ(answers.m_seen[0].title, "Restore Snapshot");
        EXPECT_EQ(answers.m_seen[0].message, question);
        EXPECT_EQ(answers.m_seen[0].buttons, (std::vector<std::string>{"Restore", "Cancel"}));
        if (!restore) {
            EXPECT_EQ(answers.m_seen.size(), 1u) << "nothing more after Cancel";
            EXPECT_EQ(dbtest::note_texts(m_db), std::vector<std::string>{"after the snapshot"}) << "nothing restored";
            EXPECT_FALSE(wz_file_exists(scratch + ".bkc1"));
            continue;
        }
        ASSERT_EQ(answers.m_seen.size(), 2u);
        EXPECT_EQ(answers.m_seen[1].title, "Restore Complete");
        EXPECT_NE(answers.m_seen[1].message.find(scratch + ".bkc1"), std::string::npos) << answers.m_seen[1].message;
        EXPECT_EQ(m_db.get_nnotes(), 0) << "the snapshot's data";
        EXPECT_NE(wztest::read_file(scratch + ".bkc1").find("after the snapshot"), std::string::npos)
            << "the data from before the restore is kept";
    }
}

// The list from the keyboard alone, on the real widgets: it opens with the
// keys and its first row drawn current; Return asks about that row at once,
// the arrows move the current row, Return on the question restores, Esc
// leaves the list with nothing asked or restored. Each restore's list
// starts with the document as it was before it ("Before the restore of"),
// and restoring that takes the restore back.
TEST_F(DBPage, TheListIsWorkedFromTheKeyboard)
{
    docwin::QuietErrors quiet;
    // Snapshots {} and {a}; the document {a b}.
    for (const char* text : {"a", "b"}) {
        ASSERT_EQ(m_db.add_note(text), WZErrC_ok);
        ASSERT_EQ(m_db.save_snapshot(false), WZErrC_ok);
    }
    const std::vector<std::string> before = {"a", "b"};
    ASSERT_EQ(dbtest::note_texts(m_db), before);
    // An hour apart, so that each row's date and time tells it.
    const std::string scratch = WZDatabase::get_scratch_name(m_path);
    for (int n = 0; n < 2; ++n) {
        const time_t taken = ::time(nullptr) - (n + 1) * 3600;
        const struct timeval times[2] = {{taken, 0}, {taken, 0}};
        ASSERT_EQ(0, ::utimes((scratch + ".bk" + std::to_string(n)).c_str(), times));
    }

    // Opens the list and works it by keys sent where the keys are; the rows
    // offered and the row current when it opened are kept.
    struct Run
    {
        std::vector<std::string> rows;
        int currentAtOpen = -2;
        bool listHadTheKeys = false;
    };
    const auto run_list = [&](const std::vector<Qt::Key>& keys, Run& run) {
        QTimer::singleShot(0, [&run, keys] {
            auto* box = qobject_cast<WZSelectBoxQt*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QApplication::setActiveWindow(box);
            WZTreeWidgetQt* list = box->selectList;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                run.rows.push_back(list->topLevelItem(i)->text(0).toStdString());
            run.listHadTheKeys = QApplication::focusWidget() == list;
            run.currentAtOpen = list->indexOfTopLevelItem(list->currentItem());
            for (Qt::Key key : keys)
                QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box, key);
        });
        QTest::mouseClick(f().restoreSnapshotButton, Qt::LeftButton);
    };

    {
        SCOPED_TRACE("Esc leaves");
        BoxAnswers answers({});
        Run run;
        run_list({Qt::Key_Down, Qt::Key_Escape}, run);
        EXPECT_EQ(run.rows.size(), 2u);
        EXPECT_TRUE(answers.m_seen.empty());
        EXPECT_EQ(dbtest::note_texts(m_db), before);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    {
        SCOPED_TRACE("Down, Up, Down, Return: the second row, {}; Return on the question restores");
        BoxAnswers answers({"\r", "Ok"});
        Run run;
        run_list({Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}, run);
        EXPECT_TRUE(run.listHadTheKeys);
        EXPECT_EQ(run.currentAtOpen, 0) << "the first row is drawn current";
        ASSERT_EQ(answers.m_seen.size(), 2u);
        EXPECT_EQ(answers.m_seen[0].message.find("Restore the snapshot of " + run.rows[1] + "?"), 0u)
            << answers.m_seen[0].message;
        EXPECT_EQ(answers.m_seen[1].title, "Restore Complete");
        EXPECT_TRUE(dbtest::note_texts(m_db).empty());
    }
    {
        SCOPED_TRACE("Return at once: the first row, the document before the restore");
        BoxAnswers answers({"\r", "Ok"});
        Run run;
        run_list({Qt::Key_Return}, run);
        ASSERT_EQ(run.rows.size(), 3u);
        EXPECT_EQ(run.rows[0].find("Before the restore of "), 0u) << run.rows[0];
        ASSERT_EQ(answers.m_seen.size(), 2u) << "Return on the row drawn current asks";
        EXPECT_EQ(answers.m_seen[1].title, "Restore Complete");
        EXPECT_EQ(dbtest::note_texts(m_db), before) << "the restore is taken back";
        WZDatabase reread("DocWin");
        ASSERT_EQ(reread.read(m_path, true, false), WZErrC_ok);
        EXPECT_EQ(dbtest::note_texts(reread), before);
    }
}

namespace {

// The date and time a snapshot is offered by, worked out from its time
// stamp as the local clock shows it.
std::string local_time_text(time_t when)
{
    struct tm parts
    {};
    ::localtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The texts of the notes of the document at the path, sorted.
std::vector<std::string> note_texts(const std::string& path)
{
    WZDatabase viewer("DocWin");
    if (iswzwarn(viewer.read(path, true, false)))
        return {"(does not load)"};
    return dbtest::note_texts(viewer);
}

} // namespace

// Two documents of one file name in two folders, each with snapshots of its
// own: Restore Snapshot on either offers only that document's, newest first,
// each by the date and time it was taken; the one chosen is restored into
// that document, and the other document is left as it was.
TEST(DBPageSnapshots, EachDocumentOffersOnlyItsOwnNewestFirstByDateAndTime)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const std::string folder = wztest::temp_dir() + "/snapshots" + std::to_string(::getpid());
    const char* const owners[] = {"anna", "ben"};
    const std::string paths[] = {folder + "/anna/maths.zavozar", folder + "/ben/maths.zavozar"};
    WZDatabase anna("DocWin");
    WZDatabase ben("DocWin");
    WZDatabase* dbs[] = {&anna, &ben};
    const time_t now = ::time(nullptr);
    std::vector<std::string> expected[2];
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(docwin::load(*dbs[d], paths[d]), WZErrC_ok);
        // Three snapshots: each holds the text from before its save, so
        // the newest (".bk0") holds the first two notes, the oldest none.
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(dbs[d]->add_note(std::string(owners[d]) + " " + std::to_string(n)), WZErrC_ok);
            ASSERT_EQ(dbs[d]->save_snapshot(false), WZErrC_ok) << get_wzerror()->get_details(WZErrAspectUser);
        }
        const std::string scratch = WZDatabase::get_scratch_name(paths[d]);
        for (int n = 0; n < 3; ++n) {
            // A day apart, and the other document's an hour later: any
            // mix-up shows in the order or the times.
            const time_t taken = now - (n + 1) * 86400 + d * 3600;
            const struct timeval times[2] = {{taken, 0}, {taken, 0}};
            const std::string snapshot = scratch + ".bk" + std::to_string(n);
            ASSERT_EQ(0, ::utimes(snapshot.c_str(), times)) << snapshot;
            expected[d].push_back(local_time_text(taken));
        }
    }
    const std::vector<std::string> before = note_texts(paths[1]);
    ASSERT_EQ(3u, before.size());

    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(paths[d]);
        QWidget owner;
        WZDBSettingsFormQt page(&owner);
        ASSERT_EQ(page.initialise(*dbs[d]), WZErrC_ok);
        page.show();
        std::string title;
        std::vector<std::string> offered;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<WZSelectBoxQt*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                if (QApplication::activeModalWidget() != nullptr)
                    QApplication::activeModalWidget()->close();
                return;
            }
            shown = true;
            title = box->windowTitle().toStdString();
            for (int i = 0; i < box->selectList->topLevelItemCount(); ++i)
                offered.push_back(box->selectList->topLevelItem(i)->text(0).toStdString());
            // The second newest: the first note alone.
            if (box->selectList->topLevelItemCount() > 1)
                QTest::mouseClick(box->selectList->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                                  box->selectList->visualItemRect(box->selectList->topLevelItem(1)).center());
            else
                box->close();
        });
        BoxAnswers answers({"Restore", "Ok"});
        QTest::mouseClick(page.form().restoreSnapshotButton, Qt::LeftButton);
        ASSERT_TRUE(shown) << "no list of the document's snapshots was offered";
        EXPECT_EQ("Restore Snapshot", title);
        EXPECT_EQ(expected[d], offered);
        ASSERT_EQ(2u, answers.m_seen.size());
        EXPECT_EQ("Restore Complete", answers.m_seen[1].title);
        EXPECT_EQ(1, dbs[d]->get_nnotes());
        EXPECT_EQ((std::vector<std::string>{std::string(owners[d]) + " 0"}), note_texts(paths[d]));
        if (d == 0)
            EXPECT_EQ(before, note_texts(paths[1])) << "the other document changed";
    }
    for (WZDatabase* db : dbs)
        EXPECT_EQ(WZErrC_ok, db->unload());
}

TEST_F(DBPage, CleanAnsweredCancelChangesNothing)
{
    ASSERT_EQ(m_db.save(false, false, true), WZErrC_ok);
    const std::string before = wztest::read_file(m_path);
    const WZDate written = m_db.get_last_write();
    docwin::BoxAnswerer answer("Cancel");
    QTest::mouseClick(f().cleanButton, Qt::LeftButton);
    QCoreApplication::processEvents(); // the answer arrives queued
    EXPECT_EQ(answer.m_title, "Clean Database");
    EXPECT_NE(answer.m_message.find("You can save some space by cleaning up your application data."),
              std::string::npos);
    EXPECT_EQ(wztest::read_file(m_path), before);
    EXPECT_EQ(m_db.get_last_write(), written);
}

TEST_F(DBPage, CleanAnsweredOkSavesTheFile)
{
    docwin::QuietErrors quiet;
    ASSERT_EQ(m_db.save(false, false, true), WZErrC_ok);
    ASSERT_EQ(m_db.add_note("unsaved"), WZErrC_ok);
    docwin::BoxAnswerer answer("Ok");
    QTest::mouseClick(f().cleanButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    WZObject::set_purge_unhandled(false); // process-wide: not for the later tests
    EXPECT_NE(wztest::read_file(m_path).find("unsaved"), std::string::npos);
    EXPECT_FALSE(m_db.needs_save());
}

TEST_F(DBPage, ErrorLogShowsEveryLineTrimmed)
{
    const std::string log = wzapplication()->get_error_log();
    wztest::write_file(log, "==================\n   first\tline  \n\tsecond\n");
    std::string shown;
    when_shown<WZDetailsQt>([&](WZDetailsQt* details) {
        shown = details->textField->toPlainText().toStdString();
        details->cancel_pressed();
    });
    QTest::mouseClick(f().errorLogButton, Qt::LeftButton);
    EXPECT_EQ(shown, "==================\nfirst line\nsecond\n");
    wztest::write_file(log, "");
}

// A snapshot, a restore or a clean whose save finds the document's disk full
// (a stick with no room; for the restore, room for its copy of the snapshot
// only) is told with its cause in words, and its OK never ends the program:
// no completion notice follows, and the document stays open. A snapshot or
// a clean leaves the document on the disk as it was, its change unsaved.
TEST_F(DBPage, ASnapshotARestoreOrACleanOntoAFullDiskIsToldAndNeverEndsTheProgram)
{
    enum class Button { Snapshot, Restore, Clean };
    const struct
    {
        const char* name;
        Button button;
    } rows[] = {
        {"Take Snapshot", Button::Snapshot},
        {"Restore Snapshot", Button::Restore},
        {"Clean", Button::Clean},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        docwin::QuietErrors quiet;
        ASSERT_EQ(m_db.save_snapshot(false), WZErrC_ok);
        ASSERT_EQ(m_db.add_note("unsaved"), WZErrC_ok);
        const std::string bytes = wztest::read_file(m_path);
        // The restore's copy of the snapshot is the first file written in
        // the folder: it has room for that one.
        const syscallfaults::Matcher inFolder = syscallfaults::within(wz_dirname(m_path));
        std::string firstWritten;
        const bool roomForOne = row.button == Button::Restore;
        const auto full_after_room = [&](const std::string& at, bool isFolder) {
            if (!inFolder(at, isFolder))
                return false;
            if (roomForOne && firstWritten.empty())
                firstWritten = at;
            return !roomForOne || at != firstWritten;
        };
        docwin::ToldErrors told;
        BoxAnswers answers({"Ok"});
        {
            const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, full_after_room);
            switch (row.button) {
            case Button::Snapshot:
                QTest::mouseClick(f().takeSnapshotButton, Qt::LeftButton);
                break;
            case Button::Restore:
                m_page->restore_selected(WZDBFileSet::snapshots(m_path).front().path);
                break;
            case Button::Clean:
                QTest::mouseClick(f().cleanButton, Qt::LeftButton);
                QCoreApplication::processEvents(); // the answer arrives queued
                break;
            }
            EXPECT_GT(full.failed(), 0);
        }
        WZObject::set_purge_unhandled(false); // process-wide: not for the later tests
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size()) << told.all();
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told.all();
        EXPECT_NE(told.all().find("no space left for " + m_path), std::string::npos) << told.all();
        EXPECT_EQ(row.button == Button::Clean ? 1u : 0u, answers.m_seen.size()) << "a notice after the failure";
        EXPECT_TRUE(m_db.is_loaded());
        if (row.button != Button::Restore) {
            EXPECT_EQ(bytes, wztest::read_file(m_path));
            EXPECT_TRUE(m_db.needs_save());
        }
    }
}
