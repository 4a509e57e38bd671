// Forms built in code, offscreen.
//   Layout:  labels beside fields, or above them when some item does not
//            fit the form's width (and back when it fits again), or as the
//            owner fixes; the form's height follows the column mode.
//   Items:   inserted where asked, found by the label as set, by id and by
//            the last editing widget; bad additions leave the form as it was.
//   Signals: the items' edits reach the form's listeners unchanged.
#include "LibCore/error/wzerrdetails.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzformqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace {

// A grid position that the tests can compare as a whole. Vectors of cells are compared with one
// EXPECT_EQ, which needs the equality here and the printing below.
struct Cell
{
    int row;
    int column;
    bool operator==(const Cell& other) const { return row == other.row && column == other.column; }
};

// Must stay in the same namespace as Cell: gtest finds it by argument-dependent lookup, and
// without it a failed comparison would print only raw bytes.
std::ostream& operator<<(std::ostream& os, const Cell& cell)
{
    return os << "(" << cell.row << ", " << cell.column << ")";
}

// Returns {-1, -1} for a widget the grid does not hold, which matches no expected cell, so a lost
// widget fails the comparison. The cast is unchecked: the form must already have its grid layout,
// so call update_display first.
Cell cell_of(const WZFormQt& form, QWidget* widget)
{
    auto* grid = static_cast<QGridLayout*>(form.layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return Cell{row, column};
}

class Form : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
    // The cells of each item's label and field, in item order.
    static std::vector<Cell> cells(const WZFormQt& form)
    {
        // Label and field alternate, so item i fills entries 2 * i and 2 * i + 1, the order used
        // by m_besides and m_above.
        std::vector<Cell> out;
        for (int i = 0; i < form.get_nitems(); ++i) {
            out.push_back(cell_of(form, form.get_item_no(i)->get_label_widget()));
            out.push_back(cell_of(form, form.get_item_no(i)->get_widget()));
        }
        return out;
    }
    // Works the height out from size hints alone, with 3 pixels for each grid row. An item with a
    // label of 16 and a field of 22 takes 16 + 22 + 6 = 44 in one column, where it uses two rows,
    // and 3 + 22 = 25 in two.
    static int expected_height(const WZFormQt& form, bool oneColumn)
    {
        int height = 0;
        for (int i = 0; i < form.get_nitems(); ++i) {
            const int label = form.get_item_no(i)->get_label_widget()->sizeHint().height();
            const int field = form.get_item_no(i)->get_widget()->sizeHint().height();
            height += oneColumn ? label + field + 6 : 3 + std::max(label, field);
        }
        return height;
    }

    // Both expectations are for exactly two items, so a test that compares with them must add two.
    const std::vector<Cell> m_besides{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const std::vector<Cell> m_above{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
};

} // namespace

TEST_F(Form, AutomaticColumnsGoToOneWhenAnItemNoLongerFitsAndBack)
{
    WZFormQt form(nullptr);
    form.add_item(new WZFormItemQt("Name", "", false), -1);
    form.add_item(new WZFormItemQt("A_rather_long_label_for_a_field", "", false), -1);
    form.resize(800, 100);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_besides);
    EXPECT_EQ(form.height(), expected_height(form, false));
    // Equal limits mean that the height is fixed. A resize in these tests therefore really chooses
    // only the width; the 100 passed as height does not last.
    EXPECT_EQ(form.minimumHeight(), form.maximumHeight());

    const int needed = form.get_item_no(1)->get_total_width();
    // One pixel short of fitting. If the item needs 300, the form is 295 wide, and 295 + 4 = 299
    // is less than 300. The width is taken from the item, not written as a number, because it
    // depends on the font.
    form.resize(needed - 5, 100);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_above) << "wider than the form + 4 pixels";
    EXPECT_EQ(form.minimumHeight(), expected_height(form, true));

    // Guards against a width test that depends on the present arrangement, which would make the
    // columns flip on every call.
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_above) << "a second pass at the same width keeps one column";
    EXPECT_EQ(form.minimumHeight(), expected_height(form, true));

    // The limit itself: with 300 needed, 296 + 4 = 300 still fits, so the labels go back beside
    // the fields.
    form.resize(needed - 4, 100);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_besides) << "exactly the form + 4 pixels still fits";
    EXPECT_EQ(form.minimumHeight(), expected_height(form, false));
}

TEST_F(Form, AFieldMadeByAKindChangeStaysWithItsLabelWhenTheColumnsChange)
{
    WZFormQt form(nullptr);
    auto* when = new WZFormItemQt();
    when->set_date_type("When", "");
    form.add_item(when, -1);
    form.add_item(new WZFormItemQt("A_rather_long_label_for_a_field", "", false), -1);
    form.resize(800, 100);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    // The kind changes after the form has been laid out, so the field has to be placed a second
    // time. cells() asks the item for its current widget; if the new one were not in the grid, its
    // cell would read {-1, -1}.
    when->set_choice_type("When", "Later", {"Now", "Later"}, true, false, false);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_besides);
    // Narrowing now moves every widget, which shows that the replaced field travels with its own
    // item and not just in its old cell.
    form.resize(form.get_item_no(1)->get_total_width() - 5, 100);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(cells(form), m_above) << "the new drop-down stands under its own label";
}

