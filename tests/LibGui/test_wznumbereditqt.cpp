// The one-number dialog, offscreen, run modally as callers run it.
//   Face:     title, prompt and the start value written "%f".
//   Ok:       reports the field's number and true when it reads in full as
//             a finite plain decimal (blanks at the ends allowed, emptied
//             is 0); anything else shows "Please enter a number." and the
//             dialog stays open, reporting nothing.
//   Cancel:   Cancel, Escape and the window's close button report 0 and
//             false, once.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wznumbereditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibGui/typing.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Report = std::pair<double, bool>;

// ASSERT_NE leaves only this helper when the button is missing: the test is marked failed, but the
// caller's lambda carries on with its next line.
void press(WZNumberEditQt* dialog, const char* label)
{
    QPushButton* button = dialog->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

class NumberEdit : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }

    // Opens the dialog on `value`, runs `act` on it once it shows; what it
    // reported goes to m_reports and its result to m_result.
    void run(double value, std::function<void(WZNumberEditQt*)> act)
    {
        // Some tests call run() once per table row, so the list has to start empty or a row would
        // be compared with the reports of the rows before it.
        m_reports.clear();
        auto* dialog = new WZNumberEditQt("Stretch", "How far?", value, &m_window);
        // Every emission is appended, not just the last one kept, so a dialog that reported twice
        // would leave two entries and fail the comparisons with a one-entry list.
        QObject::connect(dialog, &WZNumberEditQt::number_signal,
                         [this](double number, bool ok) { m_reports.emplace_back(number, ok); });
        // The action has to be registered before exec_dialog(), which runs the dialog modally and
        // returns only when it has ended. For the same reason each action must finish by closing
        // the dialog.
        guitest::when_shown<WZNumberEditQt>(act);
        m_result = WZWidgetMgrQt::exec_dialog(*dialog);
        guitest::settle();
    }

    QWidget m_window;
    std::vector<Report> m_reports;
    int m_result = -1;
};

} // namespace

TEST_F(NumberEdit, ShowsTitlePromptAndTheStartValue)
{
    run(2.5, [](WZNumberEditQt* d) {
        EXPECT_EQ(d->windowTitle(), "Stretch");
        EXPECT_EQ(d->numberLabel->text(), "How far?");
        EXPECT_EQ(d->numberField->text(), "2.500000");
        EXPECT_EQ(d->objectName(), "WZNumberEditQt");
        EXPECT_NE(d->buttonBox->find_button("Cancel"), nullptr);
        press(d, "Ok");
    });
    // Comparing doubles for equality is sound here: 2.5 has an exact binary form, and the six
    // decimals of "2.500000" lose nothing of it on the way back. The same goes for -3.25 and the
    // whole numbers used below.
    EXPECT_EQ(m_reports, (std::vector<Report>{{2.5, true}})) << "an untouched field reports its start value";
    EXPECT_EQ(m_result, WZErrC_ok);
}

TEST_F(NumberEdit, OkReportsTheNumberTyped)
{
    // The start value 2.5 differs from each expected number, so a row cannot pass by reporting the
    // start value instead of the text typed over it.
    const struct
    {
        const char* name;
        const char* text;
        double number;
    } rows[] = {
        {"emptied is 0", "", 0},      {"blanks only are emptied", "   ", 0}, {"blanks at the ends", " -3.25 ", -3.25},
        {"an exponent", "1e3", 1000}, {"a whole number", "12", 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(2.5, [&row](WZNumberEditQt* d) {
            guitest::type_over(d->numberField, row.text);
            press(d, "Ok");
        });
        EXPECT_EQ(m_reports, (std::vector<Report>{{row.number, true}}));
        EXPECT_EQ(m_result, WZErrC_ok);
    }
}

TEST_F(NumberEdit, TextThatIsNoNumberKeepsTheDialogOpen)
{
    // Each text trips a different shortcut in reading: "12abc" has a valid beginning, "1e999"
    // overflows a double, "2,5" and "1,000" use commas, "nan" and "inf" are not finite, "0x10" is
    // hexadecimal, which C's strtod would take, and "- 3" has a blank inside rather than at an
    // end.
    const char* const texts[] = {"12abc", "abc", "1e999", "2,5", "1,000", "nan", "inf", "0x10", "- 3"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        guitest::ShownErrors shown;
        run(2.5, [text](WZNumberEditQt* d) {
            guitest::type_over(d->numberField, text);
            press(d, "Ok");
            EXPECT_TRUE(d->isVisible()) << "still open";
            EXPECT_EQ(guitest::ShownErrors::texts(), (std::vector<std::string>{"Please enter a number."}));
            // A valid number has to follow, otherwise the modal run would never return. It also
            // shows that the dialog still works after a refusal.
            guitest::type_over(d->numberField, "7");
            press(d, "Ok");
        });
        EXPECT_EQ(m_reports, (std::vector<Report>{{7, true}})) << "nothing for the refused text";
        // Still one message after the second Ok, so accepting "7" showed no error. The count
        // relies on the list being empty at the start of each row.
        EXPECT_EQ(guitest::ShownErrors::texts().size(), 1u);
    }
}

TEST_F(NumberEdit, ThePointIsReadUnderADecimalCommaLocale)
{
    // The locale has to be in force before run(), because both steps depend on it: writing the
    // start value and reading it back. Under such a locale the C library's own "%f" would give
    // "2,500000".
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    run(2.5, [](WZNumberEditQt* d) {
        EXPECT_EQ(d->numberField->text(), "2.500000");
        press(d, "Ok");
    });
    EXPECT_EQ(m_reports, (std::vector<Report>{{2.5, true}}));
}

TEST_F(NumberEdit, CancelEscapeAndCloseReportNoNumberOnce)
{
    const struct
    {
        const char* name;
        std::function<void(WZNumberEditQt*)> act;
    } rows[] = {
        {"Cancel", [](WZNumberEditQt* d) { press(d, "Cancel"); }},
        {"Escape in the field", [](WZNumberEditQt* d) { QTest::keyClick(d->numberField, Qt::Key_Escape); }},
        {"Escape on the dialog", [](WZNumberEditQt* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"the window's close button", [](WZNumberEditQt* d) { d->close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(2.5, [&row](WZNumberEditQt* d) {
            // A valid 9 stands in the field before the dialog is left, so the expected 0 proves
            // that the field's number is not passed on when cancelling.
            guitest::type_over(d->numberField, "9");
            row.act(d);
        });
        // The whole list is compared, so a way out that passed through two handlers, such as a
        // cancel followed by a close, would fail with two entries.
        EXPECT_EQ(m_reports, (std::vector<Report>{{0, false}}));
        EXPECT_EQ(m_result, WZErrC_okCancel);
    }
}
