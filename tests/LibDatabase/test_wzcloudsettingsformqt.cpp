// The cloud page of the preferences, over a loaded document, offscreen.
//   Targets: a tick adds a copy of its type at once, unticking removes
//            every copy of the type.
//   Push mode: "Automatic Save" reaches the copies at the next tick or Ok.
//   Buttons: "Select File" only with a choice; the web drive's group
//            without client identity; Sign In / Sign Out; Info.
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/qt/wzcloudsettingsformqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibCore/param/wzparam.h"
#include "tests/LibComms/webstandin.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using overlaytest::Answers;
using overlaytest::run_until;

namespace {

// Each test gets its own folder, share, document and page, and drives the page through its real
// widgets. What a click did is then read back from m_db, so the tests check the document's
// external copies and not just the state of the boxes.
class CloudPage : public ::testing::Test
{
protected:
    // The order matters: the share folder must exist before it is set as the sync folder, and the
    // document file must be written before it is loaded. The page is built on the window and gets
    // the loaded database, so it comes last.
    void SetUp() override
    {
        overlaytest::fresh_app();
        // The counter lasts for the whole process, so the first test works in "cloudpage1" and the
        // next in "cloudpage2", and no test finds files that another one left in its share.
        static int made = 0;
        m_dir = wztest::temp_dir() + "/cloudpage" + std::to_string(++made);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(m_dir + "/share", true));
        ASSERT_EQ(WZErrC_ok, WZLocalService::set_syncdir(m_dir + "/share"));
        m_path = m_dir + "/WazeloMaths.zavozar";
        overlaytest::make_document(m_path, {"mine"});
        m_window.reset(new WZDBManagerQt(m_db));
        ASSERT_EQ(WZErrC_ok, m_db.load(m_path, false, "", true, false, false));
        m_page.reset(new WZCloudSettingsFormQt(m_window.get()));
        ASSERT_EQ(WZErrC_ok, m_page->initialise(m_db, *m_window));
        ASSERT_EQ(WZErrC_ok, m_page->update_display());
        // Qt reports isVisible() as false for a child of a hidden parent, so the visibility checks
        // in the tests depend on the page being shown here.
        m_page->show();
    }
    // Takes things down in reverse: the page before the window it was built on, and the window
    // before the database it refers to. The unload uses EXPECT, so a failure there is reported
    // while the remaining steps still run.
    void TearDown() override
    {
        m_page.reset();
        EXPECT_EQ(WZErrC_ok, m_db.unload());
        m_window.reset();
        get_wzerror()->clear_all();
    }
    // Another device's copy in the share folder.
    void seed_share(const std::string& name, const std::vector<std::string>& notes)
    {
        const std::string doc = m_dir + "/seed_" + name;
        overlaytest::make_document(doc, notes);
        WZLocalService* service = WZLocalService::instance();
        // The host name is overridden just around the send, because the service is a single shared
        // instance and the page under test uses it too.
        service->override_host("OtherDevice");
        ASSERT_EQ(WZErrC_ok, service->send(name, wztest::read_file(doc)));
        service->override_host("");
    }
    const WZCloudSettingsFormQt::Form& form() const { return m_page->form(); }
    // Counts by adding each comparison as 0 or 1: with two share copies and one web drive copy,
    // asking for the share type gives 2. A count also exposes duplicates, which the single pointer
    // from get_external_type would not show.
    int copies(int type) const
    {
        int n = 0;
        for (int i = 0; i < m_db.get_nexternals(); ++i)
            n += m_db.get_external_no(i)->get_dbtype() == type;
        return n;
    }

    std::string m_dir;
    std::string m_path;
    // Declared before the window and the page so that it is destroyed after them, since both work
    // on it.
    WZDatabase m_db{"T"};
    std::unique_ptr<WZDBManagerQt> m_window;
    std::unique_ptr<WZCloudSettingsFormQt> m_page;
};

} // namespace

