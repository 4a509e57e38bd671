// A document window opening a file fetched from a cloud target: the file is
// brought into the data folder under its own name and loaded there.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <memory>

// On a first start (no recent file, no default file) the fetched copy is
// loaded as it is: neither a second set-up wizard nor a fall-back on a
// backup that was never made.
TEST(WZDBManagerQtCloudOpen, ACopyUnderAnotherNameThanTheDefaultIsLoadedOnAFirstStart)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const std::string folder = wztest::temp_dir() + "/fetched";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string source = folder + "/Second.zavozar";
    {
        // Made under another name: a fetched copy comes with no scratch
        // files of its own.
        docwin::CountingDB made;
        ASSERT_EQ(WZErrC_ok, docwin::load(made, folder + "/made.zavozar"));
        EXPECT_EQ(WZErrC_ok, made.unload());
        ASSERT_EQ(WZErrC_ok, wz_copy_file(folder + "/made.zavozar", source, false, true));
    }
    const std::string target = wzapplication()->get_data_dir() + "/Second.zavozar";
    EXPECT_EQ(WZErrC_ok, wz_delete_file(target, false));
    EXPECT_EQ(WZErrC_ok, wz_delete_file(target + ".cloudBack", false));
    ASSERT_TRUE(wzapplication()->get_recent_files().empty());

    docwin::CountingDB db;
    auto window = std::make_unique<docwin::TestWindow>(db);
    window->show();
    int opened = -1;
    QTimer::singleShot(0, [&] { opened = window->open_cloud_file(source); });
    EXPECT_TRUE(overlaytest::run_until([&] { return db.is_loaded() && window->m_started > 0; }));
    EXPECT_EQ(WZErrC_ok, opened);
    EXPECT_EQ(db.get_filename(), target);
    EXPECT_TRUE(wz_file_exists(target));
    EXPECT_FALSE(wz_file_exists(target + ".cloudBack"));
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
    window.reset();
    if (db.is_loaded())
        EXPECT_EQ(WZErrC_ok, db.unload());
}

// A fetched copy that cannot be loaded, with no document of that name
// before it: the load's question, then the choice of a window left without
// a document. There is no earlier file to fall back on, so no second load
// asks where a backup has gone.
TEST(WZDBManagerQtCloudOpen, ADamagedCopyWithNothingBeforeItFallsBackOnNoBackup)
{
    docwin::app();
    docwin::QuietErrors quiet;
    const std::string folder = wztest::temp_dir() + "/damaged";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string source = folder + "/Damaged.zavozar";
    wztest::write_file(source, "WZDatabase:7685\n!Version!0\n@O:\n{NoSuchClass\n");
    const std::string target = wzapplication()->get_data_dir() + "/Damaged.zavozar";
    EXPECT_EQ(WZErrC_ok, wz_delete_file(target, false));

    docwin::CountingDB db;
    auto window = std::make_unique<docwin::TestWindow>(db);
    window->show();
    overlaytest::Answers answers({"Ok", "Quit", "Quit"});
    int opened = -1;
    QTimer::singleShot(0, [&] { opened = window->open_cloud_file(source); });
    EXPECT_TRUE(overlaytest::run_until([&] { return !answers.shown().empty(); }));
    // A fall-back load runs in the same overlay and would ask before it
    // closes: wait for the load to end, not for a time.
    QPointer<WZDBLoadQt> overlay = window->findChild<WZDBLoadQt*>();
    EXPECT_TRUE(overlaytest::run_until([&] { return overlay.isNull() || !overlay->isVisible(); }));
    EXPECT_EQ(WZErrC_ok, opened);
    ASSERT_EQ(2u, answers.shown().size());
    EXPECT_EQ("Corrupt File", answers.shown()[0].title);
    EXPECT_EQ(target + " was not opened. Do you want to:", answers.shown()[1].message);
    EXPECT_FALSE(db.is_loaded());
    EXPECT_FALSE(wz_file_exists(target + ".cloudBack"));
    window.reset();
    get_wzerror()->clear_all();
}
