// The first-run set-up wizard ("Database Load") over a real document
// window, offscreen.
//   Start:   mode 0 opens only without a recent file or a default file.
//   Pages:   the intro texts, the page each button leads to, Escape.
//   Create and import: the window creates or imports, the wizard closes.
//   Sync:    the share folder's copies are listed (names that are no data
//            file left out), waited for with a dot a second, and the chosen
//            one opened; the wizard closes only once the window took it. A
//            share folder the settings file cannot take is told, and the
//            wizard goes on.
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzambrelloadqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibCore/param/wzparamfile.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wzscaletest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

using overlaytest::Answers;
using overlaytest::run_until;

namespace {

// Makes a tick of the wizard's timer happen now, so that no test waits out the interval. The timer
// is stopped first, so the slot finds it as after a single shot and a further tick comes only if
// the wizard starts it again; the loops below look at isActive() for that reason.
void fire(QTimer& timer)
{
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_TRUE(timer.isActive());
    timer.stop();
    // Qt gives timeout a private argument, so it cannot be emitted from outside; calling it by
    // name works. On the same thread the connected slots have run when this returns.
    QMetaObject::invokeMethod(&timer, "timeout");
}

// Gives each test a window, a share folder of its own and at most one wizard at a time. The wizard
// refers to the window, so it has to go first. A test seeds the share, opens the wizard and then
// drives it through its form.
class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlaytest::fresh_app();
        // Counts every set-up, also those a test makes itself in a loop: the folders are wizard1,
        // wizard2 and so on, and copies seeded for one round do not turn up in the list of the
        // next.
        static int made = 0;
        m_dir = wztest::temp_dir() + "/wizard" + std::to_string(++made);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(m_dir + "/share", true));
        m_win.reset(new overlaytest::Window);
    }
    void TearDown() override
    {
        // The wizard goes before the window it was given. The pointer is null when no wizard was
        // opened or it is already destroyed, and deleting null does nothing.
        delete m_wizard.data();
        m_win.reset();
        // The chooser's answer is set for the class, not for one object, so it would otherwise
        // answer in the next test too.
        WZFileSelectQt::set_platform_dialog(nullptr);
        get_wzerror()->clear_all();
    }

    // Opens the wizard over the window without blocking; its results are
    // kept in order.
    WZAmbrelLoadQt& open(int mode)
    {
        // A wizard opened earlier is not deleted here, and m_results is not cleared: a test that
        // opens a second one deletes the first itself, and clears the results if it compares them.
        m_wizard = new WZAmbrelLoadQt(*m_win->window, mode, m_win->window.get());
        // Stored geometry and animation are switched off so that a page's state can be checked
        // straight after a click.
        m_wizard->set_restore_geom(false);
        m_wizard->set_animate(WZAnimatedQt::E_ModeNone);
        // Connected before the wizard is shown, so that no result is missed. Comparing the whole
        // vector with one value then also shows that the wizard ended once and not twice.
        QObject::connect(m_wizard.data(), &WZDialogQt::finished_closing,
                         [this](int result) { m_results.push_back(result); });
        m_wizard->show_dialog();
        return *m_wizard;
    }
    // Compared by pointer with the pages of the form; a wizard must be open.
    QWidget* page() const { return m_wizard->form().stackedWidget->currentWidget(); }
    void click(QPushButton* button)
    {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The file chooser answers with path.
    void choose(const std::string& path)
    {
        // The path is captured by value because the answer stays in force after this call, until
        // another choose() or TearDown. Every kind of chooser gets the same path, whatever its
        // title or filter.
        WZFileSelectQt::set_platform_dialog([path](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&,
                                                   const QString&,
                                                   const QString&) { return QString::fromStdString(path); });
    }
    // Another device's copy of a database with these notes, written to the
    // share folder and listed in its index under name.
    void seed_share(const std::string& name, const std::vector<std::string>& notes)
    {
        // Made beside the share folder and not in it, so that the share holds what the service
        // writes there. For "notes.txt" the local file is seed_notes.txt.
        const std::string doc = m_dir + "/seed_" + wz_filename(name);
        overlaytest::make_document(doc, notes);
        WZLocalService* service = WZLocalService::instance();
        // The service must know the folder before it sends. This also changes the program's share
        // folder, which tests of that setting have to allow for. Repeated calls in one test add to
        // the same share.
        ASSERT_EQ(WZErrC_ok, WZLocalService::set_syncdir(m_dir + "/share"));
        // The other host's name is in force just for the send, so that the wizard meets the copy
        // as one from elsewhere.
        service->override_host("OtherDevice");
        ASSERT_EQ(WZErrC_ok, service->send(name, wztest::read_file(doc)));
        service->override_host("");
    }
    // Cloud Share Folder from the intro page: the notice is answered and the
    // chooser picks a file in the share folder.
    void sync_from_share()
    {
        // No file of this name is made: the wizard takes the folder of the chosen path as the
        // share.
        choose(m_dir + "/share/picked.zavozar");
        // Set up before the clicks, since the notice appears in answer to the last of them.
        Answers answers({"Ok"});
        click(m_wizard->form().initCloudButton);
        click(m_wizard->form().cloudNextButton1);
        click(m_wizard->form().cloudShareButton);
        // Waits for both the notice and the page after it. Which page that is depends on the data
        // files in the index: none leads to waitListPage, one to cloudPage3 and two to
        // fileListPage.
        ASSERT_TRUE(run_until([&] { return !answers.shown().empty() && page() != m_wizard->form().cloudPage2; }));
        EXPECT_EQ("Cloud Share", answers.shown()[0].title);
        EXPECT_EQ("Please select the file in your cloud share directory that your other device has written.",
                  answers.shown()[0].message);
    }
    std::string label(QLabel* widget) const { return widget->text().toStdString(); }

    std::string m_dir;
    std::unique_ptr<overlaytest::Window> m_win;
    // Becomes null by itself when the wizard is destroyed, whoever destroys it.
    QPointer<WZAmbrelLoadQt> m_wizard;
    std::vector<int> m_results;
};

} // namespace

