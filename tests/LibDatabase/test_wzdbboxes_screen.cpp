// The database windows' own boxes, as the program shows them, on small
// screens: the load overlay's lock question and Corrupt File question, the
// database page's Snapshot Taken, Restore Snapshot and Restore Complete,
// and the Warning at the end of an open that kept a journal aside. Each
// fits the screen it opens on (tests/LibGui/boxfit.h) at 800 x 600 at 200 %
// and at 1024 x 768, each size in a process of its own.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbsettingsformqt.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibGui/boxfit.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wzscaletest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A document at path whose journal does not replay: a step undone, then a
// change no operation names whose record is damaged, the program killed.
void make_with_a_journal_that_does_not_replay(const std::string& path)
{
    std::string journal;
    {
        WZDatabase db("T");
        EXPECT_EQ(WZErrC_ok, db.create(path, false));
        journal = db.get_partial_file();
        const pid_t child = ::fork();
        if (child == 0) {
            dbtest::add_note(db, "undone", "Add note");
            ::_exit(db.undo() == WZErrC_ok ? 0 : 1);
        }
        int status = 1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    wztest::write_file(journal, wztest::read_file(journal) + "!Transaction!2:\n@O:\n{NoSuchClass\n!x!1\n}\n!End!\n");
}

// Opens each of the boxes on a document in a fresh folder, through the
// steps a user takes, answering each once it has been checked; the titles
// of the boxes checked, in order.
std::vector<std::string> check_the_boxes(const QSize& screen)
{
    const QScreen* shownOn = QGuiApplication::primaryScreen();
    EXPECT_EQ(screen, shownOn->geometry().size()) << "the screen of this test";
    overlaytest::fresh_app();
    overlaytest::Window win;
    // A deep folder: the paths in the boxes are as long as a user's.
    const std::string folder = wztest::temp_dir() + "/Documents/Wazelo Maths/the twins' maths for the holidays";
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/maths practice for the long summer holidays.zavozar";
    overlaytest::make_document(path, {"a note"});

    std::vector<std::string> checked;
    overlaytest::Answers answers({"Quit", "Auto-Saved", "Ok", "Restore", "Ok"});
    answers.beforePress = [&](size_t) {
        auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        SCOPED_TRACE(box->windowTitle().toStdString());
        QCoreApplication::processEvents();
        guitest::expect_box_fits(*box);
        checked.push_back(box->windowTitle().toStdString());
    };
    // The list of snapshots: its first row. The Warning: checked, then OK.
    std::string warned;
    answers.onDialog = [&](QWidget* dialog) {
        if (auto* list = qobject_cast<WZSelectBoxQt*>(dialog); list != nullptr && list->isVisible()) {
            WZTreeWidgetQt* rows = list->selectList;
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                              rows->visualItemRect(rows->topLevelItem(0)).center());
        }
        if (auto* error = qobject_cast<WZErrorQt*>(dialog); error != nullptr && error->isVisible()) {
            SCOPED_TRACE(error->windowTitle().toStdString());
            QCoreApplication::processEvents();
            const WZErrorQt::Form& f = error->form();
            guitest::expect_fits(*error, *f.errorField, {f.reportButton, f.detailsButton, f.okButton});
            checked.push_back(error->windowTitle().toStdString());
            warned = f.errorField->text().toStdString();
            QTest::mouseClick(f.okButton, Qt::LeftButton);
        }
    };
    const auto load = [&](const std::string& path) {
        overlaytest::Outcome out;
        EXPECT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                    out.failure(), out.cancellation()));
        EXPECT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
    };

    {
        // Held by another program: asked, and left to it.
        WZLockFile other;
        EXPECT_EQ(WZErrC_ok, other.lock(path, false));
        load(path);
        other.unlock();
    }
    // Damaged on the disk: asked, and its verified copy opened.
    wztest::write_file(path + ".damaged", "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n");
    EXPECT_EQ(0, ::rename((path + ".damaged").c_str(), path.c_str()));
    {
        guitest::ShownErrors errors;
        load(path);
    }
    EXPECT_TRUE(win.db.is_loaded());

    QWidget owner;
    WZDBSettingsFormQt page(&owner);
    EXPECT_EQ(WZErrC_ok, page.initialise(win.db));
    page.show();
    QTest::mouseClick(page.form().takeSnapshotButton, Qt::LeftButton);
    QTest::mouseClick(page.form().restoreSnapshotButton, Qt::LeftButton);

    // A journal that does not replay is kept aside, and the end of the open
    // tells where, and that it holds no named step.
    EXPECT_EQ(WZErrC_ok, win.window->do_unload());
    const std::string journalled = folder + "/maths practice whose journal does not read.zavozar";
    make_with_a_journal_that_does_not_replay(journalled);
    load(journalled);
    EXPECT_TRUE(win.db.is_loaded());
    EXPECT_NE(std::string::npos, warned.find("since the last save it holds no named step.")) << warned;
    return checked;
}

const std::vector<std::string> C_Boxes = {"Load File",        "Corrupt File",     "Snapshot Taken",
                                          "Restore Snapshot", "Restore Complete", "Warning"};

} // namespace

// At 200 %, the offscreen 800 x 600 screen is 400 x 300 of Qt's pixels.
TEST(DatabaseBoxes, FitAScreenOf800By600AtTwiceTheScale)
{
    if (!wztest::runs_at_scale("2"))
        return;
    EXPECT_EQ(C_Boxes, check_the_boxes(QSize(400, 300)));
}

// At a scale of 0.78125 the 800 x 600 screen is 1024 x 768 of Qt's pixels,
// with type of the size it has at 100 %: a 1024 x 768 screen.
TEST(DatabaseBoxes, FitAScreenOf1024By768)
{
    if (!wztest::runs_at_scale("0.78125"))
        return;
    EXPECT_EQ(C_Boxes, check_the_boxes(QSize(1024, 768)));
}
