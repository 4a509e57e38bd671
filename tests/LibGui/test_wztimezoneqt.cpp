// The time-zone dialog, offscreen.
//   Choice:   keep, local or another offset; the zone time follows.
//   Ending:   OK returns the chosen zone, Cancel, Escape and the close
//             button the original one; an offset that is no signed hour
//             within 12:00 cannot be confirmed.
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wztimezoneqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/calendarfixture.h"
#include "tests/LibGui/modaldialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <string>

namespace {

class TimezoneTest : public CalendarFixture
{
protected:
    // Runs the dialog modally with the actions and returns its result.
    int run(int original, int secondary, std::function<void(WZTimezoneQt*)> act)
    {
        // The actions have to be registered before exec_dialog(), which does not return until the
        // dialog has ended.
        guitest::when_shown<WZTimezoneQt>(act);
        auto* dialog = new WZTimezoneQt(original, secondary, at(2024, 3, 15, 10, 30), nullptr);
        const int result = WZWidgetMgrQt::exec_dialog(*dialog);
        guitest::settle();
        return result;
    }
};

// Finds a widget by its object name. An unknown name or a wrong type gives null, which the callers
// use unchecked, so these names must match those set in the dialog.
template <class W>
W* child(WZTimezoneQt* dialog, const char* name)
{
    return dialog->findChild<W*>(name);
}

// Zone codes in these tests are twice the offset in seconds: one hour is 2 * 3600 = 7200, and
// -3:30 is -2 * 12600 = -25200.
const int C_GmtPlus1 = 7200;
const int C_GmtPlus2 = 14400;

} // namespace

TEST_F(TimezoneTest, KeepShowsTheSecondaryZoneAndOkReturnsTheKeepCode)
{
    // The field texts are copied out while the dialog is open, because its widgets are not to be
    // relied on once run() has returned.
    std::string current;
    std::string zoneTime;
    const int result = run(WZDate::C_OriginalTime, C_GmtPlus1, [&](WZTimezoneQt* d) {
        current = child<QLineEdit>(d, "currentZoneField")->text().toStdString();
        zoneTime = child<QLineEdit>(d, "zonetimeField")->text().toStdString();
        QTest::mouseClick(child<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(result, WZDate::C_OriginalTime);
    // rfind() with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the text is left open.
    EXPECT_EQ(current.rfind("Keep (", 0), 0u) << current;
    WZDate shown = at(2024, 3, 15, 10, 30);
    // The same moment is moved to the secondary zone, which is what the dialog has to display
    // while the zone is kept.
    shown.set_timezone(C_GmtPlus1);
    EXPECT_EQ(zoneTime, shown.to_string(""));
}

// In the typed rows no radio button is pressed: typing an offset has to select the other zone by
// itself. The last row does the reverse, choosing the other zone with nothing typed, and gets GMT.
TEST_F(TimezoneTest, TheChoiceDecidesTheZoneOkReturns)
{
    const struct
    {
        const char* name;
        std::function<void(WZTimezoneQt*)> choose;
        int expect;
    } cases[] = {
        {"local zone, not its fixed code",
         [](WZTimezoneQt* d) { child<QRadioButton>(d, "localZoneCheck")->setChecked(true); }, WZDate::C_LocalTime},
        {"typed 2", [](WZTimezoneQt* d) { QTest::keyClicks(child<QLineEdit>(d, "offsetField"), "2"); }, C_GmtPlus2},
        {"typed +2", [](WZTimezoneQt* d) { QTest::keyClicks(child<QLineEdit>(d, "offsetField"), "+2"); }, C_GmtPlus2},
        {"typed 2 with daylight saving",
         [](WZTimezoneQt* d) {
             QTest::keyClicks(child<QLineEdit>(d, "offsetField"), "2");
             child<QCheckBox>(d, "dstCheck")->setChecked(true);
         },
         WZDateUtils::set_dst_flag(C_GmtPlus2, true)},
        {"typed -3:30", [](WZTimezoneQt* d) { QTest::keyClicks(child<QLineEdit>(d, "offsetField"), "-3:30"); },
         -2 * (3 * 3600 + 1800)},
        {"empty offset is GMT", [](WZTimezoneQt* d) { child<QRadioButton>(d, "otherZoneCheck")->setChecked(true); },
         WZDate::C_GMT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog starts from GMT+1, which none of the typed rows expects, so returning the
        // original by mistake would be noticed.
        const int result = run(C_GmtPlus1, C_GmtPlus1, [&](WZTimezoneQt* d) {
            c.choose(d);
            QTest::mouseClick(child<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(result, c.expect);
    }
}

TEST_F(TimezoneTest, CancelEscapeAndCloseReturnTheOriginalZone)
{
    const struct
    {
        const char* name;
        std::function<void(WZTimezoneQt*)> end;
    } cases[] = {
        {"Cancel", [](WZTimezoneQt* d) { QTest::mouseClick(child<QPushButton>(d, "cancelButton"), Qt::LeftButton); }},
        {"Escape", [](WZTimezoneQt* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"close button", [](WZTimezoneQt* d) { d->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = run(C_GmtPlus1, C_GmtPlus1, [&](WZTimezoneQt* d) {
            // A valid offset is typed first so that there is a choice to discard. Had it been
            // taken, the result would be 5 * 7200 = 36000 and not 7200.
            QTest::keyClicks(child<QLineEdit>(d, "offsetField"), "5");
            c.end(d);
        });
        EXPECT_EQ(result, C_GmtPlus1);
    }
}

TEST_F(TimezoneTest, AnOffsetThatIsNoSignedHourCannotBeConfirmed)
{
    // "14" and "12:30" lie beyond twelve hours, "3:75" has too many minutes, and "x" and "5.5" are
    // not written as hours with optional minutes after a colon.
    for (const char* text : {"x", "14", "5.5", "12:30", "3:75"}) {
        SCOPED_TRACE(text);
        // Starts as true so that the check after run() fails if the actions were never carried
        // out.
        bool okEnabled = true;
        const int result = run(C_GmtPlus1, C_GmtPlus1, [&](WZTimezoneQt* d) {
            QTest::keyClicks(child<QLineEdit>(d, "offsetField"), text);
            okEnabled = child<QPushButton>(d, "okButton")->isEnabled();
            // Tries both ways to confirm, the keyboard shortcut and the button, since disabling
            // the button alone need not stop the shortcut.
            QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
            QTest::mouseClick(child<QPushButton>(d, "okButton"), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible()) << "still open";
            // The dialog is still open in its modal loop, so it has to be ended here or run()
            // would not return.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_FALSE(okEnabled);
        EXPECT_EQ(result, C_GmtPlus1);
    }
    // Starts at a value that neither call should give. The parser returns plain seconds, not the
    // doubled zone code: -12:00 is -12 * 3600 = -43200, and exactly twelve hours is still
    // accepted.
    int seconds = 1;
    EXPECT_TRUE(WZTimezoneQt::parse_offset("-12:00", seconds));
    EXPECT_EQ(seconds, -43200);
    EXPECT_TRUE(WZTimezoneQt::parse_offset("", seconds));
    EXPECT_EQ(seconds, 0);
}