// Neither row may show anything. The file named "other" is never created, so a recent entry counts
// even when its file is absent.
TEST_F(Wizard, AFirstStartOpensOnlyWithoutARecentOrDefaultFile)
{
    const std::string other = m_dir + "/other.zavozar";
    const struct
    {
        const char* name;
        bool recent;
        bool defaultFile;
        std::string expectFront;
    } rows[] = {
        {"a recent file: nothing shown, the list unchanged", true, false, other},
        {"the default file: recorded at the front of the list", false, true, overlaytest::default_file()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row with a new application state, or the first row's recent entry would
        // decide the second row as well.
        overlaytest::fresh_app();
        if (row.recent) {
            ASSERT_EQ(WZErrC_ok, wzapplication()->add_recent(other, 0));
        }
        if (row.defaultFile) {
            overlaytest::make_document(overlaytest::default_file(), {"default"});
        }
        Answers none({});
        ASSERT_EQ(WZErrC_ok, WZAmbrelLoadQt::start(*m_win->window, WZAmbrelLoadQt::E_FirstRun, m_win->window.get()));
        EXPECT_TRUE(none.shown().empty());
        // In the second row the test adds no recent file, so the one entry found must have been
        // recorded by start().
        ASSERT_EQ(1u, wzapplication()->get_recent_files().size());
        EXPECT_EQ(row.expectFront, wzapplication()->get_recent_files()[0]);
    }
}

TEST_F(Wizard, TheIntroPageOffersTheThreeWaysUnderTheApplicationsName)
{
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    EXPECT_EQ("Database Load", w.windowTitle().toStdString());
    EXPECT_EQ(w.form().introPage, page());
    EXPECT_EQ("Welcome to WazeloMaths", label(w.form().welcomeLabel));
    EXPECT_EQ("How would you like to set up your data?", label(w.form().label));
    EXPECT_EQ("    Create a new file", w.form().initNewButton->text().toStdString());
    EXPECT_EQ("   Load from other\n   WazeloMaths version", w.form().initQuarlButton->text().toStdString());
    EXPECT_EQ("    Sync from another device", w.form().initCloudButton->text().toStdString());
    EXPECT_EQ("Open the version of WazeloMaths that you want to import from (but leave this dialog open).",
              label(w.form().openAppLabel));
    // These are paths in the program's built-in resources. A missing icon raises no error in Qt
    // and just leaves the button blank, so each is looked up by name.
    for (const char* icon :
         {":/LibGui/images/32/Add.png", ":/LibGui/images/32/Web.png", ":/LibGui/images/32/CloudDown.png",
          ":/LibGui/images/128/Web.png", ":/LibGui/images/16/Menu.png"}) {
        SCOPED_TRACE(icon);
        EXPECT_TRUE(QFile::exists(icon));
    }
}

TEST_F(Wizard, EachButtonLeadsToItsPage)
{
    using F = WZAmbrelLoadQt::Form;
    // The rows hold pointers to members of the form, not widgets, because each row gets a new
    // wizard whose buttons do not exist yet when the table is built.
    const struct
    {
        const char* name;
        std::vector<QPushButton * F::*> path;
        QWidget* F::*expect;
    } rows[] = {
        {"Load from other shows the four steps", {&F::initQuarlButton}, &F::filePage},
        {"Back from the steps", {&F::initQuarlButton, &F::cancelFileButton}, &F::introPage},
        {"Sync shows the explanation", {&F::initCloudButton}, &F::cloudPage1},
        {"Back from the explanation", {&F::initCloudButton, &F::cloudBackButton1}, &F::introPage},
        {"Next offers the services", {&F::initCloudButton, &F::cloudNextButton1}, &F::cloudPage2},
        {"Back from the services", {&F::initCloudButton, &F::cloudNextButton1, &F::cloudBackButton2}, &F::cloudPage1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        delete m_wizard.data();
        WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
        for (QPushButton* F::*button : row.path)
            click(w.form().*button);
        EXPECT_EQ(w.form().*row.expect, page());
        // Moving between pages, Back included, must not end the wizard.
        EXPECT_TRUE(m_results.empty());
    }
}

TEST_F(Wizard, TheImportPageShowsFourStepsAndImportTakesTheExportedFile)
{
    const std::string exported = m_dir + "/exported.zavozar";
    overlaytest::make_document(exported, {"from the other version"});
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    click(w.form().initQuarlButton);
    std::vector<std::string> titles;
    // The third step's group box goes by the name documentsLabel.
    for (QGroupBox* group : {w.form().step1Group, w.form().step2Group, w.form().documentsLabel, w.form().step4Group})
        titles.push_back(group->title().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Step 1", "Step 2", "Step 3", "Step 4"}), titles);
    EXPECT_EQ("Export -> Data File", label(w.form().subMenuLabel));
    EXPECT_EQ("Import", w.form().importFileButton->text().toStdString());

    // The chooser is asked during the click, so its answer has to be there first.
    choose(exported);
    click(w.form().importFileButton);
    // The wizard has finished when the click returns, while the window may still be loading; hence
    // the wait for the document below.
    EXPECT_EQ(std::vector<int>{WZErrC_okCreate}, m_results);
    ASSERT_TRUE(run_until([&] { return m_win->db.is_loaded(); }));
    EXPECT_EQ(std::vector<std::string>{"from the other version"}, overlaytest::notes_of(m_win->db));
}

TEST_F(Wizard, CreateHandsTheDefaultFileToTheWindowAndEscapeCancels)
{
    {
        SCOPED_TRACE("Create a new file");
        WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
        click(w.form().initNewButton);
        EXPECT_EQ(std::vector<int>{WZErrC_okCreate}, m_results);
        ASSERT_TRUE(run_until([&] { return m_win->db.is_loaded(); }));
        EXPECT_EQ(overlaytest::default_file(), m_win->db.get_filename());
    }
    {
        SCOPED_TRACE("Escape, from a waiting page too");
        // The first wizard has ended but still exists, and its result would stand before the
        // second one's in the comparison.
        delete m_wizard.data();
        m_results.clear();
        // A name that is no data file keeps the wizard on its waiting page, which is the state
        // Escape is tried in.
        seed_share("Empty.txt", {});
        WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_ShareFolder);
        sync_from_share();
        ASSERT_EQ(w.form().waitListPage, page());
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_EQ(std::vector<int>{WZErrC_okCancel}, m_results);
        EXPECT_FALSE(w.wait_timer().isActive()) << "no poll after the wizard ended";
    }
}

TEST_F(Wizard, WaitingForTheFileListAddsADotASecondUpToTwelve)
{
    seed_share("notes.txt", {}); // listed in the index, but no data file
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    sync_from_share();
    ASSERT_EQ(w.form().waitListPage, page());
    // The text itself ends in three dots, and the fourth is the first one counted.
    EXPECT_EQ("Waiting for the file list....", label(w.form().cloudWaitLabel4));
    EXPECT_EQ(1000, w.wait_timer().interval());
    // One dot from the start and eleven ticks make twelve, the most that are shown; the tick after
    // that goes back to none and not to thirteen.
    for (int i = 0; i < 11; ++i)
        fire(w.wait_timer());
    EXPECT_EQ("Waiting for the file list..." + std::string(12, '.'), label(w.form().cloudWaitLabel4));
    fire(w.wait_timer());
    EXPECT_EQ("Waiting for the file list...", label(w.form().cloudWaitLabel4));
    std::string shareDir = wzparam()->get_system_value(WZLocalService::C_CloudShareParam);
    // The setting may end in a separator, which is no part of the comparison.
    if (!shareDir.empty() && shareDir.back() == '/')
        shareDir.pop_back();
    EXPECT_EQ(m_dir + "/share", shareDir) << "the chosen file's folder";

    // Back stops the poll; the wizard can be sent round again at once.
    click(w.form().cloudBackButton4);
    EXPECT_EQ(w.form().cloudPage2, page());
    EXPECT_FALSE(w.wait_timer().isActive());
    EXPECT_TRUE(w.get_cloud_file().empty());
    // The index now lists notes.txt and one data file. A single data file is taken without a list,
    // so the wizard goes straight to cloudPage3.
    seed_share("WazeloMaths.zavozar", {"synced"});
    choose(m_dir + "/share/picked.zavozar");
    // sync_from_share() begins at the intro page and cannot be used from here, so the notice and
    // the chooser are answered by hand.
    Answers answers({"Ok"});
    click(w.form().cloudShareButton);
    ASSERT_TRUE(run_until([&] { return page() == w.form().cloudPage3; }));
    EXPECT_EQ("WazeloMaths.zavozar", w.get_cloud_file());
}

TEST_F(Wizard, TheChosenCopyOfTwoIsDownloadedAndOpened)
{
    seed_share("Second.zavozar", {"second copy"});
    seed_share("WazeloMaths.zavozar", {"chosen copy"});
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    sync_from_share();
    ASSERT_EQ(w.form().fileListPage, page());
    WZTreeWidgetQt& list = *w.form().fileList;
    ASSERT_EQ(2, list.topLevelItemCount());
    EXPECT_EQ("Select the file to load...", list.headerItem()->text(0).toStdString());
    std::vector<std::string> rows = {list.topLevelItem(0)->text(0).toStdString(),
                                     list.topLevelItem(1)->text(0).toStdString()};
    // The order of the list is left open; sorting makes the comparison independent of it.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{"Second.zavozar", "WazeloMaths.zavozar"}), rows);
    EXPECT_FALSE(w.wait_timer().isActive()) << "no poll while the list is shown";

    const int chosen = list.topLevelItem(0)->text(0) == "WazeloMaths.zavozar" ? 0 : 1;
    // An item view takes its mouse events on the viewport, and visualItemRect() gives the row's
    // place in that widget's coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      list.visualItemRect(list.topLevelItem(chosen)).center());
    EXPECT_EQ("WazeloMaths.zavozar", w.get_cloud_file());
    // The copy's data is read at the next step.
    for (int step = 0; step < 5 && m_results.empty() && w.wait_timer().isActive(); ++step) {
        EXPECT_EQ(w.form().cloudPage3, page());
        fire(w.wait_timer());
    }
    EXPECT_EQ(std::vector<int>{WZErrC_okCreate}, m_results);
    ASSERT_TRUE(run_until([&] { return m_win->db.is_loaded(); }));
    EXPECT_EQ(overlaytest::default_file(), m_win->db.get_filename());
    // The two copies differ in their note, which shows that the clicked one was opened.
    EXPECT_EQ(std::vector<std::string>{"chosen copy"}, overlaytest::notes_of(m_win->db));
    EXPECT_FALSE(wz_file_exists(wzapplication()->get_scratch_dir() + "/WazeloMaths.zavozar"))
        << "the scratch copy went";
}

// Kept.zavozar.old has the data file's ending in the middle of its name, so a search for the
// ending anywhere in the name would wrongly list it.
TEST_F(Wizard, OnlyIndexNamesOfDataFilesAreListed)
{
    // Another host wrote the index: names that are no data file are not
    // offered. The one that is left is taken without a list.
    for (const char* name : {"notes.txt", "Kept.zavozar.old", "Kept.zavozar"})
        seed_share(name, {"x"});
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    sync_from_share();
    EXPECT_EQ(w.form().cloudPage3, page());
    EXPECT_EQ("Kept.zavozar", w.get_cloud_file());
}

TEST_F(Wizard, ACopyTheWindowCannotOpenKeepsTheWizardOpenAndSaysWhy)
{
    // set_window_ops() returns the operations it replaces, so passing an empty set is a way to
    // read those in force. They are copied before one is changed, and no wizard runs until a full
    // set is installed again.
    WZAmbrelLoadQt::WindowOps failing = WZAmbrelLoadQt::set_window_ops({});
    const WZAmbrelLoadQt::WindowOps installed = failing;
    failing.openCloudFile = [](WZMainWindowQt&, const std::string& path) {
        return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "Could not open %s", path.c_str());
    };
    // Puts the operations back on every way out, a failed assertion included; they are shared by
    // all wizards and would fail the later tests.
    struct Restore
    {
        const WZAmbrelLoadQt::WindowOps ops;
        ~Restore() { WZAmbrelLoadQt::set_window_ops(ops); }
    } restore{installed};
    WZAmbrelLoadQt::set_window_ops(failing);
    seed_share("WazeloMaths.zavozar", {"copy"});
    // Has to exist before the wizard meets the error, so that the message is recorded.
    guitest::ShownErrors shown;
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    sync_from_share();
    for (int step = 0; step < 5 && shown.texts().empty() && w.wait_timer().isActive(); ++step)
        fire(w.wait_timer());
    ASSERT_EQ(1u, shown.texts().size());
    // Position 0 means that the text begins with these words; the path after them differs from run
    // to run.
    EXPECT_EQ(0u, shown.texts()[0].find("Could not open ")) << shown.texts()[0];
    EXPECT_TRUE(m_results.empty()) << "the wizard stays";
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(m_win->db.is_loaded());
}

TEST_F(Wizard, BackFromAWaitingPageEndsAWizardOpenedForOneService)
{
    seed_share("Empty.txt", {});
    // The chooser and the notice are answered in advance because this mode asks by itself, without
    // a click. Back then cancels the wizard, whereas in a first run it returns to the services.
    choose(m_dir + "/share/picked.zavozar");
    Answers answers({"Ok"});
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_ShareFolder);
    // The share question comes by itself 100 ms after opening.
    ASSERT_TRUE(run_until([&] { return page() == w.form().waitListPage; }));
    click(w.form().cloudBackButton4);
    EXPECT_EQ(std::vector<int>{WZErrC_okCancel}, m_results);
}

