// The database page of the preferences, offscreen, over a document on a
// fresh file and a settings store on a fresh configuration file.
//   Display: the document's settings, the file name, the start-up choice.
//   Store:   OK stores "Backups", "AutoSave" and the document's notes URL,
//            and applies a changed start-up choice; without OK (Cancel)
//            no key and not the document changes.
//   Field:   "Snapshots to Keep" takes 0 to 10 only; emptied, it keeps
//            the count.
//   Buttons: a snapshot, a restore (the current data kept in ".bkc"), a
//            clean answered Cancel, the error log.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbsettingsformqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibObject/object/wzobject.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/common/freshstore.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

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

TEST_F(DBPage, RestoreKeepsTheCurrentDataAndBringsTheSnapshotBack)
{
    docwin::QuietErrors quiet;
    ASSERT_EQ(m_db.save_snapshot(false), WZErrC_ok);
    ASSERT_EQ(m_db.add_note("after the snapshot"), WZErrC_ok);
    ASSERT_EQ(m_db.save(false, false, true), WZErrC_ok);
    const std::string scratch = WZDatabase::get_scratch_name(m_path);

    std::string title;
    when_shown<WZSelectBoxQt>([&](WZSelectBoxQt* box) {
        title = box->windowTitle().toStdString();
        WZTreeWidgetQt* list = box->selectList;
        ASSERT_GE(list->topLevelItemCount(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          list->visualItemRect(list->topLevelItem(0)).center());
    });
    docwin::BoxAnswerer answer("Ok");
    QTest::mouseClick(f().restoreSnapshotButton, Qt::LeftButton);

    EXPECT_EQ(title, "Restore Snapshot");
    EXPECT_EQ(answer.m_title, "Restore Complete");
    EXPECT_NE(answer.m_message.find(scratch + ".bkc"), std::string::npos) << answer.m_message;
    EXPECT_EQ(m_db.get_nnotes(), 0) << "the snapshot's data";
    EXPECT_NE(wztest::read_file(scratch + ".bkc").find("after the snapshot"), std::string::npos)
        << "the data from before the restore is kept";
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
    std::vector<std::string> texts;
    for (const auto& note : dbtest::notes_of(viewer))
        texts.push_back(note.second);
    std::sort(texts.begin(), texts.end());
    return texts;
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
        docwin::BoxAnswerer answer("Ok");
        QTest::mouseClick(page.form().restoreSnapshotButton, Qt::LeftButton);
        ASSERT_TRUE(shown) << "no list of the document's snapshots was offered";
        EXPECT_EQ("Restore Snapshot", title);
        EXPECT_EQ(expected[d], offered);
        EXPECT_EQ("Restore Complete", answer.m_title);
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
