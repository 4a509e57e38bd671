// The preferences dialog, offscreen, driven through its real widgets.
//   Tabs:       pages in the order added, image titles as icon tabs; the
//               generated tab only when values are registered.
//   OK:         registered values stored, then every page read in tab
//               order, then closed with 1; a warn-user failure goes on, a
//               warning keeps the dialog open with the later pages unread;
//               a setting the settings file cannot take never ends the
//               program.
//   Cancel:     nothing stored, no page read.
//   Generated:  fields read from the settings store; edits stored on OK.
//   Help:       F1 opens the quick tour; the manual page is recorded.
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamfile.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzformqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wznotifysettingsqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzsettingsformqt.h"
#include "LibGui/qt/wzsettingsqt.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// A page that notes when it is refreshed and read, and fails as told.
class LogPage : public WZSettingsFormQt
{
public:
    // The two failures part ways in the dialog: after E_WarnUser the later pages are still read
    // and OK closes, after E_Warning the reading stops and the dialog stays open.
    enum E_Fail { E_None, E_WarnUser, E_Warning };
    // The log is held by reference and shared by all the pages of a test, which is how the order
    // of calls across pages can be compared. It has to outlive the pages; here it is the fixture's
    // m_log.
    LogPage(QWidget* parent, std::string name, std::vector<std::string>& log, E_Fail fail = E_None)
        : WZSettingsFormQt(parent)
        , m_name(std::move(name))
        , m_log(log)
        , m_fail(fail)
    {
    }
    int update_display() override
    {
        m_log.push_back("show " + m_name);
        return WZErrC_ok;
    }
    // Const as the base asks, yet it can still add to the log: m_log is a reference, and constness
    // of the page does not reach the vector behind it.
    int read_form() const override
    {
        // Noted before the failure is raised, so a page that refuses still counts as read: the
        // warning row below expects "read first", "read failing".
        m_log.push_back("read " + m_name);
        if (m_fail == E_WarnUser)
            return wzwarnuser(WZErrC_InvalidValue, WZ_HERE, "%s", "Page refused");
        if (m_fail == E_Warning)
            return wzwarning(WZErrC_InvalidValue, WZ_HERE, "%s", "Page failed");
        return WZErrC_ok;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    E_Fail m_fail;
};

// A label without a button fails the test here, but ASSERT_NE leaves only this helper and the
// caller runs on. The return type must stay void for ASSERT_NE to compile.
void press(WZSettingsQt* dialog, const char* label)
{
    QPushButton* button = dialog->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr) << label;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Every key the tests below write. The store is reached through wzparam() and is not renewed for
// each test, so a test that uses another key must add it here or its value stays behind for the
// tests after it.
const char* const C_Keys[] = {"FormName", "FormCount", "FormFlag", "FormColour", "FormRatio"};

// Gives each test empty keys, an empty page log and a parent window, and runs a dialog from start
// to close while catching the result it ends with.
class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        clear_keys();
    }
    void TearDown() override { clear_keys(); }
    // Keys are set to the empty text and not removed, so a field over a cleared key shows what its
    // kind makes of an empty value: an int field shows 0.
    static void clear_keys()
    {
        for (const char* key : C_Keys)
            wzparam()->set_system_value(key, "");
    }
    // Runs the dialog as the application does and returns start's value;
    // `act` runs on it once it is shown.
    int run(WZSettingsQt* dialog, std::function<void(WZSettingsQt*)> act)
    {
        // The dialog may be deleted as it closes, so the plain pointer must not be used after
        // start. The QPointer turns null in that case, and the check below takes either a deleted
        // or a hidden dialog.
        QPointer<WZSettingsQt> watch(dialog);
        // Has to be set up before start, which returns only when the dialog has closed. For the
        // same reason `act` must close the dialog on every path, or the test hangs in start.
        guitest::when_shown<WZSettingsQt>([this, act](WZSettingsQt* d) {
            // Reset on each run, since one test may run several dialogs: -1 means not finished
            // yet, 0 cancelled, 1 ended by OK. The connection is made before `act`, so a close
            // inside it is not missed.
            m_result = -1;
            QObject::connect(d, &WZDialogQt::finished_closing, [this](int result) { m_result = result; });
            act(d);
        });
        const int ret = dialog->start(1);
        EXPECT_TRUE(watch.isNull() || watch->isHidden()) << "start returns once the dialog has closed";
        guitest::settle();
        return ret;
    }
    static std::string stored(const char* key) { return wzparam()->get_system_value(key); }
    // Read from disk and not through the store, so a test can tell a value that reached the file
    // from one that is only held in memory.
    static std::string config_text() { return wztest::read_file(wzparam()->get_user_config()->get_name()); }

    QWidget m_window;
    std::vector<std::string> m_log;
    int m_result = -1;
};

} // namespace

