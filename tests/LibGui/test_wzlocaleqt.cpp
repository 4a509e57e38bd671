// The locale page of the preferences, offscreen, the locale pinned.
//   Form:     labels, the eleven date formats and the choice lists, loaded
//             from the running locale; the text fields take 100 characters.
//   Store:    OK stores every field under its key; the next start (a fresh
//             store on the .cfg, a fresh locale) reads them back.
//   Refusals: texts that would print or read numbers wrongly, or that the
//             store would give back changed, leave locale and keys alone.
//   Default:  Use Default fills the page from the system; nothing changes
//             until OK.
//   Dates:    stored dates keep their day across a date-format change.
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzlocaleqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/freshstore.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The keys written by OK. The fixture empties them around each test, and the tests walk the same
// list to show that nothing was stored, so a new field on the page needs its key here too.
const char* const C_Keys[] = {"DateFirstDay",   "DateDayFormat",  "DateIs24Hours", "DateDefaultLocale", "DateTimezone",
                              "LocaleCurrency", "LocaleGroupSep", "LocaleDecimal", "LatLonFormat",      "AltUnits"};

// Works on the program's own store and running locale, not on copies, so each test has to start
// from known values and leave them behind again.
class LocalePage : public ::testing::Test
{
protected:
    LocalePage()
        : m_page(&m_owner)
    {
        guitest::app();
        // Emptied before the locale is pinned. The tests expect every key to read "" until OK, so
        // pinning must not store any of them.
        clear_keys();
        wztest::pin_date_settings();
        m_page.show();
    }
    ~LocalePage() override
    {
        // The store and the running locale outlive the fixture. Without this a changed separator
        // or a pending error would reach the next test.
        clear_keys();
        wztest::pin_date_settings();
        get_wzerror()->clear_all();
    }

    static void clear_keys()
    {
        // An empty value stands for "not stored": the checks compare against "" and don't ask
        // whether the key exists.
        for (const char* key : C_Keys)
            wzparam()->set_system_value(key, "");
    }
    // Replaces a field's text by typing, as the user does.
    static void type(QLineEdit* field, const std::string& text)
    {
        // Selecting first lets one Delete empty the field whatever its length. With an empty text
        // keyClicks() then sends nothing and the field stays empty.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    // Keeps the order of the box, so comparing the result checks the order of the entries as well
    // as their wording.
    static std::vector<std::string> texts(const WZComboBoxQt* box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i).toStdString());
        return out;
    }
    static std::string text(const QLineEdit* field) { return field->text().toStdString(); }
    const WZLocaleQt::Form& f() const { return m_page.form(); }

    // Declared before the page that is built on its address. Members are destroyed in reverse
    // order, so the page goes first.
    QWidget m_owner;
    WZLocaleQt m_page;
};

} // namespace

