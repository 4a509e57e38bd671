// The guide panel, offscreen: showing a manual page in a window's form,
// counting the showings of a closable guide in the system values, and
// closing it for good; a count the settings file cannot take told, the
// guide going on.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamfile.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzguideformqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/manualfixture.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>

namespace {

class GuideForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manual.write_page("maths_welcome.html", guitest::page("Welcome", "<p>Press Set exercises.</p>"));
        m_manual.write_page("counted.html", guitest::page("Counted", "<p>A closable guide.</p>"));
    }

    // A new panel in a shown window, as a window's form holds it.
    WZGuideFormQt* new_guide()
    {
        m_windows.push_back(std::make_unique<QWidget>());
        auto* guide = new WZGuideFormQt(m_windows.back().get());
        guide->setObjectName("guideForm");
        m_windows.back()->show();
        return guide;
    }
    // Each test counts its own page, so stored values never meet.
    std::string fresh_page(const char* stem)
    {
        static int n = 0;
        const std::string page = std::string(stem) + std::to_string(++n) + ".html";
        m_manual.write_page(page, guitest::page("Counted", "<p>A closable guide.</p>"));
        return page;
    }
    static std::string stored(const std::string& page)
    {
        return wzparam()->get_system_value(WZGuideFormQt::param_name(page));
    }
    static void store(const std::string& page, const std::string& value)
    {
        ASSERT_EQ(wzparam()->set_system_value(WZGuideFormQt::param_name(page), value), WZErrC_ok);
    }
    static bool shows(const WZGuideFormQt& guide) { return !guide.isHidden(); }
    static bool offers_ok(const WZGuideFormQt& guide)
    {
        return !guide.button_box()->isHidden() && guide.button_box()->find_button("Ok, Got It") != nullptr;
    }

    guitest::ScopedManual m_manual;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

} // namespace

TEST_F(GuideForm, AGuideThatIsNotClosableAlwaysShowsWithoutButtonsAndStoresNothing)
{
    const std::string page = "maths_welcome.html";
    for (const char* value : {"", "Close", "3"}) {
        SCOPED_TRACE(std::string("stored \"") + value + "\"");
        store(page, value);
        WZGuideFormQt* guide = new_guide();
        EXPECT_EQ(guide->initialise(page, false), WZErrC_ok);
        EXPECT_TRUE(shows(*guide));
        EXPECT_TRUE(guide->button_box()->isHidden());
        EXPECT_EQ(stored(page), value) << "never counted";
        EXPECT_EQ(QUrl(guide->guide_text()->source()).toLocalFile().toStdString(),
                  m_manual.doc_dir() + "maths_welcome.html");
        EXPECT_TRUE(guide->guide_text()->toPlainText().contains("Press Set exercises."));
        EXPECT_EQ(guide->guide_text()->focusPolicy(), Qt::NoFocus);
    }
    store(page, "");
}

TEST_F(GuideForm, AClosableGuideCountsFourShowingsThenClosesForGood)
{
    const std::string page = fresh_page("counted");
    for (const char* expected : {"1", "2", "3", "4", "Close"}) {
        SCOPED_TRACE(expected);
        WZGuideFormQt* guide = new_guide();
        guide->initialise(page, true);
        EXPECT_TRUE(shows(*guide)) << "the counted showing itself still shows";
        EXPECT_TRUE(offers_ok(*guide));
        EXPECT_EQ(stored(page), expected);
    }
    WZGuideFormQt* guide = new_guide();
    guide->initialise(page, true);
    EXPECT_FALSE(shows(*guide));
    EXPECT_EQ(stored(page), "Close");
}