TEST_F(Preferences, PagesAreTabsInTheOrderAddedAndTheGeneratedTabOnlyWithValues)
{
    auto* dialog = new WZSettingsQt(&m_window);
    // Three titles for the two conditions of an icon tab: a leading colon and a picture that
    // exists. Only the first title meets both; each of the others lacks one and is shown as plain
    // text.
    ASSERT_EQ(dialog->add_form(new LogPage(&m_window, "maths", m_log), ":/LibGui/images/32/Warning.png"), WZErrC_ok);
    ASSERT_EQ(dialog->add_form(new LogPage(&m_window, "second", m_log), "LibGui/images/32/Warning.png"), WZErrC_ok);
    ASSERT_EQ(dialog->add_form(new LogPage(&m_window, "third", m_log), ":Clock"), WZErrC_ok);
    run(dialog, [this](WZSettingsQt* d) {
        QTabWidget* tabs = d->tabWidget;
        ASSERT_EQ(tabs->count(), 3) << "no generated tab without registered values";
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(tabs->widget(0), d->get_page(0));
        EXPECT_TRUE(tabs->tabText(0).isEmpty());
        EXPECT_FALSE(tabs->tabIcon(0).isNull()) << "an image title is an icon";
        EXPECT_EQ(tabs->tabText(1), "LibGui/images/32/Warning.png") << "without its colon it is text";
        EXPECT_EQ(tabs->tabText(2), ":Clock") << "a colon but no picture is text";
        // Three pages and two refreshes while opening make six entries. The comparison is exact,
        // so one refresh more or less fails here, as does a page read before OK.
        EXPECT_EQ(m_log, (std::vector<std::string>{"show maths", "show second", "show third", "show maths",
                                                   "show second", "show third"}))
            << "each opening refresh refreshes every page in tab order";
        press(d, "Cancel");
    });
}

TEST_F(Preferences, OneTabLeftHidesTheTabBar)
{
    auto* dialog = new WZSettingsQt(&m_window);
    dialog->add_form(new LogPage(&m_window, "only", m_log), "Only");
    // No value is registered, so the generated tab goes and the single page is the only tab left.
    run(dialog, [](WZSettingsQt* d) {
        EXPECT_EQ(d->tabWidget->count(), 1);
        EXPECT_FALSE(d->tabWidget->tabBar()->isVisible());
        press(d, "Cancel");
    });
}

TEST_F(Preferences, OkReadsEveryPageInTabOrderThenClosesWithOne)
{
    auto* dialog = new WZSettingsQt(&m_window);
    // Lives in the test body, so it is still there while the dialog and its notification page run
    // inside run().
    WZNotifyList notify;
    dialog->add_form(new LogPage(&m_window, "maths", m_log), "Maths");
    ASSERT_EQ(dialog->add_notify(notify), WZErrC_ok);
    dialog->add_form(new LogPage(&m_window, "locale", m_log), ":/LibGui/images/32/Warning.png");
    ASSERT_EQ(run(dialog,
                  [this](WZSettingsQt* d) {
                      EXPECT_NE(qobject_cast<WZNotifySettingsQt*>(d->tabWidget->widget(1)), nullptr)
                          << "the notification page is the second tab";
                      // Drops the "show" entries of the opening, so that the comparison after the
                      // run sees only what OK caused. It also proves that OK refreshes none of the
                      // logged pages.
                      m_log.clear();
                      press(d, "Ok");
                  }),
              WZErrC_ok);
    // The notification page stands between these two but is no LogPage and leaves no entry.
    EXPECT_EQ(m_log, (std::vector<std::string>{"read maths", "read locale"}));
    EXPECT_EQ(m_result, 1);
}

