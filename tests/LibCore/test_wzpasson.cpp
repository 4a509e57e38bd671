// The shared propagation step of the error idiom.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Raises an error and, as a handler may, takes the pending record while it
// is thrown.
int raise_and_forget(const char* where)
{
    try {
        wzerror(WZErrC_Error, where, "%s", "taken");
    } catch (WZErrDetails&) {
        get_wzerror()->clear_all();
        throw;
    }
    return WZErrC_ok;
}

class WZPassOn : public ::testing::Test
{
protected:
    void SetUp() override { get_wzerror()->clear_all(); }
    void TearDown() override { get_wzerror()->clear_all(); }
};

TEST_F(WZPassOn, SuccessAndOkCodesPassThroughUntouched)
{
    for (int value : {WZErrC_ok, WZErrC_okEndOfFile}) {
        EXPECT_EQ(WZ_PASS_ON(value), value);
        EXPECT_EQ(get_wzerror()->error_details(), nullptr) << "nothing is raised for " << value;
    }
}

TEST_F(WZPassOn, WarningGetsTheCallersLocationAndComesBack)
{
    const int raised = wzwarning(WZErrC_Error, "callee.cpp:1", "%s", "careful");
    const int line = __LINE__ + 1;
    const int value = WZ_PASS_ON(raised);
    EXPECT_EQ(value, raised);
    ASSERT_NE(get_wzerror()->error_details(), nullptr);
    EXPECT_EQ(get_wzerror()->error_details()->get_location(),
              "callee.cpp:1, test_wzpasson.cpp:" + std::to_string(line));
}

TEST_F(WZPassOn, ThrownRecordIsThrownOnWithTheLocationAppended)
{
    try {
        (void)WZ_PASS_ON(wzerror(WZErrC_Error, "callee.cpp:2", "%s", "broken")); // it throws
        FAIL() << "the error record must be thrown on";
    } catch (const WZErrDetails& thrown) {
        EXPECT_EQ(thrown.get_code(), WZErrC_Error);
        EXPECT_NE(thrown.get_location().find("callee.cpp:2, test_wzpasson.cpp:"), std::string::npos)
            << thrown.get_location();
    }
}

// A failure value whose record is no longer pending (a handler took it, or
// the callee returned a value it never raised) stays a failure: passing it
// on must never turn it into success.
TEST_F(WZPassOn, WarningWithNoRecordPendingStaysAFailure)
{
    const int raised = wzwarning(WZErrC_Error, "callee.cpp:7", "%s", "careful");
    get_wzerror()->clear_all();
    EXPECT_EQ(WZ_PASS_ON(raised), raised);
    auto step = [raised]() -> int {
        WZ_RETURN_ON_WARN(raised);
        return WZErrC_ok;
    };
    EXPECT_EQ(step(), raised) << "the return-on-warning form must leave with the failure";
}

// A handler may take the pending record while it is thrown; the step must
// then throw the caught record on rather than dereference a missing one.
TEST_F(WZPassOn, ThrownRecordNoLongerPendingIsStillThrownOn)
{
    try {
        (void)WZ_PASS_ON(raise_and_forget("callee.cpp:3")); // it throws
        FAIL() << "the error record must be thrown on";
    } catch (const WZErrDetails& thrown) {
        EXPECT_EQ(thrown.get_code(), WZErrC_Error);
        EXPECT_NE(thrown.get_location().find("test_wzpasson.cpp:"), std::string::npos) << thrown.get_location();
    }
}

// A handler that takes a record once a step has appended its location, as
// one that shows and forgets errors does: the record thrown on is the one
// the handler saw, not a record it has deleted.
TEST_F(WZPassOn, ThrownRecordTakenWhileItsLocationIsAppendedIsThrownOn)
{
    wztest::RecordTaker taker(wztest::RecordTaker::E_OnAppend);
    get_wzerror()->add_handler(&taker);
    try {
        (void)WZ_PASS_ON(wzerror(WZErrC_Error, "callee.cpp:8", "%s", "broken")); // it throws
        ADD_FAILURE() << "the error record must be thrown on";
    } catch (const WZErrDetails& thrown) {
        EXPECT_EQ(thrown.get_code(), WZErrC_Error);
        EXPECT_NE(thrown.get_location().find("callee.cpp:8, test_wzpasson.cpp:"), std::string::npos)
            << thrown.get_location();
    }
    get_wzerror()->remove_handler(&taker);
    EXPECT_EQ(get_wzerror()->error_details(), nullptr);
}