TEST_F(Wizard, WithoutClientIdentityTheWebDriveIsOfferedAsUnavailable)
{
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    click(w.form().initCloudButton);
    click(w.form().cloudNextButton1);
    EXPECT_FALSE(w.form().googleButton->isEnabled());
    ASSERT_TRUE(w.form().googleUnavailableLabel->isVisible());
    EXPECT_EQ("The web drive is not available: no client identity is configured.",
              label(w.form().googleUnavailableLabel));
    EXPECT_FALSE(w.form().iCloudButton->isVisible());

    guitest::ShownErrors shown;
    // Called directly since a disabled button takes no click: the call must refuse by itself, with
    // the same words as the label, and leave the page as it is.
    w.google_drive(); // as the cloud page's web-drive button opens it
    ASSERT_EQ(1u, shown.texts().size());
    EXPECT_EQ("The web drive is not available: no client identity is configured.", shown.texts()[0]);
    EXPECT_EQ(w.form().cloudPage2, page());
}

TEST_F(Wizard, TheLogoIsASquareOfTheIconsSmallerSideFromTenToTwoHundredFiftySix)
{
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    QLabel* icon = w.form().appIcon;
    const struct
    {
        // The side is the smaller of width and height, kept within 10 and 256: 4x60 gives 4,
        // raised to 10; 80x50 gives 50; 300x400 gives 300, lowered to 256.
        int width, height, side;
    } sizes[] = {{4, 60, 10}, {80, 50, 50}, {300, 400, 256}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        icon->setMinimumSize(1, 1);
        icon->setFixedSize(size.width, size.height);
        // One pixel wider each time, because Qt sends no resize event for an unchanged size.
        w.resize(w.width() + 1, w.height()); // the wizard draws its logo when resized
        QCoreApplication::processEvents();
        const QPixmap shown = icon->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(size.side, size.side));
    }
}

