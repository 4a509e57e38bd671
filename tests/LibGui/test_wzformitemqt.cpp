// Form items, offscreen, locale and clock pinned.
//   Kinds:    each kind shows its widget, keeps its text and offers its
//             browse button; a kind change swaps the widget.
//   Display:  underscores show as blanks; choices and flags read the value
//             text; a field with the focus is not overwritten.
//   Signals:  every edit passes on with the label as set, a line edit once
//             more when editing ends; a chosen file twice.
//   Browse:   the date, location and path buttons open their dialogs and
//             put what they report into the field.
#include "LibCore/values/wzgeopoint.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzlocationqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

// Each test puts its items into row 0 of one form and reads back both the widget and the item's
// value text, since the two may differ on purpose.
class FormItem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        // The expected texts depend on these settings: "12,345" needs the comma as group
        // separator, "2.50" the point as decimal, and "1.5, 2.5" the plain form of a position.
        wzlocale()->set_latlonformat(0);
        wzlocale()->set_altunits(0);
        wzlocale()->set_groupsep(",");
        wzlocale()->set_decimal(".");
        m_form.resize(400, 300);
        // Given the form as its parent, the grid becomes the form's layout and is deleted with it,
        // so the raw pointer needs no cleanup.
        m_grid = new QGridLayout(&m_form);
    }
    void TearDown() override { WZFileSelectQt::set_platform_dialog(nullptr); }
    // The first call on an item creates its widgets. A later call refreshes them from the value,
    // or replaces them if the kind has changed.
    int show(WZFormItemQt& item, int columns = 2) { return item.update(&m_form, &m_form, m_grid, 0, columns); }
    // Gives null for a kind without a line edit, so use it only on items that show one.
    static WZLineEditQt* edit(const WZFormItemQt& item) { return qobject_cast<WZLineEditQt*>(item.get_widget()); }
    static QString label_text(const WZFormItemQt& item)
    {
        return static_cast<QLabel*>(item.get_label_widget())->text();
    }

    // Members are destroyed in reverse order, so the pinned clock and locale outlast the form
    // declared after them.
    wztest::TestClock m_clock;
    guitest::PinnedLocale m_locale;
    QWidget m_form;
    QGridLayout* m_grid = nullptr;
};

const char* widget_class(const WZFormItemQt& item)
{
    // The read-only widget is asked first, so an item that has one counts as a label whatever
    // get_widget() returns.
    if (item.get_readonly_widget() != nullptr)
        return "label";
    const QWidget* widget = item.get_widget();
    if (widget == nullptr)
        return "none";
    if (qobject_cast<const WZLineEditQt*>(widget) != nullptr)
        return "line edit";
    if (qobject_cast<const QComboBox*>(widget) != nullptr)
        return "drop-down";
    if (qobject_cast<const QCheckBox*>(widget) != nullptr)
        return "check box";
    return "other";
}

// Reads what the user sees, straight from the widget and not from the item's value. Comparing the
// two then shows whether the display follows the value. A null or unknown widget gives an empty
// string, because qobject_cast passes null through.
std::string shown_text(const WZFormItemQt& item)
{
    if (const auto* label = qobject_cast<const QLabel*>(item.get_readonly_widget()))
        return label->text().toStdString();
    if (const auto* edit = qobject_cast<const WZLineEditQt*>(item.get_widget()))
        return edit->text().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(item.get_widget()))
        return combo->currentText().toStdString();
    if (const auto* check = qobject_cast<const QCheckBox*>(item.get_widget()))
        return check->isChecked() ? "ticked" : "unticked";
    return "";
}

} // namespace