// The return-on-warning form leaves the function on a warning, with the
// value passed on, and goes on after success.
TEST_F(WZPassOn, ReturnOnWarnLeavesOnlyOnAWarning)
{
    int reached = 0;
    auto steps = [&reached](int first) -> int {
        WZ_RETURN_ON_WARN(first);
        ++reached;
        return WZErrC_ok;
    };
    EXPECT_EQ(steps(WZErrC_ok), WZErrC_ok);
    EXPECT_EQ(reached, 1);
    const int raised = wzwarning(WZErrC_Error, "callee.cpp:4", "%s", "careful");
    EXPECT_EQ(steps(raised), raised);
    EXPECT_EQ(reached, 1) << "the step after a warning must not run";
}

// The catch-to-value step never throws, and a record thrown without being
// pending (a handler took it) must not read as success.
TEST_F(WZPassOn, CatchValueTurnsEveryThrownRecordIntoAFailureValue)
{
    const int pending = WZ_CATCH_VALUE(wzerror(WZErrC_Error, "callee.cpp:5", "%s", "broken"));
    EXPECT_TRUE(iswzerr(pending));
    ASSERT_NE(get_wzerror()->error_details(), nullptr);
    EXPECT_NE(get_wzerror()->error_details()->get_location().find("callee.cpp:5, test_wzpasson.cpp:"),
              std::string::npos);
    get_wzerror()->clear_all();

    const int taken = WZ_CATCH_VALUE(raise_and_forget("callee.cpp:6"));
    EXPECT_TRUE(iswzerr(taken)) << taken;
    EXPECT_EQ(WZ_CATCH_VALUE(WZErrC_okEndOfFile), WZErrC_okEndOfFile);
}

} // namespace

// A step that found its failure itself returns the pending record's value,
// and with none pending (a handler took it, or nothing was raised) the
// failure it gives: a value as it is, a bare code as an error. Never success.
TEST_F(WZPassOn, FailedValueIsThePendingRecordsOrTheGivenFailure)
{
    const int ownError = 100000 * WZErrSeverityError + WZErrC_NullPointer;
    const int ownWarning = 100000 * WZErrSeverityWarning + WZErrC_FileRead;
    struct Row
    {
        const char* name;
        int given;
        std::function<int()> raise; // the value left pending, 0 for none
        int expected;               // when none is left pending
    };
    const Row rows[] = {
        {"a code, nothing pending", WZErrC_NullPointer, [] { return 0; }, ownError},
        {"a warning value, nothing pending", ownWarning, [] { return 0; }, ownWarning},
        {"a code, the record taken by a handler", WZErrC_NullPointer,
         [] {
             wzwarning(WZErrC_StringBounds, "callee.cpp:9", "%s", "taken");
             get_wzerror()->clear_all();
             return 0;
         },
         ownError},
        {"an error pending", WZErrC_NullPointer,
         [] {
             try {
                 wzerror(WZErrC_Assert, "callee.cpp:10", "%s", "broken");
             } catch (const WZErrDetails& thrown) {
                 return thrown.get_value();
             }
             return 0;
         },
         0},
        {"a warning pending", ownWarning,
         [] { return wzwarning(WZErrC_StringBounds, "callee.cpp:11", "%s", "careful"); }, 0},
        {"a warning for the user pending", WZErrC_NullPointer,
         [] { return wzwarnuser(WZErrC_InvalidValue, "callee.cpp:12", "%s", "fix"); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        get_wzerror()->clear_all();
        const int pending = row.raise();
        EXPECT_EQ(wz_failed_value(row.given), pending != 0 ? pending : row.expected);
        EXPECT_EQ(get_wzerror()->get_num_pending(), pending != 0 ? 1 : 0) << "the step takes no record";
    }
    EXPECT_TRUE(iswzerr(ownError));
}
