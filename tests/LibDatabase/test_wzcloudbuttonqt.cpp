// The cloud status button: hidden while the database has no external
// copy, and a push that saves the database; while the web drive refuses
// the copy, the button says it is not sent.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/qt/wzcloudbuttonqt.h"
#include "tests/LibComms/webstandin.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/drivetestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

TEST(WZCloudButtonQt, WithoutCloudCopiesTheButtonStaysHiddenAndAClickSaves)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    const std::string path = docwin::fresh_doc();
    ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
    docwin::TestWindow window(db);
    QWidget row;
    WZCloudButtonQt button(&window, &row);
    row.show();
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_TRUE(button.isFlat());

    db.add_note("to push");
    emit window.push_state_changed();
    EXPECT_FALSE(button.isVisible()) << "still no external copy";
    EXPECT_TRUE(button.get_needs_push());
    button.click();
    EXPECT_FALSE(db.needs_save()) << "the push is a forced save";
    EXPECT_FALSE(button.get_needs_push());

    WZCloudButtonQt orphan(nullptr, &row);
    orphan.click(); // no window: nothing happens
    EXPECT_EQ(WZErrC_ok, db.unload());
}

namespace {

// The icon the button shows, as an image to compare.
QImage shown(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage();
}

} // namespace

// The web drive refuses every upload of the copy (503, a full drive, a
// connection reset at every try): the copy went into the mirror folder, but
// the button says it is not sent (the push icon, a push due) for as long as
// the drive refuses, through further saves, and the user is told once; once
// a push got through, the button shows the copy in step.
TEST(WZCloudButtonQt, WhileTheWebDriveRefusesEveryUploadTheButtonSaysTheCopyIsNotSent)
{
    docwin::app();
    docwin::QuietErrors quiet;
    get_wzerror()->set_errorui(true); // dialogs recorded, not shown
    guitest::ShownErrors told;
    wztest::TestClock clock;
    wztest::WebStandIn server;
    const drivetest::SignedInDrive signedIn(server, /*validSecs=*/30 * 86400);
    ASSERT_TRUE(signedIn.connected());
    WZGoogleService* drive = signedIn.get();
    const auto busy = [drive] {
        for (int i = 0; i < drive->get_nfiles(); ++i)
            if (drive->get_file(i)->is_uploading())
                return true;
        return drive->listing_in_progress();
    };
    // Cycles of the drive as its timer runs them, a minute apart, each
    // until its requests were answered.
    const auto cycles = [&](int count) {
        for (int cycle = 0; cycle < count; ++cycle) {
            clock.advance(60);
            drive->timer_triggred();
            EXPECT_TRUE(wztest::wait_until([&] { return !busy(); }));
            wztest::drain_events();
        }
    };
    const QByteArray quota =
        "{\"error\":{\"errors\":[{\"domain\":\"usageLimits\",\"reason\":\"storageQuotaExceeded\"}],\"code\":403}}";
    const struct
    {
        const char* name;
        std::function<void(wztest::WebStandIn&)> refuse;
    } rows[] = {
        {"503 to every upload",
         [](wztest::WebStandIn& s) { s.fail_next("/upload/drive/v2/files/", 503, 1000, "PUT"); }},
        {"a full drive",
         [&](wztest::WebStandIn& s) { s.fail_next("/upload/drive/v2/files/", 403, 1000, "PUT", quota); }},
        {"the connection reset at every upload",
         [](wztest::WebStandIn& s) { s.reset_next("/upload/drive/v2/files/", 1000); }},
    };
    docwin::CountingDB db;
    const std::string path = docwin::fresh_doc();
    ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
    docwin::TestWindow window(db);
    QWidget row;
    WZCloudButtonQt button(&window, &row);
    row.show();
    WZExternalDB* added = nullptr;
    ASSERT_EQ(WZErrC_ok, db.add_external(WZExternalDB::C_WebDrive, wz_filename(path), 0, added));
    cycles(2);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        guitest::ShownErrors::texts().clear();
        r.refuse(server);
        for (int save = 1; save <= 2; ++save) {
            db.add_note(std::string("to push ") + r.name + " " + std::to_string(save));
            ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, false)) << "the mirror folder took the copy";
            cycles(3);
            EXPECT_EQ(db.get_cloud_state(), WZExternalDB::E_Ready);
            EXPECT_TRUE(db.needs_push()) << "the push stays due";
            EXPECT_TRUE(button.isVisible());
            EXPECT_TRUE(button.get_needs_push());
            EXPECT_EQ(shown(button.icon()), shown(QIcon(":/LibGui/images/32/CloudPush.png")));
        }
        ASSERT_FALSE(server.requests_to("/upload/drive/v2/files/", "PUT").isEmpty());
        ASSERT_EQ(guitest::ShownErrors::texts().size(), 1u) << "told once";
        EXPECT_NE(guitest::ShownErrors::texts()[0].find("to the web drive"), std::string::npos)
            << guitest::ShownErrors::texts()[0];

        // The drive takes the copy once its wait is over.
        server.clear_failures();
        clock.advance(WZGoogleService::C_RefusedPushRetryMaxSecs);
        cycles(2);
        EXPECT_FALSE(db.needs_push());
        EXPECT_FALSE(button.get_needs_push());
        EXPECT_EQ(shown(button.icon()), shown(QIcon(":/LibGui/images/32/CloudOK.png")));
        EXPECT_EQ(guitest::ShownErrors::texts().size(), 1u);
    }
    EXPECT_EQ(WZErrC_ok, db.unload());
}
