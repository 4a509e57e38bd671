// The shared propagation step of the error idiom.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"

#include <gtest/gtest.h>

namespace {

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
        WZ_PASS_ON(wzerror(WZErrC_Error, "callee.cpp:2", "%s", "broken"));
        FAIL() << "the error record must be thrown on";
    } catch (const WZErrDetails& thrown) {
        EXPECT_EQ(thrown.get_code(), WZErrC_Error);
        EXPECT_NE(thrown.get_location().find("callee.cpp:2, test_wzpasson.cpp:"), std::string::npos)
            << thrown.get_location();
    }
}

// A handler may take the pending record while it is thrown; the step must
// then throw the caught record on rather than dereference a missing one.
TEST_F(WZPassOn, ThrownRecordNoLongerPendingIsStillThrownOn)
{
    auto raise_and_forget = []() -> int {
        try {
            wzerror(WZErrC_Error, "callee.cpp:3", "%s", "taken");
        } catch (WZErrDetails&) {
            get_wzerror()->clear_all();
            throw;
        }
        return WZErrC_ok;
    };
    try {
        WZ_PASS_ON(raise_and_forget());
        FAIL() << "the error record must be thrown on";
    } catch (const WZErrDetails& thrown) {
        EXPECT_EQ(thrown.get_code(), WZErrC_Error);
        EXPECT_NE(thrown.get_location().find("test_wzpasson.cpp:"), std::string::npos) << thrown.get_location();
    }
}

} // namespace