TEST_F(CloudPage, TickingTheShareAddsACopyOfTheDocumentAndUntickingRemovesIt)
{
    seed_share("WazeloMaths.zavozar", {"theirs"});
    EXPECT_EQ("Save to Cloud Share", form().shareCheck->text().toStdString());
    QTest::mouseClick(form().shareCheck, Qt::LeftButton);
    ASSERT_EQ(1, copies(WZExternalDB::C_SharedFolder));
    // The new copy must carry the file name of the loaded document, which is also the name seeded
    // in the share.
    EXPECT_EQ("WazeloMaths.zavozar", m_db.get_external_type(WZExternalDB::C_SharedFolder)->get_name());
    QTest::mouseClick(form().shareCheck, Qt::LeftButton);
    EXPECT_EQ(0, copies(WZExternalDB::C_SharedFolder));
    QTest::mouseClick(form().shareCheck, Qt::LeftButton);
    EXPECT_EQ(1, copies(WZExternalDB::C_SharedFolder)) << "ticked again: a fresh copy";
}

TEST_F(CloudPage, AutomaticSaveReachesTheTickedCopiesAtTheNextTickOrOk)
{
    // Qt's setChecked emits toggled but not clicked, so the copy expected below has to come from
    // the change of state, not from a mouse click.
    form().shareCheck->setChecked(true);
    WZExternalDB* copy = m_db.get_external_type(WZExternalDB::C_SharedFolder);
    ASSERT_NE(nullptr, copy);
    // The box and the flag are opposites: automatic saving ticked means get_manual() is false.
    EXPECT_TRUE(form().cloudAutoCheck->isChecked());
    EXPECT_FALSE(copy->get_manual());

    QTest::mouseClick(form().cloudAutoCheck, Qt::LeftButton);
    EXPECT_FALSE(copy->get_manual()) << "the tick alone applies nothing";
    ASSERT_EQ(WZErrC_ok, m_page->read_form()); // the dialog's Ok
    EXPECT_TRUE(copy->get_manual());

    ASSERT_EQ(WZErrC_ok, m_page->update_display());
    EXPECT_FALSE(form().cloudAutoCheck->isChecked()) << "shown from the copy";
}

TEST_F(CloudPage, SelectFileIsOfferedOnlyWithAChoiceOfFiles)
{
    seed_share("WazeloMaths.zavozar", {"a"});
    // The seeding happens behind the page's back, so update_display is called after each one to
    // bring the button up to date. One name in the share leaves it disabled, two names enable it.
    ASSERT_EQ(WZErrC_ok, m_page->update_display());
    EXPECT_FALSE(form().shareBrowse->isEnabled()) << "one file: nothing to choose";
    seed_share("Other.zavozar", {"b"});
    ASSERT_EQ(WZErrC_ok, m_page->update_display());
    EXPECT_TRUE(form().shareBrowse->isEnabled());
}

TEST_F(CloudPage, WithoutClientIdentityTheWebDriveGroupSaysSoAndOffersNothing)
{
    // The service outlives the single test, so this checks the starting state that the rest relies
    // on. A test that gives the service an identity has to take it away again.
    ASSERT_FALSE(WZGoogleService::instance()->is_available());
    EXPECT_TRUE(form().googleGroup->isVisible());
    ASSERT_TRUE(form().googleUnavailableLabel->isVisible());
    EXPECT_EQ("The web drive is not available: no client identity is configured.",
              form().googleUnavailableLabel->text().toStdString());
    EXPECT_FALSE(form().googleCheck->isEnabled());
    EXPECT_FALSE(form().googleInit->isEnabled());
    EXPECT_FALSE(form().googleBrowse->isEnabled());
    EXPECT_FALSE(form().iCloudGroup->isVisible());
    // Applying the page with the web drive's box disabled must succeed and still add no web drive
    // copy.
    ASSERT_EQ(WZErrC_ok, m_page->read_form());
    EXPECT_EQ(0, copies(WZExternalDB::C_WebDrive));
}