TEST_F(Preferences, APageFailureIsShownAndOnlyAWarningKeepsTheDialogOpen)
{
    const struct
    {
        const char* name;
        LogPage::E_Fail fail;
        // The whole log expected after OK, the failing page included.
        std::vector<std::string> read;
        bool closedByOk;
    } rows[] = {
        {"a refusal the user can mend lets OK go on",
         LogPage::E_WarnUser,
         {"read first", "read failing", "read last"},
         true},
        {"a warning stops OK before the later pages", LogPage::E_Warning, {"read first", "read failing"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, as exactly one shown error is expected per row.
        guitest::ShownErrors shown;
        m_log.clear();
        auto* dialog = new WZSettingsQt(&m_window);
        dialog->add_form(new LogPage(&m_window, "first", m_log), "First");
        dialog->add_form(new LogPage(&m_window, "failing", m_log, row.fail), "Failing");
        dialog->add_form(new LogPage(&m_window, "last", m_log), "Last");
        bool stillOpen = false;
        // Capturing the locals by reference is sound because run returns only after the dialog has
        // closed, while they are all still alive.
        run(dialog, [&](WZSettingsQt* d) {
            m_log.clear();
            press(d, "Ok");
            // Taken straight after the click and before Cancel changes it. The refusal row finds
            // m_result at 1 and gives false; the warning row finds the dialog visible with -1 and
            // gives true.
            stillOpen = d->isVisible() && m_result == -1;
            // The warning leaves the dialog open, so it has to be cancelled for start to return;
            // the result of that row is therefore 0.
            if (stillOpen)
                press(d, "Cancel");
        });
        EXPECT_EQ(std::vector<std::string>(m_log.begin(), m_log.begin() + row.read.size()), row.read);
        EXPECT_EQ(m_log.size(), row.read.size());
        EXPECT_EQ(stillOpen, !row.closedByOk);
        EXPECT_EQ(m_result, row.closedByOk ? 1 : 0);
        ASSERT_EQ(guitest::ShownErrors::locations().size(), 1u) << "the failure is shown once";
        EXPECT_NE(guitest::ShownErrors::locations()[0].find("wzsettingsqt.cpp"), std::string::npos)
            << "with the dialog's location appended";
        // The error record is shared by the program and would otherwise reach the next row.
        get_wzerror()->clear_all();
    }
}

// A setting the settings file cannot take (a full disk, the device gone as
// the new file is renamed into place) is told with its cause in words and
// keeps the dialog open, the pages after it unread; its OK never ends the
// program, and the file keeps what it held.
TEST_F(Preferences, ASettingThatCannotBeStoredIsToldAndNeverEndsTheProgram)
{
    // The new settings are written to a file beside the old one, with ".tmp" added to its name,
    // and then renamed over it. Both paths are handed on, so that a row can fail a call on either.
    const std::string config = wzparam()->get_user_config()->get_name();
    for (const syscallfaults::ReplaceFailure& row : syscallfaults::replace_failures(config, config + ".tmp")) {
        SCOPED_TRACE(row.name);
        guitest::ShownErrors shown;
        m_log.clear();
        // Read again for every row, because the file is compared with its state just before this
        // dialog and not with that at the start of the test.
        const std::string before = config_text();
        auto* dialog = new WZSettingsQt(&m_window);
        dialog->add_param("FormName", "Your_Name", WZFormItemQt::E_Text);
        dialog->add_form(new LogPage(&m_window, "page", m_log), "Page");
        bool stillOpen = false;
        int failed = 0;
        std::string after;
        run(dialog, [&](WZSettingsQt* d) {
            auto* name = qobject_cast<WZLineEditQt*>(d->form->get_item_by_tag("Your_Name")->get_widget());
            ASSERT_NE(name, nullptr);
            // The row's name makes the typed value differ from row to row, so each OK has
            // something new to store.
            QTest::keyClicks(name, QString::fromStdString(std::string("Bea ") + row.name));
            m_log.clear();
            {
                // The fault covers only the given path and ends with this block. The file is read
                // before Cancel, so `after` is what OK itself left, and Cancel then runs with the
                // system calls working again.
                const syscallfaults::Fault fault(row.call, row.error, syscallfaults::exactly(row.path));
                press(d, "Ok");
                failed = fault.failed();
                after = config_text();
            }
            stillOpen = d->isVisible() && m_result == -1;
            if (stillOpen)
                press(d, "Cancel");
        });
        // Zero would mean that the failing call was never reached, and the checks below would say
        // nothing about it.
        EXPECT_GT(failed, 0);
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string& told = guitest::ShownErrors::texts()[0];
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_NE(told.find(row.words), std::string::npos) << told;
        EXPECT_TRUE(stillOpen);
        // Registered values are stored before any page is read, so a failure there must leave the
        // log as empty as it was cleared before the click.
        EXPECT_TRUE(m_log.empty()) << "a page was read after the failure";
        EXPECT_EQ(before, after);
        get_wzerror()->clear_all();
    }
}

TEST_F(Preferences, GeneratedFieldsShowTheStoreAndOkStoresTheirEdits)
{
    // FormCount and FormRatio stay empty from SetUp, which shows how a number field starts without
    // a stored value.
    wzparam()->set_system_value("FormName", "Ann");
    wzparam()->set_system_value("FormFlag", "1");
    wzparam()->set_system_value("FormColour", "Blue");
    auto* dialog = new WZSettingsQt(&m_window);
    dialog->add_param("FormName", "Your_Name", WZFormItemQt::E_Text);
    dialog->add_param("FormCount", "Count", WZFormItemQt::E_Int);
    dialog->add_param("FormFlag", "Sound", WZFormItemQt::E_Bool);
    dialog->add_param("FormColour", "Colour", std::vector<std::string>{"Red", "Green", "Blue"});
    dialog->add_param("FormRatio", "Ratio", WZFormItemQt::E_Float);
    dialog->add_form(new LogPage(&m_window, "page", m_log), "Page");
    ASSERT_EQ(run(dialog,
                  [](WZSettingsQt* d) {
                      ASSERT_EQ(d->tabWidget->count(), 2);
                      EXPECT_EQ(d->tabWidget->widget(0), d->settingsTab) << "the generated tab comes first";
                      WZFormQt* form = d->form;
                      ASSERT_EQ(form->get_nitems(), 5);
                      auto* name = qobject_cast<WZLineEditQt*>(form->get_item_by_tag("Your_Name")->get_widget());
                      auto* count = qobject_cast<WZLineEditQt*>(form->get_item_by_tag("Count")->get_widget());
                      auto* flag = qobject_cast<QCheckBox*>(form->get_item_by_tag("Sound")->get_widget());
                      auto* colour = qobject_cast<QComboBox*>(form->get_item_by_tag("Colour")->get_widget());
                      auto* ratio = qobject_cast<WZLineEditQt*>(form->get_item_by_tag("Ratio")->get_widget());
                      ASSERT_TRUE(name && count && flag && colour && ratio);
                      // The label serves twice: as given, it is the tag that finds the item; on
                      // screen its underscore becomes a space.
                      EXPECT_EQ(static_cast<QLabel*>(form->get_item_by_tag("Your_Name")->get_label_widget())->text(),
                                "Your Name");
                      EXPECT_EQ(name->text(), "Ann");
                      EXPECT_EQ(count->text(), "0") << "an empty int shows 0";
                      EXPECT_TRUE(flag->isChecked());
                      EXPECT_EQ(colour->currentText(), "Blue");
                      // Without selecting first, the typed text would join the stored one instead
                      // of replacing "Ann". The number fields need the same, as the count already
                      // shows 0.
                      name->selectAll();
                      QTest::keyClicks(name, "Bea");
                      count->selectAll();
                      QTest::keyClicks(count, "12");
                      // Space toggles the box. It starts checked from the stored "1", so "0" is
                      // expected in the store.
                      QTest::keyClick(flag, Qt::Key_Space);
                      // Index 1 of Red, Green, Blue is Green. The store receives the text of the
                      // choice and not its index.
                      colour->setCurrentIndex(1);
                      ratio->selectAll();
                      // 0.125 is one eighth and exact in binary, so a conversion to a number and
                      // back cannot change its digits.
                      QTest::keyClicks(ratio, "0.125");
                      press(d, "Ok");
                  }),
              WZErrC_ok);
    EXPECT_EQ(stored("FormName"), "Bea");
    EXPECT_EQ(stored("FormCount"), "12");
    EXPECT_EQ(stored("FormFlag"), "0");
    EXPECT_EQ(stored("FormColour"), "Green");
    EXPECT_EQ(stored("FormRatio"), "0.125");
    const std::string config = config_text();
    EXPECT_NE(config.find("System=FormName=Bea"), std::string::npos) << "kept in the configuration file";
    EXPECT_NE(config.find("System=FormColour=Green"), std::string::npos);
    // The log still holds the "show" entries of the opening, so only its last entry is compared.
    EXPECT_EQ(m_log.back(), "read page");
}

// Entries that share a label are not independent: the text typed into the second field ends up
// under both keys, though the first field was never touched. Entries that must differ need labels
// of their own.
TEST_F(Preferences, TwoEntriesWithOneLabelBothTakeAnEdit)
{
    auto* dialog = new WZSettingsQt(&m_window);
    dialog->add_param("FormName", "Name", WZFormItemQt::E_Text);
    dialog->add_param("FormColour", "Name", WZFormItemQt::E_Text);
    run(dialog, [](WZSettingsQt* d) {
        // Fetched by position, since the shared label cannot tell the two fields apart.
        auto* second = qobject_cast<WZLineEditQt*>(d->form->get_item_no(1)->get_widget());
        QTest::keyClicks(second, "Zed");
        press(d, "Ok");
    });
    EXPECT_EQ(stored("FormName"), "Zed");
    EXPECT_EQ(stored("FormColour"), "Zed");
}

TEST_F(Preferences, EachEntryGetsOneFieldHoweverOftenTheDialogRefreshes)
{
    auto* dialog = new WZSettingsQt(&m_window);
    dialog->add_param("FormName", "Name", WZFormItemQt::E_Text);
    // This entry is registered but gets no field, so field numbers and entry numbers part from
    // here on: "Sound" is the third entry, yet item 1 of the form.
    dialog->add_param("FormCount", "Unknown kind", static_cast<WZFormItemQt::E_DataType>(42));
    run(dialog, [](WZSettingsQt* d) {
        EXPECT_EQ(d->form->get_nitems(), 1) << "a kind outside the ten gets no field";
        // Fields are made during a refresh, so a repeated one must neither double the first field
        // nor bring up one for the unknown kind.
        ASSERT_EQ(d->update_display(), WZErrC_ok);
        EXPECT_EQ(d->form->get_nitems(), 1);
        d->add_param("FormFlag", "Sound", WZFormItemQt::E_Bool);
        ASSERT_EQ(d->update_display(), WZErrC_ok);
        EXPECT_EQ(d->form->get_nitems(), 2) << "a late value adds only its own field";
        EXPECT_EQ(d->form->get_item_no(1)->get_label(), "Sound");
        press(d, "Cancel");
    });
}

TEST_F(Preferences, CancelStoresNothingAndReadsNoPage)
{
    wzparam()->set_system_value("FormName", "Ann");
    const struct
    {
        const char* name;
        // Each way out must close the dialog itself, as run waits for that.
        std::function<void(WZSettingsQt*)> leave;
    } rows[] = {
        {"the Cancel button", [](WZSettingsQt* d) { press(d, "Cancel"); }},
        {"Escape", [](WZSettingsQt* d) { QTest::keyClick(d->tabWidget, Qt::Key_Escape); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_log.clear();
        auto* dialog = new WZSettingsQt(&m_window);
        dialog->add_param("FormName", "Name", WZFormItemQt::E_Text);
        dialog->add_form(new LogPage(&m_window, "page", m_log), "Page");
        run(dialog, [&row](WZSettingsQt* d) {
            auto* name = qobject_cast<WZLineEditQt*>(d->form->get_item_no(0)->get_widget());
            // Typed without selecting the old text. Where XYZ lands in the field does not matter,
            // because the file is searched for it anywhere.
            QTest::keyClicks(name, "XYZ");
            row.leave(d);
        });
        EXPECT_EQ(m_result, 0);
        EXPECT_EQ(stored("FormName"), "Ann");
        // rfind with position 0 looks only at the start of the line, so the "show page" entries of
        // the opening pass and a "read page" entry fails.
        for (const std::string& line : m_log)
            EXPECT_NE(line.rfind("read", 0), 0u) << line;
        const std::string config = config_text();
        EXPECT_EQ(config.find("XYZ"), std::string::npos);
        EXPECT_NE(config.find("System=FormName=Ann"), std::string::npos);
    }
}

TEST_F(Preferences, HelpGivesTheQuickTourAndTheManualPage)
{
    auto* dialog = new WZSettingsQt(&m_window);
    dialog->add_form(new LogPage(&m_window, "page", m_log), "Page");
    dialog->set_help("Preferences.html");
    // Filled inside the dialog and compared after it. If F1 opens no tour it stays empty, and the
    // last check fails instead of a null pointer being followed.
    std::string tourText;
    run(dialog, [&tourText](WZSettingsQt* d) {
        EXPECT_EQ(d->get_manual(), "Preferences.html");
        QTest::keyClick(d->tabWidget, Qt::Key_F1);
        auto* tour = d->findChild<WZPageIntroQt*>();
        if (tour != nullptr) {
            tourText = tour->form().tourLabel->text().toStdString();
            // isHidden asks about the button's own state, so the answer does not depend on whether
            // the windows around it are on screen yet.
            EXPECT_FALSE(tour->form().manualButton->isHidden()) << "the tour offers the manual";
        }
        press(d, "Cancel");
    });
    EXPECT_EQ(tourText, "This dialog lets you edit the settings for the application.");
}

TEST_F(Preferences, ANullPageAddsNoTab)
{
    auto* dialog = new WZSettingsQt(&m_window);
    // Without a handler to take it, the refusal leaves add_form as an exception. With the handler
    // below the same call returns an error value instead, so both ways out have to leave the
    // dialog without a new page.
    EXPECT_THROW(dialog->add_form(nullptr, "Nothing"), WZErrDetails);
    get_wzerror()->clear_all();
    // Also when a handler shows and forgets the refusal as it is raised.
    wztest::RecordTaker taker(wztest::RecordTaker::E_OnRaise);
    get_wzerror()->add_handler(&taker);
    const int refused = dialog->add_form(nullptr, "Nothing");
    // The handler is a local object and must be taken off the error list before it goes out of
    // scope.
    get_wzerror()->remove_handler(&taker);
    EXPECT_EQ(taker.taken(), 1);
    EXPECT_TRUE(iswzerr(refused)) << refused;
    EXPECT_EQ(WZErrDetails::compute_code(refused), WZErrC_Assert);
    EXPECT_EQ(dialog->get_npages(), 0);
    EXPECT_EQ(dialog->tabWidget->count(), 1) << "only the generated tab, removed when shown";
    // This dialog was never started, so no closing could dispose of it and the test deletes it
    // itself.
    delete dialog;
}
