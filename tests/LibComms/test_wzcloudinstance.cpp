// The cloud instance behind an external copy, and the start of the services.
//   Types:    which codes have a handle, which name their copies after the
//             database; an instance without a handle is a quiet no-target.
//   States:   a shared-folder copy with and without a share, a web-drive copy
//             with and without a client identity, iCloud.
//   Start:    three services, one polling thread.
#include "LibComms/cloud/wzcloudinstance.h"
#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzicloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"

#include "tests/LibComms/cloudtest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

// to_file_type keeps the four letters it knows and turns any other code tried here, 0 and 'x'
// included, into 'n'. filename_based is asked with the raw code, so it has to cope with unknown
// codes itself.
TEST(WZCloudInstance, TypeCodesMapToTheFourKinds)
{
    const struct
    {
        const char* name;
        int given;
        int type;
        bool named;
    } cases[] = {
        {"web drive", 'g', 'g', true}, {"iCloud", 'i', 'i', true}, {"shared folder", 'l', 'l', false},
        {"none", 'n', 'n', false},     {"zero", 0, 'n', false},    {"unknown letter", 'x', 'n', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZCloudInstance::to_file_type(c.given), c.type);
        EXPECT_EQ(WZCloudInstance::filename_based(c.given), c.named);
    }
}

// iCloud is a type of its own, yet like "none" it gets no handle here. A caller may still use each
// method without asking has_handle first: reads give empty text and a write reports success
// although nothing is stored.
TEST(WZCloudInstance, WithoutAHandleItIsAQuietTargetThatIsNeverThere)
{
    for (const int type : {'i', 'n'}) {
        // The type is an int, so a failure names it by number: 105 for 'i', 110 for 'n'.
        SCOPED_TRACE(type);
        WZCloudInstance instance;
        ASSERT_EQ(instance.set_file(WZCloudInstance::to_file_type(type), "maths.zavozar"), WZErrC_ok);
        EXPECT_FALSE(instance.has_handle());
        EXPECT_FALSE(instance.is_available());
        EXPECT_EQ(instance.get_state(), 1);
        EXPECT_FALSE(instance.has_new_data());
        EXPECT_EQ(instance.read(), "");
        EXPECT_EQ(instance.write("text"), WZErrC_ok);
        EXPECT_EQ(instance.get_name(), "???");
        EXPECT_EQ(instance.debug_info(), "???");
        EXPECT_EQ(instance.lists_copy("other"), -1);
    }
}

TEST(WZCloudInstance, TheHandleFollowsTheTypeAndKeepsTheBaseName)
{
    cloudtest::install_store();
    WZCloudInstance instance;
    ASSERT_EQ(instance.set_file(WZCloudInstance::E_WebDrive, "/home/u/Practice.zavozar"), WZErrC_ok);
    EXPECT_TRUE(instance.has_handle());
    EXPECT_EQ(instance.get_filename(), "/home/u/Practice.zavozar");
    EXPECT_EQ(instance.get_name(), "Google Drive");
    ASSERT_EQ(instance.set_file(WZCloudInstance::E_SharedFolder, "/home/u/Other.zavozar"), WZErrC_ok);
    EXPECT_EQ(instance.get_name(), "File: Other.zavozar");
    // The new path goes to the handle, which shows its last component as the name. The instance's
    // own file name, the one set_file stored, stays.
    instance.set_filename("/elsewhere/Renamed.zavozar");
    EXPECT_EQ(instance.get_name(), "File: Renamed.zavozar");
    EXPECT_EQ(instance.get_filename(), "/home/u/Other.zavozar") << "a rename reaches the handle only";

    // Copies compare by type and name and each has a handle of its own.
    WZCloudInstance copy(instance);
    EXPECT_EQ(copy, instance);
    EXPECT_TRUE(copy.has_handle());
    // Dropping the copy's handle must leave the original's alone; the last check would fail if the
    // two shared one.
    ASSERT_EQ(copy.set_file(WZCloudInstance::E_None, ""), WZErrC_ok);
    EXPECT_FALSE(copy.has_handle());
    EXPECT_NE(copy, instance);
    EXPECT_EQ(instance.get_name(), "File: Renamed.zavozar");
}

// Each WZExternalDB is made afresh, but the share folder and the client identity it depends on are
// held outside it, by the services. The order of the steps therefore decides each state: every
// change of a service comes just before the check that relies on it.
TEST(WZCloudInstance, TheStateOfEachKindOfCopy)
{
    cloudtest::install_store();
    const std::string share = wztest::temp_dir() + "/instance-share";
    ASSERT_EQ(wz_create_dir(share, /*existing_ok=*/true), WZErrC_ok);
    WZGoogleService* drive = WZGoogleService::instance();
    const std::string mirror = WZGCloudService::google_dir();

    // As this path does not exist, its last component counts as a file name and the folder meant
    // is the missing one above it. set_syncdir still returns WZErrC_ok; only the state shows that
    // the folder is absent.
    ASSERT_EQ(WZLocalService::set_syncdir(share + "/missing/x"), WZErrC_ok);
    EXPECT_EQ(WZExternalDB('l', "maths.zavozar").get_state(), 1) << "a share folder that does not exist";
    ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
    EXPECT_EQ(WZExternalDB('l', "maths.zavozar").get_state(), 4);

    ASSERT_EQ(drive->initialise(mirror, "", ""), WZErrC_ok);
    EXPECT_EQ(WZExternalDB('g', "maths.zavozar").get_state(), 1) << "no client identity";
    ASSERT_EQ(drive->initialise(mirror, "client-1", "secret-1234567890abcdefgh"), WZErrC_ok);
    EXPECT_EQ(WZExternalDB('g', "maths.zavozar").get_state(), 0) << "before the first listing";
    // The drive service is one shared instance that outlives this test, so the client identity is
    // taken away again before other tests use it.
    ASSERT_EQ(drive->initialise(mirror, "", ""), WZErrC_ok);

    EXPECT_EQ(WZExternalDB('i', "maths.zavozar").get_state(), 1);
    get_wzerror()->clear_all();
}

// start_services is run twice around a stop, to show that the services can be started again within
// one process.
TEST(WZCloudServiceStart, MakesThreeServicesAndStartsOnlyTheICloudThread)
{
    cloudtest::install_store();
    ASSERT_EQ(WZCloudService::start_services("", ""), WZErrC_ok) << "no client identity is no failure";
    EXPECT_EQ(WZExternalDB('g', "maths.zavozar").get_state(), 1);
    EXPECT_NE(WZiCloudService::instance(), nullptr);
    EXPECT_TRUE(WZiCloudService::instance()->is_running());
    EXPECT_FALSE(WZGCloudService::instance()->is_running());
    EXPECT_FALSE(WZLocalService::instance()->is_running());
    // A reset or nudge reaches all three and breaks nothing.
    WZCloudService::reset_all();
    WZCloudService::nudge_all();
    // The program's end stops the polling thread; a start starts it again.
    WZCloudService::stop_services();
    // The instance is still there after the stop, and asking for it does not start its thread
    // again.
    EXPECT_FALSE(WZiCloudService::instance()->is_running());
    ASSERT_EQ(WZCloudService::start_services("", ""), WZErrC_ok);
    EXPECT_TRUE(WZiCloudService::instance()->is_running());
    // The second start left the polling thread running; without this stop it would run on into the
    // tests that follow.
    WZCloudService::stop_services();
    get_wzerror()->clear_all();
}
