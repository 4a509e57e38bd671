// The feedback dialog, offscreen, on the settable clock.
//   Schedule: the first check sets the day five days ahead; once that day
//             has begun a check moves it eight months on, then invites;
//             a stored value that is no readable day counts as none.
//   Dialog:   Email writes to the contact address with only the subject
//             "<application> Feedback", then closes; the logo follows the
//             dialog's size up to 256 pixels.
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzfeedbackqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/manualfixture.h"
#include "tests/common/urlrecorder.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <string>

namespace {

// The stored day outlives a test because it sits behind wzparam(), so the fixture empties it both
// before and after each test. Without that, one test's invitation day would decide whether the
// next test's check opens anything. The clock is a member, so each test starts again from its
// initial time, however far the last one advanced it.
class Feedback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is built, so this comes ahead of
        // everything else.
        guitest::app();
        store("");
    }
    void TearDown() override { store(""); }

    static void store(const std::string& value) { wzparam()->set_system_value(WZFeedbackQt::C_FeedbackParam, value); }
    static std::string stored() { return wzparam()->get_system_value(WZFeedbackQt::C_FeedbackParam); }

    // Runs the check; true when it opened the dialog (which is closed at
    // once). The closer goes with this call, so it never reaches a later
    // test.
    static bool check_opens(bool firstOnly)
    {
        bool opened = false;
        QTimer closer;
        closer.setSingleShot(true);
        // A zero interval fires on the first turn of an event loop. The closer therefore runs
        // while check() sits in the dialog's modal loop, and ends that loop.
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The cast gives null both when no modal widget is active and when it is of another
            // kind, so opened turns true only for a feedback dialog.
            if (auto* dialog = qobject_cast<WZFeedbackQt*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->close_pressed();
            }
        });
        closer.start();
        // This call blocks for as long as the dialog is open. EXPECT is used because the ASSERT
        // macros need a function that returns void.
        EXPECT_EQ(WZFeedbackQt::check(nullptr, firstOnly), WZErrC_ok);
        return opened;
    }

    // Sunday 13 December 2026, 10:00 UTC.
    wztest::TestClock m_clock;
};

} // namespace