TEST_F(Form, FixedColumnsMakeNoWidthTest)
{
    // The widths are chosen against the setting: 2000 would leave room for two columns and 10 is
    // too narrow for them, so an automatic choice would give the opposite result in each row.
    const struct
    {
        const char* name;
        int columns;
        int width;
        bool oneColumn;
    } rows[] = {
        {"one column however wide", 1, 2000, true},
        {"two columns however narrow", 2, 10, false},
        {"any other positive count is two", 3, 10, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZFormQt form(nullptr);
        form.set_columns(row.columns);
        form.add_item(new WZFormItemQt("Name", "", false), -1);
        form.add_item(new WZFormItemQt("Age", 3, ""), -1);
        form.resize(row.width, 100);
        ASSERT_EQ(form.update_display(), WZErrC_ok);
        EXPECT_EQ(cells(form), row.oneColumn ? m_above : m_besides);
        EXPECT_EQ(form.minimumHeight(), expected_height(form, row.oneColumn));
    }
}

TEST_F(Form, AnEmptyFormHasNoHeight)
{
    // With no items there is nothing to add up, so the fixed height is 0, but update_display still
    // has to provide a layout.
    WZFormQt form(nullptr);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_NE(form.layout(), nullptr);
    EXPECT_EQ(form.minimumHeight(), 0);
    EXPECT_EQ(form.maximumHeight(), 0);
}

TEST_F(Form, ItemsGoWhereAskedAndAreFoundByTagIdAndLastField)
{
    WZFormQt form(nullptr);
    // Set before any item is added; the item has taken over the 150 by the time it is asked below,
    // before the first update_display.
    form.set_fieldwidth(150);
    auto* middle = new WZFormItemQt("Max_Items", "5", false);
    middle->set_id(4);
    ASSERT_EQ(form.add_item(middle, -1), WZErrC_ok);
    // Position 0 pushes the earlier item to 1. The next call passes the item count as position,
    // which is the highest one allowed and appends just as -1 does.
    ASSERT_EQ(form.add_item(new WZFormItemQt("First", true), 0), WZErrC_ok);
    ASSERT_EQ(form.add_item(new WZFormItemQt("Last", "read only", true), form.get_nitems()), WZErrC_ok);
    ASSERT_EQ(form.get_nitems(), 3);
    EXPECT_EQ(form.get_item_no(0)->get_label(), "First");
    EXPECT_EQ(form.get_item_no(1), middle);
    EXPECT_EQ(form.get_item_no(2)->get_label(), "Last");
    // Out of range gives null on both sides. Here -1 is no shorthand for the last item, unlike in
    // add_item.
    EXPECT_EQ(form.get_item_no(3), nullptr);
    EXPECT_EQ(form.get_item_no(-1), nullptr);
    EXPECT_EQ(middle->get_fieldwidth(), 150);

    ASSERT_EQ(form.update_display(), WZErrC_ok);
    EXPECT_EQ(form.get_item_by_tag("Max_Items"), middle);
    EXPECT_EQ(form.get_item_by_tag("Max Items"), nullptr) << "the shown text is no tag";
    // The label shows underscores as spaces, while the tag search above needs the text exactly as
    // it was set.
    EXPECT_EQ(static_cast<QLabel*>(middle->get_label_widget())->text(), "Max Items");
    EXPECT_EQ(form.get_item_id(4), middle);
    EXPECT_EQ(form.get_item_id(99), nullptr);
    EXPECT_EQ(form.get_last_edit_item(), middle->get_widget()) << "the trailing read-only label is skipped";
    EXPECT_EQ(middle->get_widget()->minimumWidth(), 150);
}

TEST_F(Form, ABadAdditionLeavesTheFormAsItWas)
{
    WZFormQt form(nullptr);
    form.add_item(new WZFormItemQt("Name", "", false), -1);
    EXPECT_THROW(form.add_item(nullptr, -1), WZErrDetails);
    auto* stray = new WZFormItemQt("Stray", "", false);
    // With one item in the form, positions up to 1 are valid, so 5 is refused.
    EXPECT_THROW(form.add_item(stray, 5), WZErrDetails);
    EXPECT_EQ(form.get_nitems(), 1);
    QSignalSpy spy(&form, &WZFormQt::value_changed);
    // Calls the item's handler directly, as an edit would, to prove that the refusal came before
    // any signal was connected.
    stray->on_field_modified("x");
    EXPECT_EQ(spy.count(), 0) << "a refused item is not connected";
    delete stray; // not taken
    get_wzerror()->clear_all();

    // A handler that shows and forgets the refusal as it is raised leaves no
    // record behind; the refused item must still not read as added.
    wztest::RecordTaker taker(wztest::RecordTaker::E_OnRaise);
    // From here a refusal is handled as it is raised, and add_item returns an error code where it
    // threw before. The taker lives on the stack, so it must be removed before it goes out of
    // scope.
    get_wzerror()->add_handler(&taker);
    const int refused = form.add_item(nullptr, -1);
    get_wzerror()->remove_handler(&taker);
    EXPECT_EQ(taker.taken(), 1);
    EXPECT_TRUE(iswzerr(refused)) << refused;
    EXPECT_EQ(WZErrDetails::compute_code(refused), WZErrC_Assert);
    EXPECT_EQ(form.get_nitems(), 1);
}

TEST_F(Form, AnItemsEditReachesTheFormsListeners)
{
    WZFormQt form(nullptr);
    auto* item = new WZFormItemQt("Max_Items", "5", false);
    item->set_id(9);
    form.add_item(item, -1);
    ASSERT_EQ(form.update_display(), WZErrC_ok);
    // The spies start after update_display, so only the edit below can be counted.
    QSignalSpy values(&form, &WZFormQt::value_changed);
    QSignalSpy ids(&form, &WZFormQt::id_changed);
    // An item built from a text has a line edit as its field, which the cast relies on. Setting
    // the text in code counts as an edit and must be reported exactly once to each signal.
    static_cast<WZLineEditQt*>(item->get_widget())->setText("12");
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values[0][0].toString(), "Max_Items");
    EXPECT_EQ(values[0][1].toString(), "12");
    ASSERT_EQ(ids.count(), 1);
    EXPECT_EQ(ids[0][0].toInt(), 9);
}