TEST_F(GuideForm, OddStoredValuesCountOrStayAsTheyAre)
{
    const struct
    {
        const char* name;
        const char* before;
        const char* after;
        bool shown;
    } cases[] = {
        {"a count above 3 closes at the next showing", "7", "Close", true},
        {"a count of 0 goes on to 1", "0", "1", true},
        {"text that is not a count is left alone and never closes", "maybe", "maybe", true},
        {"closed for good stays hidden", "Close", "Close", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = fresh_page("odd");
        store(page, c.before);
        WZGuideFormQt* guide = new_guide();
        guide->initialise(page, true);
        EXPECT_EQ(stored(page), c.after);
        EXPECT_EQ(shows(*guide), c.shown);
    }
}

TEST_F(GuideForm, OkGotItClosesTheGuideForGood)
{
    const std::string page = fresh_page("closing");
    WZGuideFormQt* guide = new_guide();
    QSignalSpy closed(guide, &WZGuideFormQt::guide_closed);
    guide->initialise(page, true);
    WZButtonQt* ok = guide->button_box()->find_button("Ok, Got It");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->toolTip().toStdString(), "Close this guide.");
    ok->click();
    EXPECT_FALSE(shows(*guide));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(stored(page), "Close");
    EXPECT_TRUE(guide->is_shown(page));

    // The same panel and a new one both keep it hidden; the button is
    // prepared all the same, once.
    for (WZGuideFormQt* again : {guide, new_guide()}) {
        again->initialise(page, true);
        EXPECT_FALSE(shows(*again));
        EXPECT_NE(again->button_box()->find_button("Ok, Got It"), nullptr);
        EXPECT_EQ(again->button_box()->findChildren<WZButtonQt*>().size(), 1);
    }
}

TEST_F(GuideForm, AnExtraButtonClosesTheGuideAndCallsItsReceiver)
{
    const std::string page = fresh_page("extra");
    WZGuideFormQt* guide = new_guide();
    guide->initialise(page, false);
    QWidget receiver;
    int shown = 0;
    QObject::connect(guide, &WZGuideFormQt::guide_closed, [&] { ++shown; });
    guide->add_button("Later", "1close()", &receiver);
    receiver.show();
    EXPECT_FALSE(guide->button_box()->isHidden());
    WZButtonQt* later = guide->button_box()->find_button("Later");
    ASSERT_NE(later, nullptr);
    later->click();
    EXPECT_FALSE(shows(*guide));
    EXPECT_FALSE(receiver.isVisible()) << "its own slot ran too";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stored(page), "Close");
    std::ostringstream out;
    out << *guide;
    EXPECT_NE(out.str().find("extra"), std::string::npos);
}

// A showing that cannot be counted, or an Ok, Got It that cannot be kept,
// for the settings file cannot take it (a full disk) is told with its cause
// in words, and its OK never ends the program: the guide shows, or closes,
// as it would, and the file keeps what it held.
TEST_F(GuideForm, AShowingThatCannotBeCountedIsToldAndTheGuideGoesOn)
{
    const std::string config = wzparam()->get_user_config()->get_name();
    const struct
    {
        const char* name;
        bool closing; // Ok, Got It; else the showing is counted
    } rows[] = {{"a showing counted", false}, {"Ok, Got It", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string page = fresh_page("full");
        WZGuideFormQt* guide = new_guide();
        if (row.closing)
            guide->initialise(page, true);
        const std::string before = wztest::read_file(config);
        guitest::ShownErrors shown;
        {
            const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC,
                                            syscallfaults::ends_with(config + ".tmp"));
            if (row.closing)
                guide->button_box()->find_button("Ok, Got It")->click();
            else
                guide->initialise(page, true);
            EXPECT_GT(full.failed(), 0);
        }
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string& told = guitest::ShownErrors::texts()[0];
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_NE(told.find("no space left for " + config), std::string::npos) << told;
        EXPECT_EQ(!row.closing, shows(*guide));
        EXPECT_EQ(before, wztest::read_file(config));
        get_wzerror()->clear_all();
    }
}

// A page that is not there: no empty panel over the window, one line on the
// error output however often the window asks.
TEST_F(GuideForm, AMissingPageHidesTheGuideAndIsReportedOnce)
{
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings.push_back(text.toStdString());
        });
    for (bool closable : {false, true, false}) {
        WZGuideFormQt* guide = new_guide();
        EXPECT_EQ(guide->initialise("not_shipped.html", closable), WZErrC_ok);
        EXPECT_FALSE(shows(*guide));
    }
    qInstallMessageHandler(old);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(m_manual.doc_dir() + "not_shipped.html"), std::string::npos) << warnings[0];

    // The page arriving later shows as usual.
    m_manual.write_page("not_shipped.html", guitest::page("Late", "<p>Here now.</p>"));
    WZGuideFormQt* guide = new_guide();
    EXPECT_EQ(guide->initialise("not_shipped.html", false), WZErrC_ok);
    EXPECT_TRUE(shows(*guide));
}