namespace {

// The page's web-drive service pointed at a stand-in drive and provider on
// 127.0.0.1, with a test browser for the consent page; at the end the
// service is stopped, signed out and without client identity again, as the
// other tests of the process expect it.
class StandInDrive
{
public:
    // Settings, cleared tokens and the browser opener are all in place before initialise is
    // called. Its result is kept in m_ready for the test to assert, as a fatal assertion cannot be
    // used in a constructor.
    explicit StandInDrive(const std::string& mirror)
    {
        const std::string base = m_server.base().toStdString();
        for (const std::string& key :
             {WZGoogleService::C_ApiUrlTag, WZGoogleService::C_AuthUrlTag, WZGoogleService::C_TokenUrlTag})
            wzparam()->set_system_value(key, base);
        // Listening on port 0 makes the system pick a free port. The probe is closed once the
        // number is known, so that the port can be listened on for the redirect.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const std::string port = std::to_string(probe.serverPort());
        probe.close();
        wzparam()->set_system_value(WZGoogleService::C_RedirectPortTag, port);
        for (const std::string& key :
             {WZGoogleService::C_AuthTokenTag, WZGoogleService::C_RefreshTokenTag, WZGoogleService::C_AuthExpiresTag})
            wzparam()->set_system_value(key, "");
        WZGoogleService::set_browser_opener([this](const QUrl& url) { m_browser.open(url); });
        m_ready = WZGoogleService::instance()->initialise(mirror, "client-1", "secret-1234567890abcdefgh");
    }
    ~StandInDrive()
    {
        WZGoogleService* service = WZGoogleService::instance();
        service->authorise(false);
        service->stop();
        wztest::wait_until([service] { return !service->listing_in_progress(); }, 2000);
        service->initialise(service->get_dir(), "", "");
        // The opener's lambda holds this object's address, so it must be removed before the object
        // goes.
        WZGoogleService::set_browser_opener(nullptr);
        for (const std::string& key : {WZGoogleService::C_ApiUrlTag, WZGoogleService::C_AuthUrlTag,
                                       WZGoogleService::C_TokenUrlTag, WZGoogleService::C_RedirectPortTag})
            wzparam()->set_system_value(key, "");
    }
    int m_ready;
    wztest::WebStandIn m_server;

private:
    wztest::TestBrowser m_browser;
};

} // namespace

TEST_F(CloudPage, SignInBecomesSignOutAfterAGrantAndSignOutTurnsItBack)
{
    ASSERT_EQ(WZErrC_ok, wz_create_dir(m_dir + "/mirror", true));
    // A local of the test body, so its clean-up runs before TearDown, while the page still exists.
    StandInDrive drive(m_dir + "/mirror");
    ASSERT_EQ(WZErrC_ok, drive.m_ready);
    ASSERT_EQ(WZErrC_ok, m_page->update_display());
    EXPECT_FALSE(form().googleUnavailableLabel->isVisible());
    ASSERT_TRUE(form().googleInit->isEnabled());
    EXPECT_EQ("Sign In", form().googleInit->text().toStdString());

    QTest::mouseClick(form().googleInit, Qt::LeftButton);
    EXPECT_TRUE(wztest::wait_until([&] { return form().googleInit->text() == "Sign Out"; }))
        << "the grant was answered by the stand-in's provider";
    EXPECT_FALSE(drive.m_server.requests_to("/token", "POST").isEmpty());
    EXPECT_TRUE(WZGoogleService::instance()->is_authorised());
    // Signing in alone must tick the box and add the one copy; the test never clicks the box
    // itself.
    EXPECT_TRUE(form().googleCheck->isChecked());
    EXPECT_EQ(1, copies(WZExternalDB::C_WebDrive));

    QTest::mouseClick(form().googleInit, Qt::LeftButton);
    EXPECT_EQ("Sign In", form().googleInit->text().toStdString());
    EXPECT_FALSE(WZGoogleService::instance()->is_authorised());
    EXPECT_FALSE(form().googleCheck->isChecked());
    EXPECT_EQ(0, copies(WZExternalDB::C_WebDrive));
}

TEST_F(CloudPage, InfoShowsTheMergeDetails)
{
    std::string title;
    std::string text;
    Answers answers({});
    // The handler closes the dialog after noting its title. Other widgets and a details window not
    // yet visible are passed over, and if no details window ever shows, the title stays empty and
    // the final check fails.
    answers.onDialog = [&](QWidget* dialog) {
        auto* details = qobject_cast<WZDetailsQt*>(dialog);
        if (details == nullptr || !details->isVisible())
            return;
        title = details->windowTitle().toStdString();
        details->close();
    };
    QTest::mouseClick(form().infoButton, Qt::LeftButton);
    EXPECT_EQ("Cloud Merge Information", title);
}