TEST_F(Wizard, AShareFileChosenKeepsItsFolderAsTheShareFolderWhenTheWizardIsCancelled)
{
    seed_share("Empty.txt", {});
    // Must follow seed_share(), which has already set the share folder. Moved away from it, the
    // setting can come back to the share only through the wizard.
    ASSERT_EQ(WZErrC_ok, wzparam()->set_system_value("CloudShareDir", m_dir));
    WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
    sync_from_share();
    ASSERT_EQ(w.form().waitListPage, page());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(std::vector<int>{WZErrC_okCancel}, m_results);
    // The folder is kept (the setting writes a folder with its closing
    // separator).
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(m_dir + "/share")),
              QDir::cleanPath(QString::fromStdString(wzparam()->get_system_value("CloudShareDir"))));
}

// A share folder chosen when the settings file cannot take it (a full disk,
// the device gone as the new file is renamed into place) is told once with
// its cause in words, and its OK never ends the program: the wizard goes on
// with the folder chosen, for this run.
TEST_F(Wizard, AShareFolderThatCannotBeStoredIsToldOnceAndTheWizardGoesOn)
{
    const std::string config = wzparam()->get_user_config()->get_name();
    // The settings file is replaced whole by way of its .tmp file, so a row's fault may lie on
    // either path.
    for (const syscallfaults::ReplaceFailure& row : syscallfaults::replace_failures(config, config + ".tmp")) {
        SCOPED_TRACE(row.name);
        // Each row gets a new window and share folder, made by the same steps the framework runs
        // around the test.
        TearDown();
        SetUp();
        seed_share("Empty.txt", {});
        // Stored while no fault is in force, so that the failure below belongs to the wizard's own
        // attempt.
        ASSERT_EQ(WZErrC_ok, wzparam()->set_system_value("CloudShareDir", m_dir));
        WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
        guitest::ShownErrors shown;
        {
            // Limited to one exact path and to this block: other files are still written, and so
            // are the settings once it ends.
            const syscallfaults::Fault fault(row.call, row.error, syscallfaults::exactly(row.path));
            sync_from_share();
            // Shows that the wizard did try to store the folder; without this a wizard that never
            // wrote would pass.
            EXPECT_GT(fault.failed(), 0);
        }
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string& told = guitest::ShownErrors::texts()[0];
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_NE(told.find(row.words), std::string::npos) << told;
        EXPECT_EQ(w.form().waitListPage, page()) << "the wizard stopped";
        // Asked of the service and not of the settings, as the folder could not be stored and
        // holds for this run alone.
        EXPECT_EQ(QDir::cleanPath(QString::fromStdString(m_dir + "/share")),
                  QDir::cleanPath(QString::fromStdString(WZLocalService::get_syncdir())));
        QTest::keyClick(&w, Qt::Key_Escape);
    }
}