TEST_F(LocalePage, ShowsTheRunningLocaleWithItsChoices)
{
    // Fills the form from the running locale. The tests call it before they read or edit a field.
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    const std::pair<const QLabel*, const char*> labels[] = {
        {f().weekStartLabel, "First Day of the Week"},
        {f().dateLabel, "Date Format"},
        {f().timezoneLabel, "Timezone"},
        {f().currencyLabel, "Currency"},
        {f().numberLabel, "Number Grouping"},
        {f().decimalLabel, "Decimal Point"},
        {f().latLonLabel, "Lat/Lon Format"},
        {f().altLabel, "Altitude Units"},
    };
    for (const auto& label : labels)
        EXPECT_EQ(label.first->text().toStdString(), label.second);
    EXPECT_EQ(f().localCheckbox->text().toStdString(), "Local Day and Month names");
    EXPECT_EQ(f().hour24Checkbox->text().toStdString(), "24 Hour Clock");
    EXPECT_EQ(f().defaultButton->text().toStdString(), "Use Default");

    EXPECT_EQ(texts(f().weekStartCombo),
              (std::vector<std::string>{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    EXPECT_EQ(texts(f().dateCombo),
              (std::vector<std::string>{"dd/mm/yy", "dd/mmm/yyyy", "dd-mm-yy", "dd-mmm-yyyy", "mm/dd/yy", "mm-dd-yy",
                                        "mmm dd, yyyy", "yyyy-mm-dd", "yyyy-mmm-dd", "yyyy/mm/dd", "yyyy/mmm/dd"}));
    EXPECT_EQ(f().timezoneCombo->itemText(0).toStdString(), "Local Time");
    EXPECT_EQ(f().latLonCombo->count(), 6);
    EXPECT_EQ(texts(f().altCombo), (std::vector<std::string>{"m", "cm", "mm", "km", "ft", "in", "mi"}));

    // The pinned locale: Sunday, dd/mm/yy, 24 hours, English names, local
    // time, "$", "," and ".", the fifth lat/lon format and metres.
    EXPECT_EQ(f().weekStartCombo->currentIndex(), 0);
    // The position in this list is also the locale's format number: 0 is "dd/mm/yy" and 4 is
    // "mm/dd/yy".
    EXPECT_EQ(f().dateCombo->currentIndex(), 0);
    EXPECT_TRUE(f().hour24Checkbox->isChecked());
    EXPECT_FALSE(f().localCheckbox->isChecked());
    // The time zone, lat/lon and altitude boxes are compared by the id of the entry, not by its
    // position. An altitude id can be 310 although the list has only seven entries.
    EXPECT_EQ(f().timezoneCombo->get_current_id().m_id, WZDate::C_LocalTime);
    EXPECT_EQ(text(f().currencyField), "$");
    EXPECT_EQ(text(f().numberField), ",");
    EXPECT_EQ(text(f().decimalField), ".");
    EXPECT_EQ(f().latLonCombo->get_current_id().m_id, wzlocale()->get_latlonformat());
    EXPECT_EQ(f().altCombo->get_current_id().m_id, wzlocale()->get_altunits());

    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    EXPECT_EQ(f().weekStartCombo->count(), 7) << "a second refresh refills, not appends";
    EXPECT_EQ(f().dateCombo->count(), 11);

    // Of the 150 characters typed the last 50 are dropped without an error.
    type(f().currencyField, std::string(150, 'x'));
    EXPECT_EQ(f().currencyField->text().size(), 100) << "no more than 100 characters can be typed";
}

TEST_F(LocalePage, OkStoresEveryFieldAndTheNextStartReadsThem)
{
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    f().weekStartCombo->setCurrentIndex(1);
    // findText() gives -1 for a missing entry, which would clear the choice. The format number 4
    // checked after OK shows that the entry was found.
    f().dateCombo->setCurrentIndex(f().dateCombo->findText("mm/dd/yy"));
    QTest::mouseClick(f().hour24Checkbox, Qt::LeftButton);
    // This box and its key run opposite ways: ticking the local names turns the default locale
    // off, so "0" is stored under DateDefaultLocale.
    QTest::mouseClick(f().localCheckbox, Qt::LeftButton);
    f().timezoneCombo->set_current_id(WZId(-7201, -1, -1));
    type(f().currencyField, "EUR");
    // A single blank is allowed as group separator but is stored as the word "#SPACE", because the
    // store trims blanks at the ends of a value. Reading the key turns the word back into " ".
    type(f().numberField, " ");
    type(f().decimalField, ",");
    f().latLonCombo->set_current_id(WZId(2, -1, -1));
    f().altCombo->set_current_id(WZId(310, -1, -1));
    for (const char* key : C_Keys)
        EXPECT_EQ(wztest::stored_value(key), "") << key << ": nothing is stored before OK";

    // Called directly in place of pressing OK: it checks the form, sets the running locale and
    // stores the keys.
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    // Built after read_form(), since it has to see the file as OK left it.
    const wztest::FreshStore next;
    const std::pair<const char*, const char*> stored[] = {
        {"DateFirstDay", "1"},        {"DateDayFormat", "%m/%d/%y"}, {"DateIs24Hours", "0"},
        {"DateDefaultLocale", "0"},   {"DateTimezone", "-7201"},     {"LocaleCurrency", "EUR"},
        {"LocaleGroupSep", "#SPACE"}, {"LocaleDecimal", ","},        {"LatLonFormat", "2"},
        {"AltUnits", "310"},
    };
    for (const auto& s : stored)
        EXPECT_EQ(next.value(s.first), s.second) << s.first;

    // The running locale took them at once, and a locale built afresh
    // reads them back.
    EXPECT_EQ(wzlocale()->get_format_number(), 4);
    WZLocale restarted;
    // A bare WZLocale starts from the system's settings. Only read_config() brings in the stored
    // ones, so the checks below depend on this call.
    ASSERT_EQ(restarted.read_config(), WZErrC_ok);
    EXPECT_EQ(restarted.get_firstday(), 1);
    EXPECT_EQ(restarted.get_format_number(), 4);
    EXPECT_FALSE(restarted.is_24hour_clock());
    EXPECT_FALSE(restarted.get_defaultlocale());
    EXPECT_EQ(restarted.get_timezone(), -7201);
    EXPECT_EQ(restarted.get_currency(), "EUR");
    EXPECT_EQ(restarted.get_groupsep(), " ");
    EXPECT_EQ(restarted.get_decimal(), ",");
    // Both separators at work: the blank splits off the thousands and the comma stands for the
    // point, so 1234.5 becomes "1 234,5".
    EXPECT_EQ(restarted.to_string(1234.5, "%.1f"), "1 234,5");
    EXPECT_EQ(restarted.get_latlonformat(), 2);
    EXPECT_EQ(restarted.get_altunits(), 310);
}

TEST_F(LocalePage, TextsThatNumbersOrTheStoreWouldSpoilAreRefused)
{
    // Each row departs from the pinned "$", "," and "." in one field only, so the refusal can be
    // put down to that field. Where the two separators are equal, the message names the group
    // separator.
    const struct
    {
        const char* name;
        const char* currency;
        const char* groupSep;
        const char* decimal;
        const char* field; // named in the message
    } cases[] = {
        {"an empty decimal point would print 3.5 as 35", "$", ",", "", "Decimal Point"},
        {"an empty group separator reads as the system's at the next start", "$", "", ".", "Number Grouping"},
        {"equal separators read 1.5 as 15", "$", ".", ".", "Number Grouping"},
        {"a currency ending with a blank comes back trimmed", "$ ", ",", ".", "Currency"},
        {"a decimal point after a blank comes back trimmed", "$", ",", " .", "Decimal Point"},
        {"a group separator holding a tab comes back as a blank", "$", "\t", ".", "Number Grouping"},
        {"two blanks as group separator come back empty", "$", "  ", ".", "Number Grouping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_page.update_display(), WZErrC_ok);
        // Two good edits go along with the bad text: Wednesday and "yyyy-mm-dd". Neither may get
        // through, so the whole form has to be checked before the first value is set.
        f().weekStartCombo->setCurrentIndex(3);
        f().dateCombo->setCurrentIndex(7);
        // Pasted rather than typed: a tab key moves the focus.
        f().currencyField->setText(QString::fromUtf8(c.currency));
        f().numberField->setText(QString::fromUtf8(c.groupSep));
        f().decimalField->setText(QString::fromUtf8(c.decimal));

        const int value = m_page.read_form();
        // The severity is held above the lowest five digits of the error value, and the integer
        // division cuts those digits off.
        EXPECT_EQ(value / 100000, WZErrSeverityWarnUser);
        EXPECT_NE(get_wzerror()->get_details(WZErrAspectUser).find(c.field), std::string::npos)
            << get_wzerror()->get_details(WZErrAspectUser);
        // Cleared inside the loop, so that the next row searches only its own message.
        get_wzerror()->clear_all();

        EXPECT_EQ(wzlocale()->get_firstday(), 0) << "nothing is set";
        EXPECT_EQ(wzlocale()->get_format_number(), 0);
        EXPECT_EQ(wzlocale()->get_decimal(), ".");
        EXPECT_EQ(wzlocale()->get_groupsep(), ",");
        // Read back from the file after each refusal, so that a key stored by mistake is found in
        // the row that wrote it.
        const wztest::FreshStore next;
        for (const char* key : C_Keys)
            EXPECT_EQ(next.value(key), "") << key << ": nothing is stored";
    }
}

TEST_F(LocalePage, UseDefaultShowsTheSystemAndChangesNothingUntilOk)
{
    WZLocale* locale = wzlocale();
    // These setters change the running locale only and write no key; the check for empty keys
    // further down relies on that.
    locale->set_firstday(3);
    locale->set_day_format(8);
    locale->set_24hour_clock(false);
    locale->set_currency("EUR");
    locale->set_groupsep(".");
    locale->set_decimal(",");
    locale->set_altunits(312);
    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    ASSERT_EQ(f().dateCombo->currentIndex(), 8);

    QTest::mouseClick(f().defaultButton, Qt::LeftButton);
    // Never given read_config(), so it holds what the system reports. Comparing with it instead of
    // fixed texts lets the test pass under any system locale.
    const WZLocale system;
    EXPECT_EQ(f().weekStartCombo->currentIndex(), system.get_firstday());
    EXPECT_EQ(f().dateCombo->currentIndex(), system.get_format_number());
    EXPECT_EQ(f().hour24Checkbox->isChecked(), system.is_24hour_clock());
    EXPECT_EQ(text(f().currencyField), system.get_currency());
    EXPECT_EQ(text(f().numberField), system.get_groupsep());
    EXPECT_EQ(text(f().decimalField), system.get_decimal());
    EXPECT_EQ(f().altCombo->get_current_id().m_id, system.get_altunits());

    // The running program keeps its settings, and no key is written, so
    // a Cancel of the dialog now leaves everything as it was.
    EXPECT_EQ(locale->get_format_number(), 8);
    EXPECT_EQ(locale->get_decimal(), ",");
    EXPECT_EQ(locale->get_currency(), "EUR");
    for (const char* key : C_Keys)
        EXPECT_EQ(wztest::stored_value(key), "") << key;

    // Only now do the system's values reach the running locale and the store, by the same way as
    // edits made by hand.
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    EXPECT_EQ(locale->get_format_number(), system.get_format_number());
    EXPECT_EQ(locale->get_decimal(), system.get_decimal());
    EXPECT_EQ(wztest::stored_value("LocaleDecimal"), system.get_decimal());
}

TEST_F(LocalePage, StoredDatesKeepTheirDayAcrossADateFormatChange)
{
    // 3 February 2027: read as 2 March under the other order if the
    // setting followed the format.
    const WZDate expires(2027, 1, 2, 14, 30, 0, 0, WZDate::C_GMT);
    const WZDate lastSync(2026, 10, 5, 8, 0, 0, 0, WZDate::C_GMT);
    ASSERT_EQ(WZGoogleService::write_date_setting("GoogleAuthExpires", expires), WZErrC_ok);
    ASSERT_EQ(WZGoogleService::write_date_setting("LastSyncGDrive", lastSync), WZErrC_ok);

    ASSERT_EQ(m_page.update_display(), WZErrC_ok);
    // Makes sure the test starts from the day-first order. If the page already showed "mm/dd/yy",
    // the change below would change nothing.
    ASSERT_EQ(f().dateCombo->currentText().toStdString(), "dd/mm/yy");
    f().dateCombo->setCurrentIndex(f().dateCombo->findText("mm/dd/yy"));
    ASSERT_EQ(m_page.read_form(), WZErrC_ok);
    ASSERT_EQ(wztest::stored_value("DateDayFormat"), "%m/%d/%y");

    // The whole value is compared, time included, after the order of day and month has changed in
    // the running locale.
    EXPECT_EQ(WZGoogleService::read_date_setting("GoogleAuthExpires"), expires);
    EXPECT_EQ(WZGoogleService::read_date_setting("LastSyncGDrive"), lastSync);
    // These two keys are not in C_Keys, so the fixture does not empty them.
    wzparam()->set_system_value("GoogleAuthExpires", "");
    wzparam()->set_system_value("LastSyncGDrive", "");
}