TEST_F(FormItem, EachKindShowsItsWidgetAndKeepsItsText)
{
    const std::vector<std::string> colours = {"Red", "Green", "Blue"};
    const struct
    {
        const char* name;
        // A function and not a finished item, so that each item is built in its own round and
        // freed there.
        std::function<WZFormItemQt*()> make;
        // Plain text and text with choices share type 1, although their constructors take
        // different arguments.
        int type;
        const char* widget;
        bool browse;
        const char* value;
    } rows[] = {
        {"label", [] { return new WZFormItemQt("Note", "read me", true); }, 0, "label", false, "read me"},
        {"text", [] { return new WZFormItemQt("Name", "Ann", false); }, 1, "line edit", false, "Ann"},
        {"text with choices", [&] { return new WZFormItemQt("Colour", "Re", colours); }, 1, "line edit", false, "Re"},
        {"bool", [] { return new WZFormItemQt("Sound", true); }, 2, "check box", false, "1"},
        {"int, grouped", [] { return new WZFormItemQt("Count", 12345, ""); }, 3, "line edit", false, "12,345"},
        {"float", [] { return new WZFormItemQt("Ratio", 2.5, "%.2f"); }, 4, "line edit", false, "2.50"},
        {"date", [] { return new WZFormItemQt("Due", WZDate(2026, 0, 4, 0, 0, 0, 0, WZDate::C_GMT)); }, 5, "line edit",
         true, ""},
        {"duration", [] { return new WZFormItemQt("Length", WZDuration(0, 5400, 0)); }, 6, "line edit", false, ""},
        {"location", [] { return new WZFormItemQt("Place", WZGeoPoint(1.5, 2.5, 0)); }, 7, "line edit", true,
         "1.5, 2.5"},
        {"path", [] { return new WZFormItemQt("Folder", "/tmp/x", false, "*.png", "/tmp"); }, 8, "line edit", true,
         "/tmp/x"},
        {"choice", [&] { return new WZFormItemQt("Colour", "Green", colours, true, false, false); }, 9, "drop-down",
         false, "Green"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<WZFormItemQt> item(row.make());
        EXPECT_EQ(item->get_type(), row.type);
        ASSERT_EQ(show(*item), WZErrC_ok);
        EXPECT_STREQ(widget_class(*item), row.widget);
        EXPECT_EQ(item->get_browse_button() != nullptr, row.browse);
        // An empty expectation means the value text is not pinned. The date and duration rows use
        // this, and are still held to showing the same text in the widget as in the value.
        if (*row.value != '\0')
            EXPECT_EQ(item->get_value(), row.value);
        // A check box has no text to compare, so its value "1" is matched against the ticked
        // state.
        if (row.type == 2)
            EXPECT_EQ(shown_text(*item), "ticked");
        else
            EXPECT_EQ(shown_text(*item), item->get_value()) << "the widget shows the value text";
    }
}

TEST_F(FormItem, AnUnderscoreShowsAsABlankButTheLabelAsSetIsReported)
{
    WZFormItemQt item("Max_Items", "5", false);
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_EQ(label_text(item), "Max Items");
    // The spy is attached after the first display, so it counts only what the edit below sends.
    QSignalSpy spy(&item, &WZFormItemQt::value_changed);
    // Text set on the field by code counts as an edit too: one signal, with the label first and
    // the new text second.
    edit(item)->setText("6");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Max_Items");
    EXPECT_EQ(spy[0][1].toString(), "6");
}

TEST_F(FormItem, ChoicesAndFlagsReadTheValueText)
{
    const struct
    {
        const char* name;
        std::function<WZFormItemQt*()> make;
        std::string shown;
        // A value of -1 marks the check box rows. It skips the index check, whose cast to a
        // drop-down would give null there.
        int currentIndex;
        std::string value;
    } rows[] = {
        {"a value among none of the entries shows the first and is kept",
         [] {
             return new WZFormItemQt("C", "Purple", {"Red", "Green"}, true, false, false);
         },
         "Red", 0, "Purple"},
        {"of two equal entries the later is current",
         [] {
             // Entries 0 and 2 both match "Blue", and the last match wins, so the current index is
             // 2.
             return new WZFormItemQt("C", "Blue", {"Blue", "Red", "Blue"}, true, false, false);
         },
         "Blue", 2, "Blue"},
        {"a word reads unticked",
         [] {
             // The flag is read as a number. "true" holds none and so shows unticked, while the
             // value text stays "true".
             auto* item = new WZFormItemQt("F", false);
             item->set_value("true");
             return item;
         },
         "unticked", -1, "true"},
        {"any non-zero number reads ticked",
         [] {
             auto* item = new WZFormItemQt("F", false);
             item->set_value("2");
             return item;
         },
         "ticked", -1, "2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<WZFormItemQt> item(row.make());
        ASSERT_EQ(show(*item), WZErrC_ok);
        EXPECT_EQ(shown_text(*item), row.shown);
        if (row.currentIndex >= 0)
            EXPECT_EQ(qobject_cast<QComboBox*>(item->get_widget())->currentIndex(), row.currentIndex);
        // Displaying must not write back: the drop-down shows "Red" while the value is still
        // "Purple", and a ticked box leaves "2" as it is and does not turn it into "1".
        EXPECT_EQ(item->get_value(), row.value);
    }
}

TEST_F(FormItem, EveryKeystrokePassesOnAndOnceMoreWhenEditingEnds)
{
    WZFormItemQt item("Name", "", false);
    item.set_id(7);
    ASSERT_EQ(show(item), WZErrC_ok);
    m_form.show();
    // A field only receives the focus in an active window, and nothing offscreen activates the
    // form by itself.
    QApplication::setActiveWindow(&m_form);
    QSignalSpy values(&item, &WZFormItemQt::value_changed);
    QSignalSpy ids(&item, &WZFormItemQt::id_changed);
    edit(item)->setFocus();
    QTest::keyClicks(edit(item), "ab");
    // One signal per key, each carrying the text so far: "a", then "ab".
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(values[0][1].toString(), "a");
    EXPECT_EQ(values[1][1].toString(), "ab");
    // Return ends the edit and sends the unchanged "ab" once more, so a listener must cope with a
    // value it has already seen.
    QTest::keyClick(edit(item), Qt::Key_Return);
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values[2][1].toString(), "ab");
    // The signal that carries the id runs in step with the one that carries the label and text,
    // three of each by now.
    ASSERT_EQ(ids.count(), 3);
    EXPECT_EQ(ids[2][0].toInt(), 7);
    EXPECT_EQ(item.get_value(), "ab");

    item.set_signal_final_edit(true);
    QTest::keyClicks(edit(item), "c");
    EXPECT_EQ(values.count(), 4) << "the final-edit flag holds nothing back";
}

TEST_F(FormItem, ARefreshLeavesTheTextBeingTypedInPlace)
{
    WZFormItemQt item("Name", "old", false);
    ASSERT_EQ(show(item), WZErrC_ok);
    m_form.show();
    QApplication::setActiveWindow(&m_form);
    edit(item)->setFocus();
    QTest::keyClick(edit(item), Qt::Key_End); // the focus selected the whole text
    QTest::keyClicks(edit(item), "X");
    // The field has the focus at this point, so the refresh below must leave "oldX" standing
    // although the item now holds another value.
    item.set_value("from the program");
    QSignalSpy values(&item, &WZFormItemQt::value_changed);
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_EQ(edit(item)->text(), "oldX");
    edit(item)->clearFocus();
    // Losing the focus also ends an edit and can send the typed text on. The spy is therefore
    // emptied and the value set again, so that the last checks see only the refresh.
    values.clear();
    item.set_value("from the program");
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_EQ(edit(item)->text(), "from the program");
    EXPECT_EQ(values.count(), 0) << "a refresh by the program passes nothing on";
}

TEST_F(FormItem, ATooltipNeedsTheWidgetAndGoesOnTheField)
{
    WZFormItemQt item("Name", "", false);
    // There is no widget yet to take this tip, and it is not kept for later: after the first
    // display the field still has none. A tooltip has to be set after update().
    item.set_tooltip("early");
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_TRUE(edit(item)->toolTip().isEmpty());
    item.set_tooltip("late");
    EXPECT_EQ(edit(item)->toolTip(), "late");
    EXPECT_TRUE(item.get_label_widget()->toolTip().isEmpty());
}

TEST_F(FormItem, AKindChangeSwapsTheWidgetAndKeepsTheLabel)
{
    WZFormItemQt item;
    item.set_date_type("When", "");
    ASSERT_EQ(show(item), WZErrC_ok);
    // A QPointer becomes null when its widget is deleted, so it can be tested safely after the
    // swap, where a plain pointer would dangle.
    QPointer<QWidget> firstEdit = item.get_widget();
    QPointer<QWidget> firstButton = item.get_browse_button();
    // A plain pointer is enough here, because the label is expected to survive both changes and is
    // compared by address.
    QWidget* label = item.get_label_widget();
    item.set_choice_type("When", "Later", {"Now", "Later"}, true, false, false);
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_STREQ(widget_class(item), "drop-down");
    // Nothing in the test runs an event loop between the change and these checks, so the old field
    // and button have to be deleted within the update itself.
    EXPECT_TRUE(firstEdit.isNull());
    EXPECT_TRUE(firstButton.isNull());
    // Changing back must build a new line edit and a new browse button, as the first pair is gone.
    item.set_date_type("When", "");
    ASSERT_EQ(show(item), WZErrC_ok);
    EXPECT_STREQ(widget_class(item), "line edit");
    EXPECT_NE(item.get_browse_button(), nullptr);
    EXPECT_EQ(item.get_label_widget(), label);
}

TEST_F(FormItem, AChosenFilePassesOnTwiceAndAnEmptyNameNothing)
{
    WZFormItemQt item("Picture", "/old.png", true, "*.png", "/tmp");
    ASSERT_EQ(show(item), WZErrC_ok);
    std::vector<QString> asked;
    WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind kind, QWidget*, const QString& caption,
                                            const QString& start, const QString& filter) {
        EXPECT_EQ(kind, WZFileSelectQt::C_PlatformOpen);
        asked = {caption, start, filter};
        return QString("/new.png");
    });
    QSignalSpy values(&item, &WZFormItemQt::value_changed);
    QTest::mouseClick(static_cast<QPushButton*>(item.get_browse_button()), Qt::LeftButton);
    guitest::settle();
    // The dialog's caption is the item's label, and it starts in the item's folder "/tmp", not at
    // the current value "/old.png".
    EXPECT_EQ(asked, (std::vector<QString>{"Picture", "/tmp", "*.png"}));
    // Both signals carry the same path, so anything connected here handles one choice twice.
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(values[0][1].toString(), "/new.png");
    EXPECT_EQ(values[1][1].toString(), "/new.png");
    EXPECT_EQ(item.get_value(), "/new.png");

    // An empty name is what a cancelled choice amounts to. It sends no signal and leaves the field
    // as it was.
    item.confirm_filename("");
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(edit(item)->text(), "/new.png");
}