// At twice the scale on a small screen the wizard scrolls; each page shows
// its focused button when it opens (the buttons lay below the visible part,
// a scroll bar the only hint of them), the first page on the wizard's show.
TEST_F(Wizard, OnASmallScreenEachPageOpensShowingItsFocusedButton)
{
    // At any other scale the test returns without checking anything.
    if (!wztest::runs_at_scale("2"))
        return;
    using F = WZAmbrelLoadQt::Form;
    const struct
    {
        const char* name;
        std::vector<QPushButton * F::*> path;
        QWidget* F::*expect;
    } rows[] = {
        {"the first page on show", {}, &F::introPage},
        {"Load from other", {&F::initQuarlButton}, &F::filePage},
        {"Sync from another device", {&F::initCloudButton}, &F::cloudPage1},
        {"Next to the services", {&F::initCloudButton, &F::cloudNextButton1}, &F::cloudPage2},
        {"Back to the first page", {&F::initQuarlButton, &F::cancelFileButton}, &F::introPage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        delete m_wizard.data();
        WZAmbrelLoadQt& w = open(WZAmbrelLoadQt::E_FirstRun);
        // Qt reports a focus widget just for the active window.
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
        for (QPushButton* F::*button : row.path) {
            (w.form().*button)->setFocus(Qt::OtherFocusReason);
            // Pressed by key and not by mouse, since the button may lie outside the visible part,
            // where a user at the keyboard can still reach it.
            QTest::keyClick(w.form().*button, Qt::Key_Space);
            // Lets the page change, the focus and the scrolling take effect before they are
            // checked.
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(w.form().*row.expect, page());
        auto* area = w.findChild<QScrollArea*>("wzScrolledContent");
        // Without a scroll area everything would be in view anyway and the check below would prove
        // nothing.
        ASSERT_NE(area, nullptr) << "the wizard scrolls on this screen";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Rules out a focus left on the page before.
        ASSERT_TRUE(page()->isAncestorOf(focus)) << focus->objectName().toStdString();
        // The button's rectangle in the viewport's coordinates, which must lie inside it whole. In
        // a viewport 300 high, a button 32 high at 280 reaches down to 311 and fails, though its
        // top can be seen.
        const QRect shown(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << focus->objectName().toStdString() << " at " << shown.y() << ".." << shown.bottom() << " of "
            << area->viewport()->height();
    }
}
