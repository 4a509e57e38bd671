// Colours and the conversions at the boundary to Qt.
//   Colours:  percentages to QColor and back, the readable foreground.
//   Dates:    a time made for Qt reads back as the same moment.
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibMarkup/table/wzcolour.h"
#include "LibGui/qt/wzqtutils.h"

#include <gtest/gtest.h>

TEST(WZColourQt, ConvertsPercentagesToComponents)
{
    // 50 percent of 255 is 127.5, truncated to 127, which is the 7F in the text form below.
    const QColor pink = WZQtUtils::to_qcolor(WZColour(100, 50, 50, 100));
    EXPECT_EQ(pink, QColor(255, 127, 127, 255));
    EXPECT_EQ(WZColour(100, 50, 50, 100).to_string(), "#FF7F7F");
    EXPECT_EQ(WZColour().to_string(), "#000000");
    // A component outside 0 to 100 gives an invalid QColor rather than a clamped one. 1e12 does
    // not fit an int, so the range has to be checked before the conversion.
    EXPECT_FALSE(WZQtUtils::to_qcolor(WZColour(100.5, 0, 0, 100)).isValid());
    EXPECT_FALSE(WZQtUtils::to_qcolor(WZColour(-1, 0, 0, 100)).isValid());
    EXPECT_FALSE(WZQtUtils::to_qcolor(WZColour(1e12, 0, 0, 100)).isValid());
    // The way back truncates too: 127 * 100 / 255 is 49.8, read as 49. A round trip can therefore
    // lose one percent.
    EXPECT_EQ(WZQtUtils::to_wzcolour(pink), WZColour(100, 49, 49, 100));
}

TEST(WZColourQt, ForegroundIsReadable)
{
    // Two limits decide, each tested on both sides: green above 75 is light by itself, though its
    // sum is only 76, and otherwise a component sum of 150 or more is light, as in 60 + 50 + 40.
    const struct
    {
        const char* name;
        WZColour background;
        bool white;
    } cases[] = {
        {"green 75 is dark", WZColour(0, 75, 0), true},
        {"green 76 is light", WZColour(0, 76, 0), false},
        {"sum 149 is dark", WZColour(60, 50, 39), true},
        {"sum 150 is light", WZColour(60, 50, 40), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZColour::get_foreground(c.background),
                  c.white ? WZColour(100, 100, 100, 100) : WZColour(0, 0, 0, 100));
    }
    // 51 of 255 is 20 percent, a sum of 60, hence white; full green is past the green limit, hence
    // black.
    EXPECT_EQ(WZQtUtils::get_foreground(QColor(51, 51, 51)), QColor(255, 255, 255));
    EXPECT_EQ(WZQtUtils::get_foreground(QColor(0, 255, 0)), QColor(0, 0, 0));
}

TEST(WZQtUtilsDates, ATimeMadeForQtReadsBackAsTheSameMoment)
{
    const int zones[] = {WZDate::C_GMT, WZDateUtils::seconds_to_zone(3600, false, false),
                         WZDateUtils::seconds_to_zone(-5 * 3600, false, false)};
    for (int zone : zones) {
        SCOPED_TRACE(zone);
        // Month and day count from 0, so 11 and 30 mean 31 December. In the zone five hours behind
        // GMT this is already 04:30:15 on 1 January in GMT, so a lost zone would show.
        const WZDate date(2024, 11, 30, 23, 30, 15, 0, zone);
        const QDateTime qt = WZQtUtils::to_qdatetime(date);
        const WZDate back = WZQtUtils::from_qdatetime(qt);
        EXPECT_EQ(back, date) << back << " against " << date;
    }
    const WZDate lateEvening(2024, 11, 30, 23, 30, 0, 0, WZDateUtils::seconds_to_zone(-5 * 3600, false, false));
    // The date is the one in the time's own zone, not the GMT day, which is 1 January.
    EXPECT_EQ(WZQtUtils::to_qdate(lateEvening), QDate(2024, 12, 31));
}