TEST_F(FormItem, TheDateButtonPutsThePickedDateIntoTheField)
{
    WZFormItemQt item;
    item.set_date_type("Due", "");
    ASSERT_EQ(show(item), WZErrC_ok);
    // The handler has to be in place before the click, since the click is what opens the dialog.
    guitest::when_shown<WZDateTimeSelectQt>([](WZDateTimeSelectQt* p) {
        EXPECT_TRUE(p->get_edittime());
        // Exact equality with the present time works only because the clock is pinned; on a
        // running clock the two readings could differ.
        EXPECT_EQ(p->get_date(), WZDateUtils::now()) << "an empty field opens on now";
        QTest::mouseClick(p->buttonBox->find_button("Ok"), Qt::LeftButton);
    });
    QTest::mouseClick(static_cast<QPushButton*>(item.get_browse_button()), Qt::LeftButton);
    guitest::settle();
    // The picked date is stored as text that includes the time, matching the dialog, which opens
    // with time editing on.
    EXPECT_EQ(item.get_value(), WZDateUtils::now().to_string("%E %T"));
    EXPECT_EQ(edit(item)->text().toStdString(), item.get_value());
}

TEST_F(FormItem, TheLocationButtonPutsTheReportedPositionIntoTheField)
{
    const struct
    {
        const char* name;
        const char* button;
        WZGeoPoint expect;
    } rows[] = {
        {"OK puts the edited position", "Ok", WZGeoPoint(10, 20, 0)},
        {"Cancel puts back the opening position", "Cancel", WZGeoPoint(1.5, 2.5, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZFormItemQt item("Place", WZGeoPoint(1.5, 2.5, 0));
        ASSERT_EQ(show(item), WZErrC_ok);
        guitest::when_shown<WZLocationQt>([&row](WZLocationQt* d) {
            // The dialog shows six decimals where the item's own text has "1.5", so the two forms
            // cannot be compared as strings.
            EXPECT_EQ(d->latField->text(), "1.500000");
            // Both rows type the same 10 and 20, so only the button decides. Cancel must drop the
            // typed numbers and report 1.5 and 2.5 again.
            d->latField->setText("10");
            d->lonField->setText("20");
            QTest::mouseClick(d->buttonBox->find_button(row.button), Qt::LeftButton);
        });
        QTest::mouseClick(static_cast<QPushButton*>(item.get_browse_button()), Qt::LeftButton);
        guitest::settle();
        EXPECT_EQ(item.get_value(), row.expect.to_string());
        // Reading the text back into a point shows that the stored form loses nothing for these
        // positions.
        EXPECT_EQ(WZGeoPoint(item.get_value()), row.expect);
    }
}
