// The wait before trying again what keeps failing, on times the test gives:
// it doubles per try made once the wait was over, never per try made while
// it runs; the first failure since the last success is told, once; a
// target that answers again ends the wait, not the telling.
#include "LibComms/cloud/wzbackoff.h"

#include "tests/LibComms/cloudtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using cloudtest::at;
using cloudtest::C_Start;

TEST(WZBackOff, TheWaitDoublesPerTryAfterItNotPerTryDuringIt)
{
    const long first = 30;
    const long longest = 600;
    // Tries at these seconds, all failing; a negative one gets through.
    const struct
    {
        const char* name;
        std::vector<long> tries;
    } rows[] = {
        {"tries when each wait is over", {0, 30, 90, 210, 450, 930, 1530}},
        {"a save at every cycle of an outage", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"tries late after each wait", {0, 100, 1000, 5000}},
        {"a try gets through, then the next fails", {0, 30, -100, 110, 120, 140}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZBackOff backOff(first, longest);
        // The model: the wait and the time it ends, and whether a failure
        // was told since the last success.
        long wait = 0;
        long until = -1;
        bool told = false;
        for (const long tried : row.tries) {
            const long now = tried < 0 ? -tried : tried;
            SCOPED_TRACE(now);
            EXPECT_EQ(backOff.waiting(at(C_Start + now)), until >= 0 && now < until);
            if (tried < 0) {
                backOff.succeeded();
                wait = 0;
                until = -1;
                told = false;
                EXPECT_FALSE(backOff.next_try().is_ok());
                continue;
            }
            bool tell = false;
            if (until < 0 || now >= until) {
                wait = wait == 0 ? first : std::min(2 * wait, longest);
                until = now + wait;
                tell = !told;
                told = true;
            }
            EXPECT_EQ(backOff.failed(at(C_Start + now)), tell);
            EXPECT_EQ(backOff.wait_secs(), wait);
            EXPECT_EQ(backOff.next_try(), at(C_Start + until));
            EXPECT_TRUE(backOff.told());
        }
    }
}

TEST(WZBackOff, AWaitThatIsOverEndsOnResumeAndTheNextFailureDoublesIt)
{
    WZBackOff backOff(600, 6 * 3600);
    EXPECT_FALSE(backOff.resume(at(C_Start))) << "no wait runs";
    EXPECT_TRUE(backOff.failed(at(C_Start)));
    EXPECT_FALSE(backOff.resume(at(C_Start + 599)));
    EXPECT_TRUE(backOff.resume(at(C_Start + 600)));
    EXPECT_FALSE(backOff.next_try().is_ok());
    EXPECT_FALSE(backOff.waiting(at(C_Start + 601)));
    EXPECT_FALSE(backOff.failed(at(C_Start + 700))) << "told once";
    EXPECT_EQ(backOff.wait_secs(), 1200);
    EXPECT_EQ(backOff.next_try(), at(C_Start + 1900));
}

TEST(WZBackOff, ATargetAnsweringAgainEndsTheWaitButNotTheTelling)
{
    WZBackOff backOff(30, 600);
    EXPECT_TRUE(backOff.failed(at(C_Start)));
    EXPECT_TRUE(backOff.waiting(at(C_Start + 10)));
    backOff.end_wait();
    EXPECT_FALSE(backOff.waiting(at(C_Start + 10)));
    EXPECT_FALSE(backOff.failed(at(C_Start + 10))) << "told once";
    EXPECT_EQ(backOff.wait_secs(), 60);
    EXPECT_EQ(backOff.next_try(), at(C_Start + 70));
    EXPECT_TRUE(backOff.told());
}
