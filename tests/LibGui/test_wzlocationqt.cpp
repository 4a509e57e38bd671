// The location entry, offscreen, locale given back after each test.
//   Fields:   three plain "%f" numbers, read back in the same notation,
//             also under a decimal-comma C locale.
//   Results:  OK sends the edited position in the locale's text (altitude
//             only when not 0), Cancel the opening one; each exactly once.
#include "LibCore/values/wzgeopoint.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzlocationqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class Receiver : public QObject
{
    Q_OBJECT

public slots:
    // Appends instead of overwriting, so a second report would show in the count.
    void take(const QString& text) { texts.push_back(text.toStdString()); }

public:
    std::vector<std::string> texts;
};

// An empty text is allowed and leaves the field empty; one row uses that to check that an empty
// field is read as 0.
void type_into(WZLineEditQt* field, const char* text)
{
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// ASSERT_NE needs a function returning void, and on failure it leaves only this helper, not the
// calling test.
void press(WZLocationQt* dialog, const char* label)
{
    QPushButton* button = dialog->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

class LocationEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        // Format and unit decide how a position is written, so they are fixed before any expected
        // text is made with to_string().
        wzlocale()->set_latlonformat(0);
        wzlocale()->set_altunits(0);
    }
    // Opens the entry on `start`, runs `act` on it and returns what it sent.
    std::vector<std::string> run(const WZGeoPoint& start, std::function<void(WZLocationQt*)> act)
    {
        Receiver receiver;
        // Set up before the entry is opened, because `act` has to run while the dialog is on the
        // screen.
        guitest::when_shown<WZLocationQt>(act);
        // The leading "1" is what Qt's SLOT() macro puts before a signature to mark it as a slot.
        EXPECT_EQ(WZLocationQt::get_location(WZSlotQt(&receiver, "1take( const QString& )"), start, &m_window),
                  WZErrC_ok);
        guitest::settle();
        return receiver.texts;
    }

    // As a member it exists before SetUp() changes the formats and is destroyed after the test,
    // which is what gives the locale back.
    guitest::PinnedLocale m_locale;
    QWidget m_window;
};

} // namespace

TEST_F(LocationEntry, ABlankPositionShowsZerosAndOkReportsThem)
{
    const auto texts = run(WZGeoPoint::C_Blank, [](WZLocationQt* d) {
        EXPECT_EQ(d->latField->text(), "0.000000");
        EXPECT_EQ(d->lonField->text(), "0.000000");
        EXPECT_EQ(d->altField->text(), "0.000000");
        EXPECT_EQ(d->latLabel->text(), "Latitude");
        EXPECT_EQ(d->lonLabel->text(), "Longitude");
        EXPECT_EQ(d->altLabel->text(), "Altitude");
        press(d, "Ok");
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].empty()) << "an accepted blank position is a position";
    EXPECT_EQ(WZGeoPoint(texts[0]), WZGeoPoint(0, 0, 0));
    EXPECT_EQ(texts[0], WZGeoPoint(0, 0, 0).to_string());
}

TEST_F(LocationEntry, OkSendsTheEditsAndCancelTheOpeningPosition)
{
    // The altitude of 0 matters: the Cancel and Escape rows type 30, so an edit that leaked
    // through would add a third part to the text.
    const WZGeoPoint start(51.5, -0.125, 0);
    const struct
    {
        const char* name;
        const char* lat;
        const char* lon;
        const char* alt;
        const char* button;
        WZGeoPoint expect;
    } rows[] = {
        {"OK with an altitude", "48.8584", "2.2945", "35", "Ok", WZGeoPoint(48.8584, 2.2945, 35)},
        {"OK with an emptied field, read as 0", "-33.5", "", "0", "Ok", WZGeoPoint(-33.5, 0, 0)},
        {"Cancel after edits", "10", "20", "30", "Cancel", start},
        {"Escape in a field after edits", "10", "20", "30", "Esc", start},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto texts = run(start, [&row](WZLocationQt* d) {
            type_into(d->latField, row.lat);
            type_into(d->lonField, row.lon);
            type_into(d->altField, row.alt);
            // Escape is sent to the field, not to the dialog, so it also shows that the line edit
            // hands the key on to its parent.
            if (std::string(row.button) == "Esc")
                QTest::keyClick(d->altField, Qt::Key_Escape);
            else
                press(d, row.button);
        });
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], row.expect.to_string());
        EXPECT_EQ(WZGeoPoint(texts[0]).to_string(), texts[0]) << "the text reads back as the same position";
        // One more than the number of commas: latitude and longitude make 2, a written altitude
        // makes 3.
        const size_t parts = std::count(texts[0].begin(), texts[0].end(), ',') + 1;
        EXPECT_EQ(parts, row.expect.get_altitude() == 0 ? 2u : 3u) << "an altitude of 0 is left out";
    }
}

TEST_F(LocationEntry, FieldsKeepThePlainNotationUnderADecimalCommaLocale)
{
    wztest::DecimalCommaLocale comma;
    // A system without such a C locale can't show the difference, so the test is reported as
    // skipped and not as passed.
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    const auto texts = run(WZGeoPoint(1.5, 2.25, 3.75), [](WZLocationQt* d) {
        // Under this locale a plain "%f" print would give "1,500000", so the point shows that the
        // field does not follow the C locale.
        EXPECT_EQ(d->latField->text(), "1.500000");
        press(d, "Ok");
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], WZGeoPoint(1.5, 2.25, 3.75).to_string()) << "an untouched OK changes nothing";
}

#include "test_wzlocationqt.moc"
