// The reference for this computer's clock (WZReferenceClock): a table of
// observations, each bound and telling worked out from the offset alone.
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibDate/date/wzduration.h"
#include "tests/LibComms/cloudtest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const WZDate C_Clock = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);

} // namespace

// Observations one after the other, as a device meets its reference: the
// latest stands. A clock more than an hour ahead places no later than an
// hour past the reference and says so once, until it is found right again.
TEST(WZReferenceClock, TheLatestObservationBoundsThePlacesAndAClockAheadIsToldOnce)
{
    const cloudtest::ReferenceReset reset;
    EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock) << "no reference: nothing is bounded";
    EXPECT_FALSE(WZReferenceClock::ahead());
    EXPECT_EQ(WZReferenceClock::take_news(), "");

    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const long year = 365L * 86400;
    const struct
    {
        const char* name;
        long ahead; // seconds this clock runs ahead of the reference
        bool told;  // told now
        const char* by;
    } rows[] = {
        {"ten minutes ahead", 600, false, ""},
        {"an hour ahead", hour, false, ""},
        {"a second more", hour + 1, true, "60 minutes"},
        {"still ahead: told once", 5 * 3600, false, ""},
        {"five hours behind", -5 * 3600, false, ""},
        {"a year ahead, after it was found right", year, true, "365 days"},
        {"three hours ahead", 3 * 3600, false, ""},
        {"right again", 0, false, ""},
        {"two hours ahead", 2 * 3600, true, "2 hours"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Observed a while before the clock is asked.
        const WZDate local = C_Clock - WZDuration(300);
        WZReferenceClock::observe(local - WZDuration(row.ahead), local, "the test drive");
        const long excess = row.ahead > hour ? row.ahead - hour : 0;
        EXPECT_EQ(WZReferenceClock::ahead(), excess > 0);
        EXPECT_EQ(WZReferenceClock::bound(C_Clock), C_Clock - WZDuration(excess));
        const std::string news = WZReferenceClock::take_news();
        EXPECT_EQ(!news.empty(), row.told) << news;
        if (row.told) {
            EXPECT_NE(news.find(std::string(row.by) + " ahead of the clock of the test drive"), std::string::npos)
                << news;
        }
        EXPECT_EQ(WZReferenceClock::take_news(), "") << "told once";
    }
    EXPECT_EQ(WZReferenceClock::bound(WZDate(WZDate::E_Blank)).is_ok(), false) << "no date stays no date";
}

// Observed on one thread while another places changes: each place is the
// clock or the bound of one of the observations, never anything between.
TEST(WZReferenceClock, ObservationsOnAnotherThreadGiveWholeAnswers)
{
    const cloudtest::ReferenceReset reset;
    const long year = 365L * 86400;
    std::thread observer([&] {
        for (int i = 0; i < 2000; ++i)
            WZReferenceClock::observe(C_Clock - WZDuration(i % 2 == 0 ? year : 0), C_Clock, "the test drive");
    });
    const WZDate bounded = C_Clock - WZDuration(year - WZReferenceClock::C_AheadLimitSecs);
    for (int i = 0; i < 2000; ++i) {
        const WZDate placed = WZReferenceClock::bound(C_Clock);
        ASSERT_TRUE(placed == C_Clock || placed == bounded);
    }
    observer.join();
}