// Both results are counted from the clock's day, not from the stored one. On 13 December 2026,
// five days ahead is 18-Dec-2026 and eight months on is 13-Aug-2027. The row that starts from
// 10-Mar-2024 also ends at 13-Aug-2027, not eight months after its own date.
TEST_F(Feedback, TheScheduleSetsMovesOrKeepsTheStoredDay)
{
    const struct
    {
        const char* name;
        std::string before;
        // With the flag, a readable day is left alone even when it has passed; only an empty or
        // unreadable value gets written.
        bool firstOnly;
        std::string after;
        bool opens;
    } cases[] = {
        {"the first check sets today + 5 days and opens nothing", "", false, "18-Dec-2026", false},
        {"before the stored day nothing changes", "14-Dec-2026", false, "14-Dec-2026", false},
        {"on the stored day the value moves 8 months, then the dialog opens", "13-Dec-2026", false, "13-Aug-2027",
         true},
        {"a day long past does the same", "10-Mar-2024", false, "13-Aug-2027", true},
        {"a one-digit day in any letter case is read", "5-jan-2025", false, "13-Aug-2027", true},
        {"with the flag an empty value is still set", "", true, "18-Dec-2026", false},
        {"with the flag a passed day neither shows nor changes", "10-Mar-2024", true, "10-Mar-2024", false},
        {"another language's month name counts as no value", "10-mars-2024", false, "18-Dec-2026", false},
        {"garbage counts as no value", "soon, maybe", false, "18-Dec-2026", false},
        {"garbage counts as no value with the flag too", "31-Feb-2024", true, "18-Dec-2026", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own start value, since the row before leaves its result in the store.
        store(c.before);
        EXPECT_EQ(check_opens(c.firstOnly), c.opens);
        EXPECT_EQ(stored(), c.after);
    }
}

TEST_F(Feedback, AValueThatCouldNotBeReadStillBringsTheInvitationLater)
{
    // The two escaped bytes are the UTF-8 form of "ä", which makes the month a German name that
    // the English reader rejects. The first check then stores 18-Dec-2026 as if nothing had been
    // there.
    store("10-m\xc3\xa4r-2024");
    EXPECT_FALSE(check_opens(false));
    // Six days in seconds take the clock from 13 to 19 December, one day past the stored 18th, so
    // the next check invites.
    m_clock.advance(6 * 86400);
    EXPECT_TRUE(check_opens(false));
    EXPECT_FALSE(check_opens(false)) << "closing the dialog leaves the next invitation eight months ahead";
}

TEST_F(Feedback, TheStoredDayIsWrittenInEnglishWhateverTheLocale)
{
    WZLocale* locale = wzlocale(); // made on first use: the test may run alone
    // The WZLocale object is shared beyond this test, so its setting is kept here and put back
    // below.
    const bool englishNames = locale->get_defaultlocale();
    locale->set_defaultlocale(false);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Month and day both count from zero in this constructor: 2 is March and 0 is the first. Five
    // days on gives 06-Mar-2026, a month whose German name differs from the English one.
    m_clock.set(WZDate(2026, 2, 0, 10, 0, 0, 0, WZDate::C_GMT)); // 1 March: + 5 days is in "Mär" in German
    // The outcome is held in a variable so that both locales are set back before anything is
    // compared.
    const bool opened = check_opens(false);
    QLocale::setDefault(QLocale::c());
    locale->set_defaultlocale(englishNames);
    EXPECT_FALSE(opened);
    EXPECT_EQ(stored(), "06-Mar-2026");
}

TEST_F(Feedback, EmailWritesOnlyTheSubjectToTheContactAddressAndCloses)
{
    guitest::ScopedManual product("support@wazelo.example");
    wztest::UrlRecorder mail;
    // The dialog goes on the heap because it deletes itself after closing; a local object would be
    // destroyed a second time. The QPointer turns null when that deletion happens.
    auto* dialog = new WZFeedbackQt(nullptr);
    QPointer<WZFeedbackQt> alive(dialog);
    QString closeTip, invitation, button;
    // The texts are copied out while the dialog is open, because it no longer exists when they are
    // compared.
    QTimer::singleShot(0, [&] {
        closeTip = dialog->buttonBox->find_button("Close")->toolTip();
        invitation = dialog->feedbackLabel->text();
        button = dialog->emailButton->text();
        QTest::mouseClick(dialog->emailButton, Qt::LeftButton);
    });
    EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), 0);
    // A deferred deletion waits for an event loop to deliver it, and none is running once
    // exec_dialog() has returned, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the dialog deletes itself";
    EXPECT_EQ(closeTip, "Close this dialog.\n(Esc)");
    EXPECT_EQ(invitation, "We would love your feedback...");
    EXPECT_EQ(button, "Email");
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(mail.opened.size(), 1u);
    const QUrl url(QString::fromStdString(mail.opened[0]));
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@wazelo.example");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("Subject", QUrl::FullyDecoded), "WazeloMaths Feedback");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "");
    // A missing item also reads as an empty string, so the check on the body proves little alone.
    // The count fixes that exactly one item stands beside the subject.
    EXPECT_EQ(query.queryItems().size(), 2) << mail.opened[0];
}

TEST_F(Feedback, CloseAndEscapeEndTheDialogWithoutMail)
{
    wztest::UrlRecorder mail;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        auto* dialog = new WZFeedbackQt(nullptr);
        // Capturing the loop's locals by reference holds because exec_dialog() runs the callback
        // and returns before this round ends.
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(dialog);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->buttonBox->find_button("Close")->click();
        });
        EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(mail.opened.empty());
}

TEST_F(Feedback, TheLogoGrowsWithTheDialogUpTo256Pixels)
{
    const struct
    {
        const char* name;
        QSize dialog;
        // The label's exact size depends on layout and style, so the rows give only bounds; the
        // precise relation is checked against the label itself.
        int expectMin, expectMax;
    } rows[] = {
        {"the first size keeps at least the label's 100 pixels", QSize(344, 352), 100, 256},
        {"a larger dialog gives a larger logo", QSize(600, 700), 150, 256},
        {"a huge dialog stops at 256", QSize(1400, 1400), 256, 256},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZFeedbackQt dialog(nullptr);
        dialog.show();
        dialog.resize(row.dialog);
        // The new size reaches the layout and the logo through events, so the label is measured
        // only after they have run.
        QCoreApplication::processEvents();
        const QPixmap logo = dialog.appIcon->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(logo.isNull());
        EXPECT_EQ(logo.width(), logo.height());
        // The logo is a square whose side is the label's shorter side, held between 10 and 256. A
        // label of 300 by 180 would give 180, and one of 900 by 700 would give 256.
        EXPECT_EQ(logo.width(), std::clamp(std::min(dialog.appIcon->width(), dialog.appIcon->height()), 10, 256));
        EXPECT_GE(logo.width(), row.expectMin);
        EXPECT_LE(logo.width(), row.expectMax);
        dialog.close();
    }
}
