// The manager of runners: finished runners are deleted at the next add or
// at its end, each exactly once (the sanitizer catches a second delete);
// runners destroyed elsewhere drop out.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"
#include "LibProcess/process/wzprocess.h"
#include "LibProcess/process/wzprocessmgr.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <string>

namespace {

// A finished run, as far as the manager sees: cancel emits C_ProcessFinished.
void finish(WZProcess* process)
{
    ASSERT_EQ(WZErrC_ok, process->cancel());
}

// The code and system text of the error a call raised, thrown or returned.
template <typename Call>
std::pair<int, std::string> raised(Call&& call)
{
    std::pair<int, std::string> result{0, ""};
    try {
        const int value = call();
        if (iswzwarn(value) && get_wzerror()->error_details() != nullptr) {
            result = {get_wzerror()->error_details()->get_code(),
                      get_wzerror()->error_details()->get_details(WZErrAspectSystem)};
        }
    } catch (WZErrDetails& caught) {
        result = {caught.get_code(), caught.get_details(WZErrAspectSystem)};
    }
    get_wzerror()->clear_all();
    return result;
}

} // namespace

TEST(WZProcessMgr, FinishedRunnersGoAtTheNextAddEachOnce)
{
    WZProcessMgr manager;
    QPointer<WZProcess> a = new WZProcess(nullptr);
    QPointer<WZProcess> b = new WZProcess(nullptr);
    ASSERT_EQ(WZErrC_ok, manager.add_process(a));
    ASSERT_EQ(WZErrC_ok, manager.add_process(b));
    finish(a);
    EXPECT_FALSE(a.isNull()) << "never deleted inside its own signal";
    finish(b);
    // A second finished signal from a runner already waiting is accepted.
    EXPECT_EQ(WZErrC_ok, manager.process_complete(a));
    EXPECT_EQ(0, manager.get_nactive());
    EXPECT_EQ(2, manager.get_ntodelete());

    QPointer<WZProcess> c = new WZProcess(nullptr);
    ASSERT_EQ(WZErrC_ok, manager.add_process(c));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(1, manager.get_nactive());
    EXPECT_EQ(0, manager.get_ntodelete());
}

TEST(WZProcessMgr, AFinishedRealRunIsDeletedAtTheNextAdd)
{
    WZProcessMgr manager;
    QPointer<WZProcess> a = new WZProcess(nullptr);
    ASSERT_EQ(WZErrC_ok, manager.add_process(a));
    ASSERT_EQ(WZErrC_ok, a->run("true", {}, WZProcess::BLOCKING, false));
    EXPECT_EQ(1, manager.get_ntodelete());
    ASSERT_EQ(WZErrC_ok, manager.add_process(new WZProcess(nullptr)));
    EXPECT_TRUE(a.isNull());
}

TEST(WZProcessMgr, RunnersDestroyedElsewhereDropOut)
{
    WZProcessMgr manager;
    auto* active = new WZProcess(nullptr);
    auto* finished = new WZProcess(nullptr);
    ASSERT_EQ(WZErrC_ok, manager.add_process(active));
    ASSERT_EQ(WZErrC_ok, manager.add_process(finished));
    finish(finished);
    delete active;
    delete finished;
    EXPECT_EQ(0, manager.get_nactive());
    EXPECT_EQ(0, manager.get_ntodelete());
}

TEST(WZProcessMgr, TheManagersEndDeletesEveryRunnerOnce)
{
    QPointer<WZProcess> active = new WZProcess(nullptr);
    QPointer<WZProcess> finished = new WZProcess(nullptr);
    {
        WZProcessMgr manager;
        ASSERT_EQ(WZErrC_ok, manager.add_process(active));
        ASSERT_EQ(WZErrC_ok, manager.add_process(finished));
        finish(finished);
    }
    EXPECT_TRUE(active.isNull());
    EXPECT_TRUE(finished.isNull());
}

TEST(WZProcessMgr, UnknownSendersAndNullRunnersAreRefused)
{
    WZProcessMgr manager;
    WZProcess stranger(nullptr);
    const auto unknown = raised([&] { return manager.process_complete(&stranger); });
    EXPECT_EQ(WZErrC_ArrayWrongLength, unknown.first);
    EXPECT_EQ("Could not locate process to delete", unknown.second);

    WZProcessMgr other;
    const auto notProcess = raised([&] { return manager.process_complete(&other); });
    EXPECT_EQ(WZErrC_DynamicCast, notProcess.first);
    EXPECT_EQ("Could not cast the process.", notProcess.second);

    const auto null = raised([&] { return manager.add_process(nullptr); });
    EXPECT_EQ(WZErrC_Assert, null.first);
    EXPECT_EQ(0, manager.get_nactive());
}

// A handler that shows and forgets the refusal as it is raised leaves no
// record behind; the refused runner must still not read as added.
TEST(WZProcessMgr, ANullRunnerStaysRefusedWhenTheRecordIsTaken)
{
    WZProcessMgr manager;
    wztest::RecordTaker taker(wztest::RecordTaker::E_OnRaise);
    get_wzerror()->add_handler(&taker);
    const int refused = manager.add_process(nullptr);
    get_wzerror()->remove_handler(&taker);
    EXPECT_EQ(1, taker.taken());
    EXPECT_TRUE(iswzerr(refused)) << refused;
    EXPECT_EQ(WZErrC_Assert, WZErrDetails::compute_code(refused));
    EXPECT_EQ(0, manager.get_nactive());
}
