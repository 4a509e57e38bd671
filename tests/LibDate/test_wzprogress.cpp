/*
 * Checks how a progress value combines a duration with a percent done, first alone, then summed
 * from components, then written to a stream and read back. Completed and remaining time follow
 * from the two set values, so the tests set duration and percent and compare what is derived. The
 * stored form must come back equal and must not depend on the locale in force.
 */
#include "LibDate/date/wzprogress.h"

#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZProgressTest, CompletionAndDuration)
{
    WZProgress p;
    p.set_duration(WZDuration(3 * 3600));
    p.set_completion(50.0);
    EXPECT_EQ(p.get_completed(), WZDuration(5400));
    EXPECT_EQ(p.get_remaining(), WZDuration(5400));
    EXPECT_DOUBLE_EQ(p.get_completion(), 50.0);

    WZProgress zero;
    zero.set_completion(30.0);
    EXPECT_DOUBLE_EQ(zero.get_completion(), 30.0);
    // With no duration there is no time to share out, yet the percent is kept: 30% of the later
    // 1000 s gives 300 s.
    EXPECT_EQ(zero.get_completed(), WZDuration(0));
    // A later duration takes the percent over.
    zero.set_duration(WZDuration(1000));
    EXPECT_EQ(zero.get_completed(), WZDuration(300));
}

TEST(WZProgressTest, ComponentsAreSummed)
{
    WZProgress a;
    a.set_completion(20.0);
    WZProgress b;
    b.set_completion(60.0);
    WZProgress sum;
    sum.add_component(a);
    sum.add_component(b);
    EXPECT_EQ(sum.get_addcount(), 2);
    // Neither component has a duration, so the percents are averaged: (20 + 60) / 2 = 40.
    EXPECT_DOUBLE_EQ(sum.get_completion(), 40.0);
    // A summed component counts with its own weight.
    WZProgress c;
    c.set_completion(100.0);
    sum.add_component(c);
    WZProgress outer;
    outer.add_component(sum);
    // The nested sum brings its count of 3, not 1, so the mean stays (20 + 60 + 100) / 3 = 60.
    EXPECT_EQ(outer.get_addcount(), 3);
    EXPECT_DOUBLE_EQ(outer.get_completion(), 60.0);

    WZProgress hour;
    hour.set_duration(WZDuration(3600));
    hour.set_completion(50.0);
    WZProgress three;
    three.set_duration(WZDuration(3 * 3600));
    three.set_completion(100.0);
    WZProgress total;
    total.add_component(hour);
    total.add_component(three);
    EXPECT_EQ(total.get_duration(), WZDuration(4 * 3600));
    EXPECT_EQ(total.get_completed(), WZDuration(3 * 3600 + 1800));
    // Durations act as weights: 1800 s + 10800 s done of 14400 s is 87.5%, where a plain mean
    // would give 75%.
    EXPECT_DOUBLE_EQ(total.get_completion(), 87.5);
}

TEST(WZProgressTest, StoredFormRoundTrips)
{
    WZProgress p;
    p.set_duration(WZDuration(3600));
    p.set_completion(50.0);
    std::ostringstream out;
    out << p;
    EXPECT_EQ(out.str(), "0000000000003600@50.000000000000@");
    std::istringstream in(out.str() + "next");
    WZProgress back;
    // Gives the target a component beforehand, so the zero count below proves that reading
    // replaces the old state.
    back.add_component(p);
    in >> back;
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.get_completed(), WZDuration(1800));
    EXPECT_EQ(back.get_addcount(), 0);
    std::string rest;
    in >> rest;
    // Reading stops right after the closing "@", leaving what follows in the stream.
    EXPECT_EQ(rest, "next");
}

TEST(WZProgressTest, StoredFormIsTheSameUnderADecimalCommaLocale)
{
    WZProgress p;
    p.set_duration(WZDuration(3600));
    p.set_completion(12.5);
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    std::ostringstream out;
    out << p;
    EXPECT_EQ(out.str(), "0000000000003600@12.500000000000@");
    // The comma locale is still in force here, so reading is tested under it as well as writing.
    std::istringstream in(out.str());
    WZProgress back;
    in >> back;
    EXPECT_DOUBLE_EQ(back.get_completion(), 12.5);
}
