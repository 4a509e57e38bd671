// The table widget.
//   Filling: populate makes an item per cell and header with text, id and
//            colour; flags follow read-only and selectable; a cell past
//            the end grows the grid.
//   Refill:  selection, current cell, scroll position and sort order come
//            back by object id; select-all comes back as one range; cells
//            without an object are not matched; an empty sorted widget
//            sorts by column 0.
//   Keys:    Return and Enter reach the parent (or end the cell) and emit
//            enterPressed; with a modifier the table handles them.
//   Cells:   fields report edits and leaving; amend_value spares the cell
//            being edited; go_cell starts editing.
//   Size:    contents_height counts rows and the header row.
//   Export:  what the widget shows, as CSV; a failed write shows "Could not
//            write to <file>" and leaves an earlier file whole; the save
//            dialog is asked and a cancel writes nothing.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztablewidgetqt.h"
#include "LibMarkup/table/wztable.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using guitest::ShownErrors;

namespace {

// The parent of the table: records the keys that reach it.
class KeyParent : public QWidget
{
public:
    std::vector<int> m_keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { m_keys.push_back(e->key()); }
};

// Rows "Name n" (object id 100 + n) with a score whose order differs from
// the rows'; every cell carries its row's object id.
WZTable scores(int rows)
{
    WZTable table;
    table.set_column_header(WZTableEntry::plain("Name"), 0);
    table.set_column_header(WZTableEntry::plain("Score"), 1);
    for (int i = 0; i < rows; ++i) {
        const WZId id(100 + i, -1, -1);
        char score[8];
        // Zero padding makes text order agree with number order, which the sorting tests rely on.
        // 37 shares no factor with 1000, so scores stay distinct up to 1000 rows: row 27 gives 999
        // and row 28 wraps to 036.
        std::snprintf(score, sizeof score, "%03d", (i * 37) % 1000);
        table.set_row_header(WZTableEntry("r" + std::to_string(i), id, WZColour(100, 100, 100, 100), -1), i);
        // The table takes column before row, the reverse of the widget's set_cell and item.
        table.set_entry(WZTableEntry("Name " + std::to_string(i), id, WZColour(100, 100, 100, 100), -1), 0, i);
        table.set_entry(WZTableEntry(score, id, WZColour(80, 100, 80, 100), -1), 1, i);
    }
    return table;
}

// Gives each test a fresh shown window with an empty table widget in it, and helpers that use real
// mouse clicks, so that selection, current cell and sorting change by the same route as for a
// user.
class TableWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_window.resize(500, 400);
        m_table = new WZTableWidgetQt(&m_window);
        m_table->setGeometry(0, 0, 480, 380);
        m_window.show();
        // Keyboard focus belongs to the active window, so without this the focus and key tests
        // could find hasFocus false.
        QApplication::setActiveWindow(&m_window);
    }
    // The dialog replacement is set through a static call and outlives the test. The one installed
    // by the export test captures locals of that test, so it must be gone before another test can
    // reach it.
    void TearDown() override { WZFileSelectQt::set_platform_dialog(nullptr); }

    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableWidgetItem* cell = m_table->item(row, column);
        // A fatal assertion leaves this helper only; the calling test carries on after it.
        ASSERT_NE(cell, nullptr);
        // The rectangle used for the click is in viewport coordinates, so a cell that is scrolled
        // away would have its centre outside the viewport and the click would miss. As a result
        // click can change the scroll position.
        m_table->scrollToItem(cell);
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, modifiers, m_table->visualItemRect(cell).center());
    }

    void click_header(int column)
    {
        QHeaderView* header = m_table->horizontalHeader();
        // The section's viewport position already allows for horizontal scrolling; half the
        // section's size then puts the click in its middle, away from the edges where a press
        // would start a resize.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The selected cells as (object id, column).
    std::set<std::pair<int, int>> selected_cells()
    {
        // Object id and column name a cell independently of its row, so sets taken before and
        // after a sort or refill can be compared directly.
        std::set<std::pair<int, int>> cells;
        for (const QTableWidgetItem* cell : m_table->selectedItems())
            cells.emplace(m_table->get_item_id(cell).m_id, cell->column());
        return cells;
    }

    KeyParent m_window;
    // Owned by m_window as its Qt child, so it is not deleted here.
    WZTableWidgetQt* m_table = nullptr;
};

TEST_F(TableWidget, PopulateMakesAnItemPerCellWithItsTextIdAndColour)
{
    ASSERT_EQ(m_table->populate(scores(3), WZIdList(), /*read_only=*/true, /*selectable=*/true), WZErrC_ok);
    ASSERT_EQ(m_table->rowCount(), 3);
    ASSERT_EQ(m_table->columnCount(), 2);
    EXPECT_EQ(m_table->horizontalHeaderItem(1)->text(), "Score");
    EXPECT_EQ(m_table->verticalHeaderItem(2)->text(), "r2");
    const QTableWidgetItem* cell = m_table->item(2, 1);
    EXPECT_EQ(cell->text(), "074");
    EXPECT_EQ(m_table->get_item_id(cell), WZId(102, -1, -1));
    // The table's colours are percentages: 80 of 100 becomes 204 of 255, and 100 becomes 255.
    EXPECT_EQ(cell->background().color(), QColor(204, 255, 204));
    EXPECT_EQ(m_table->get_value(2, 0), "Name 2");

    const struct
    {
        const char* name;
        bool readOnly, selectable;
        Qt::ItemFlags flags;
    } cases[] = {
        {"read-only and selectable", true, true, Qt::ItemIsSelectable | Qt::ItemIsEnabled},
        {"editable", false, true, Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable},
        {"not selectable has no flags", true, false, Qt::NoItemFlags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZIdList marked;
        // The id has -1 as its second part, so it marks the whole of row 1, which is why column 1
        // is checked below.
        marked.add(WZId(101, -1, -1));
        ASSERT_EQ(m_table->populate(scores(3), marked, c.readOnly, c.selectable), WZErrC_ok);
        EXPECT_EQ(m_table->item(1, 0)->flags(), c.flags);
        // Row headers stay uneditable even in the case where the cells are editable.
        EXPECT_EQ(m_table->verticalHeaderItem(1)->flags() & Qt::ItemIsEditable, Qt::NoItemFlags);
        // An unselectable cell cannot be selected, marked or not.
        EXPECT_EQ(m_table->item(1, 1)->isSelected(), c.selectable);
        EXPECT_FALSE(m_table->item(0, 1)->isSelected());
    }
}

TEST_F(TableWidget, ACellPastTheEndGrowsTheGrid)
{
    m_table->start_refill();
    // Row 4 and column 2 lie outside the empty grid, which must grow to at least 5 rows and 3
    // columns. The returned item is the one that ends up in the grid.
    QTableWidgetItem* cell = m_table->set_cell(4, 2, WZId(9, -1, -1), "far", true, true);
    // Column -1 addresses the row header. It grows the grid too: row 6 makes 7 rows although no
    // cell is set there.
    m_table->set_cell(6, -1, WZId(), "row 6", true, true);
    m_table->complete_refill();
    EXPECT_EQ(m_table->rowCount(), 7);
    EXPECT_EQ(m_table->columnCount(), 3);
    EXPECT_EQ(m_table->item(4, 2), cell);
    EXPECT_EQ(m_table->verticalHeaderItem(6)->text(), "row 6");
}

TEST_F(TableWidget, ARefillKeepsSelectionCurrentCellScrollAndSort)
{
    m_table->setSortingEnabled(true);
    ASSERT_EQ(m_table->populate(scores(200), WZIdList(), true, true), WZErrC_ok);
    // The first click moves the sort to the score column and the second reverses it. Both the
    // column and the direction then differ from what an empty sorted widget falls back to, so a
    // refill that lost them would be noticed.
    click_header(1);
    click_header(1); // descending by score
    const int sortColumn = m_table->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = m_table->horizontalHeader()->sortIndicatorOrder();
    ASSERT_EQ(sortColumn, 1);
    ASSERT_EQ(order, Qt::DescendingOrder);
    m_table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    m_table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int scrolled = m_table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    click(3, 0);
    // Control adds this cell to the selection and makes it current, so the current column to be
    // restored is 1.
    click(5, 1, Qt::ControlModifier);
    const auto chosen = selected_cells();
    ASSERT_EQ(chosen.size(), 2u);
    const int chosenCurrent = m_table->get_item_id(m_table->currentItem()).m_id;
    // The two clicks scrolled the table to rows near the top, so the position noted earlier is put
    // back before the refill has to keep it.
    m_table->verticalScrollBar()->setValue(scrolled);

    // The same objects again, filled in reverse row order: restored by id,
    // not by place.
    WZTable reversed = scores(200);
    // Half the rows is enough: each step swaps a pair, 0 with 199 up to 99 with 100. Running on to
    // 200 would swap them all back.
    for (int i = 0; i < 100; ++i)
        reversed.swap_rows(i, 199 - i);
    // The refill is done by hand here instead of by populate. start_refill has to come before the
    // first set_cell, since it notes what is to be restored, and complete_refill after the last.
    // Under Qt's live sorting, a cell set in the sort column moves its row at once, and the next
    // set_cell for that row number could hit another object.
    m_table->start_refill();
    m_table->setRowCount(200);
    for (int row = 0; row < 200; ++row) {
        m_table->set_cell(row, 0, reversed.get_entry(0, row), true, true);
        m_table->set_cell(row, 1, reversed.get_entry(1, row), true, true);
    }
    m_table->complete_refill();
    EXPECT_EQ(selected_cells(), chosen);
    ASSERT_NE(m_table->currentItem(), nullptr);
    EXPECT_EQ(m_table->get_item_id(m_table->currentItem()).m_id, chosenCurrent);
    EXPECT_EQ(m_table->currentColumn(), 1);
    EXPECT_EQ(m_table->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(m_table->horizontalHeader()->sortIndicatorSection(), sortColumn);
    EXPECT_EQ(m_table->horizontalHeader()->sortIndicatorOrder(), order);
    EXPECT_TRUE(m_table->isSortingEnabled());
    // The scores all have three digits, so comparing them as text checks the descending number
    // order.
    for (int row = 1; row < 200; ++row)
        ASSERT_GE(m_table->item(row - 1, 1)->text(), m_table->item(row, 1)->text()) << "row " << row;
}

TEST_F(TableWidget, PopulateSelectsWhatItIsGivenAndMakesTheSavedCellCurrent)
{
    ASSERT_EQ(m_table->populate(scores(10), WZIdList(), true, true), WZErrC_ok);
    // Selects object 104 and makes it current. The populate below is given other ids to select, so
    // 104 must lose its selection yet stay the current cell.
    click(4, 1);
    WZIdList given;
    given.add(WZId(107, 0, -1));  // only column 0 of object 107
    given.add(WZId(102, -1, -1)); // every column of object 102
    ASSERT_EQ(m_table->populate(scores(10), given, true, true), WZErrC_ok);
    // Object 107 appears with one column because its second part names column 0; object 102
    // appears with both because -1 there covers every column.
    EXPECT_EQ(selected_cells(), (std::set<std::pair<int, int>>{{107, 0}, {102, 0}, {102, 1}}));
    ASSERT_NE(m_table->currentItem(), nullptr);
    EXPECT_EQ(m_table->get_item_id(m_table->currentItem()).m_id, 104);
    EXPECT_EQ(m_table->currentColumn(), 1);
}

TEST_F(TableWidget, ARefillAfterSelectAllSelectsEveryCellAsOneRange)
{
    ASSERT_EQ(m_table->populate(scores(1000), WZIdList(), true, true), WZErrC_ok);
    m_table->setFocus();
    QTest::keyClick(m_table, Qt::Key_A, Qt::ControlModifier);
    // 1000 rows of 2 columns.
    ASSERT_EQ(m_table->selectedItems().size(), 2000);
    m_table->start_refill();
    // start_refill has noted the selected cells one by one, so the single range checked at the end
    // has to come from how complete_refill selects them, not from how they were stored.
    EXPECT_EQ(m_table->m_selected.size(), 2000);
    const WZTable again = scores(1000);
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 2; ++j)
            m_table->set_cell(i, j, again.get_entry(j, i), true, true);
    m_table->complete_refill();
    EXPECT_EQ(m_table->selectedItems().size(), 2000);
    // Selecting cell by cell could give the selection model a range for each of the 2000 cells,
    // and its work grows with the number of ranges.
    EXPECT_EQ(m_table->selectionModel()->selection().size(), 1);
}

TEST_F(TableWidget, CellsWithoutAnObjectAreNotMatchedButSummaryRowsAre)
{
    WZTable table;
    // Plain entries have no object id of their own, so these three cells cannot be told apart by
    // id. If they were matched on it, selecting "b" would bring back "a" and "c" as well.
    table.set_entry(WZTableEntry::plain("a"), 0, 0);
    table.set_entry(WZTableEntry::plain("b"), 0, 1);
    table.set_entry(WZTableEntry::plain("c"), 0, 2);
    // A negative id can still name an object: -10 must be matched after a refill, so the check for
    // a cell without an object cannot simply be that the id is below zero.
    table.set_entry(WZTableEntry("Total", WZId(-10, -1, -1), WZColour(100, 100, 100, 100), -1), 0, 3);
    ASSERT_EQ(m_table->populate(table, WZIdList(), true, true), WZErrC_ok);
    click(1, 0);
    // The summary row is clicked last and so becomes the current cell, which the refill can then
    // find again by its id.
    click(3, 0, Qt::ControlModifier);
    m_table->start_refill();
    for (int i = 0; i < 4; ++i)
        m_table->set_cell(i, 0, table.get_entry(0, i), true, true);
    m_table->complete_refill();
    EXPECT_FALSE(m_table->item(0, 0)->isSelected()) << "one bare text selected them all";
    EXPECT_FALSE(m_table->item(1, 0)->isSelected());
    EXPECT_FALSE(m_table->item(2, 0)->isSelected());
    EXPECT_TRUE(m_table->item(3, 0)->isSelected());
    EXPECT_EQ(m_table->currentRow(), 3);
}

TEST_F(TableWidget, AnEmptySortedWidgetSortsByTheFirstColumnAfterARefill)
{
    m_table->setSortingEnabled(true);
    WZTable table;
    const char* names[] = {"b", "c", "a"};
    // The ids follow the table's order 0, 1, 2 while the texts are b, c, a, so sorting by text
    // moves the last row to the top and cannot be confused with the order by id.
    for (int i = 0; i < 3; ++i)
        table.set_entry(WZTableEntry(names[i], WZId(i, -1, -1), WZColour(), -1), 0, i);
    ASSERT_EQ(m_table->populate(table, WZIdList(), true, true), WZErrC_ok);
    EXPECT_TRUE(m_table->isSortingEnabled());
    EXPECT_EQ(m_table->horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(m_table->item(0, 0)->text(), "a");
    EXPECT_EQ(m_table->item(2, 0)->text(), "c");

    // The widget was sorted by the populate above, so this also shows that a refill does not bring
    // sorting back once it is turned off.
    m_table->setSortingEnabled(false);
    ASSERT_EQ(m_table->populate(table, WZIdList(), true, true), WZErrC_ok);
    EXPECT_FALSE(m_table->isSortingEnabled());
    EXPECT_EQ(m_table->item(0, 0)->text(), "b") << "an unsorted widget keeps the table's order";
}

TEST_F(TableWidget, ReturnReachesTheParentOrEndsTheCellAndEmitsEnterPressed)
{
    const struct
    {
        const char* name;
        bool passReturn;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool parentGetsIt;
        bool emitted;
        bool currentKept;
    } cases[] = {
        {"Return goes on to the parent", true, Qt::Key_Return, Qt::NoModifier, true, true, true},
        {"Enter goes on to the parent", true, Qt::Key_Enter, Qt::NoModifier, true, true, true},
        {"the keypad's Enter too", true, Qt::Key_Enter, Qt::KeypadModifier, true, true, true},
        {"held back, Return ends the cell", false, Qt::Key_Return, Qt::NoModifier, false, true, false},
        // The table has no use for it either, so it goes on too.
        {"Shift+Return is the table's", false, Qt::Key_Return, Qt::ShiftModifier, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from new cells, because the case that ends the cell leaves the table
        // without a current item.
        ASSERT_EQ(m_table->populate(scores(4), WZIdList(), true, true), WZErrC_ok);
        m_table->set_pass_return(c.passReturn);
        click(2, 1);
        m_table->setFocus();
        // Cleared after the click and focus change, so that what is recorded comes from the key
        // under test.
        m_window.m_keys.clear();
        std::vector<std::pair<int, int>> pressed;
        // The slot refers to a vector that lives for one round of the loop, so the connection must
        // be cut before the round ends; otherwise the next round's signal would write to a vector
        // that is gone.
        const auto connection = QObject::connect(m_table, &WZTableWidgetQt::enterPressed,
                                                 [&](int row, int column) { pressed.emplace_back(row, column); });
        QTest::keyClick(m_table, c.key, c.modifiers);
        QObject::disconnect(connection);
        EXPECT_EQ(!m_window.m_keys.empty(), c.parentGetsIt);
        std::vector<std::pair<int, int>> expected;
        if (c.emitted)
            expected.emplace_back(2, 1);
        EXPECT_EQ(pressed, expected);
        // Ending the cell clears the current item and also its selection; in the other cases the
        // clicked cell stays current.
        EXPECT_EQ(m_table->currentItem() != nullptr, c.currentKept);
        if (!c.currentKept) {
            EXPECT_FALSE(m_table->item(2, 1)->isSelected());
        }
    }
}

TEST_F(TableWidget, AFieldReportsItsEditsAndItsLeaving)
{
    ASSERT_EQ(m_table->populate(scores(3), WZIdList(), true, true), WZErrC_ok);
    // The table has columns 0 and 1, so a field in column 2 also tests growth.
    WZLineEditQt* field = m_table->set_field(1, 2, WZId(7, 3, 2), "old", /*read_only=*/false);
    EXPECT_EQ(m_table->columnCount(), 3) << "the grid grows to hold the field";
    EXPECT_EQ(m_table->cellWidget(1, 2), field);
    EXPECT_EQ(m_table->get_value(1, 2), "old");
    EXPECT_EQ(m_table->get_id(1, 2), WZId(7, 3, 2));
    // Growing the grid left (2, 2) with neither item nor field, and its id then reads as -1 in all
    // three parts.
    EXPECT_EQ(m_table->get_id(2, 2), WZId(-1, -1, -1));

    struct Change
    {
        int row, column;
        WZId id;
        std::string text;
    };
    std::vector<Change> changes;
    std::vector<std::pair<int, int>> entered;
    QObject::connect(m_table, &WZTableWidgetQt::text_changed, [&](int row, int column, WZId id, std::string text) {
        changes.push_back({row, column, id, text});
    });
    QObject::connect(m_table, &WZTableWidgetQt::enterPressed,
                     [&](int row, int column) { entered.emplace_back(row, column); });
    // For a cell that holds a field, going to it means giving the field the focus.
    m_table->go_cell(1, 2);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "old") << "focus selects the text";
    // The old text is selected, so the first key replaces it. The signal comes once per key, with
    // "a" and then with "ab", which makes two changes.
    QTest::keyClicks(field, "ab");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back().row, 1);
    EXPECT_EQ(changes.back().column, 2);
    // The signal carries the first part of the id and -1 for the others, although get_id returns
    // the full 7, 3, 2. A receiver cannot compare the two for equality.
    EXPECT_EQ(changes.back().id, WZId(7, -1, -1));
    EXPECT_EQ(changes.back().text, "ab");

    m_table->amend_value(1, 2, "from outside");
    EXPECT_EQ(m_table->get_value(1, 2), "ab") << "a focused field is being edited";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{1, 2}})) << "once, from the field";
    // Taking the focus out of the field ends the editing, so the same amend_value that was ignored
    // above now goes through.
    m_table->setFocus();
    m_table->amend_value(1, 2, "from outside");
    EXPECT_EQ(m_table->get_value(1, 2), "from outside");
}

TEST_F(TableWidget, AmendValueSparesTheCurrentCellAndGoCellStartsEditing)
{
    // The cells have to be editable, or go_cell could make the cell current but no editor would
    // open.
    ASSERT_EQ(m_table->populate(scores(3), WZIdList(), /*read_only=*/false, true), WZErrC_ok);
    m_table->go_cell(2, 0);
    EXPECT_EQ(m_table->currentItem(), m_table->item(2, 0));
    EXPECT_NE(m_table->indexWidget(m_table->model()->index(2, 0)), nullptr) << "an editor is open";
    // The current cell keeps its text while the user may be editing it, and the call reports
    // nothing; the other cell takes the new value.
    m_table->amend_value(2, 0, "changed");
    m_table->amend_value(0, 0, "changed");
    EXPECT_EQ(m_table->get_value(2, 0), "Name 2");
    EXPECT_EQ(m_table->get_value(0, 0), "changed");
    EXPECT_EQ(m_table->get_item(WZId(101, -1, -1), 1), m_table->item(1, 1));
    // Here -1 is compared like any other number and does not stand for every column, unlike in the
    // list of ids that populate selects.
    EXPECT_EQ(m_table->get_item(WZId(101, 0, -1), 1), nullptr) << "all three parts must be equal";
}

TEST_F(TableWidget, ContentsHeightCountsEveryRowAndTheHeaderRow)
{
    WZTable table;
    table.set_column_header(WZTableEntry::plain("A"), 0);
    // One entry in row 2 makes three rows; rows 0 and 1 count towards the height although they
    // were given no entry.
    table.set_entry(WZTableEntry::plain("1"), 0, 2);
    ASSERT_EQ(m_table->populate(table, WZIdList(), true, true), WZErrC_ok);
    for (int row = 0; row < 3; ++row)
        m_table->setRowHeight(row, 30);
    // Three rows of 30 make 90, the header row adds 30, and 5 is added whatever the contents: 125.
    // Without a header item 95 remains, and without rows just the 5.
    EXPECT_EQ(m_table->contents_height(), 125);
    // Taking an item out of a QTableWidget hands its ownership to the caller, so it is deleted
    // here.
    delete m_table->takeHorizontalHeaderItem(0);
    EXPECT_EQ(m_table->contents_height(), 95);
    m_table->setRowCount(0);
    EXPECT_EQ(m_table->contents_height(), 5);
}

TEST_F(TableWidget, TheExportWritesWhatTheWidgetShows)
{
    const std::string path = wztest::temp_dir() + "/table.csv";
    const struct
    {
        const char* name;
        bool headers;
        std::string expected;
    } cases[] = {
        {"headers and cells, quotes doubled", true, ",\"A\",\"B\",\n\"r\",\"x\",\"y\"\"z\",\n"},
        {"no header items: bare commas", false, ",,,\n,\"x\",\"y\"\"z\",\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZTable table;
        table.set_column_header(WZTableEntry::plain("A"), 0);
        table.set_column_header(WZTableEntry::plain("B"), 1);
        table.set_row_header(WZTableEntry::plain("r"), 0);
        table.set_entry(WZTableEntry::plain("x"), 0, 0);
        table.set_entry(WZTableEntry::plain("y\"z"), 1, 0);
        ASSERT_EQ(m_table->populate(table, WZIdList(), true, true), WZErrC_ok);
        if (!c.headers) {
            // With the header items gone their fields are written without quotes. The first line
            // keeps its three commas, one for the corner and one for each column, so the columns
            // still line up.
            delete m_table->takeHorizontalHeaderItem(0);
            delete m_table->takeHorizontalHeaderItem(1);
            delete m_table->takeVerticalHeaderItem(0);
        }
        m_table->confirm_export_csv(path);
        EXPECT_EQ(wztest::read_file(path), c.expected);
    }

    // Cells stay exact, and a cell without an item is an empty field.
    m_table->setRowCount(2);
    m_table->set_cell(1, 0, WZId(), "-3", true, true);
    m_table->set_cell(1, 1, WZId(), "=1+1", true, true);
    // The cell loses its item and is then given a field. The export reads items, so the field's
    // text does not appear and the cell is written as an empty, unquoted field.
    delete m_table->takeItem(0, 0);
    m_table->set_field(0, 0, WZId(), "in a field", false);
    m_table->confirm_export_csv(path);
    EXPECT_EQ(wztest::read_file(path), ",,,\n,,\"y\"\"z\",\n,\"-3\",\"=1+1\",\n");
    m_table->confirm_export_csv(""); // cancelled: nothing happens
}

TEST_F(TableWidget, ExportAsksThePlatformSaveDialogAndACancelWritesNothing)
{
    ASSERT_EQ(m_table->populate(scores(2), WZIdList(), true, true), WZErrC_ok);
    const std::string folder = wztest::temp_dir();
    const std::string chosen = folder + "/chosen.csv";
    for (const QString& answer : {QString::fromStdString(chosen), QString()}) {
        SCOPED_TRACE(answer.isEmpty() ? "cancelled" : "chosen");
        // The first round leaves its file behind; unless it is removed, the cancelled round would
        // find it and seem to have written it.
        QFile::remove(QString::fromStdString(chosen));
        std::vector<QString> asked;
        QWidget* parent = nullptr;
        WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind, QWidget* p, const QString& caption,
                                                const QString& start, const QString& filter) {
            parent = p;
            asked = {caption, start, filter};
            return answer;
        });
        // Cancelling is not an error: both answers give WZErrC_ok, so a caller cannot tell from
        // the result whether a file was written.
        EXPECT_EQ(m_table->export_table(), WZErrC_ok);
        EXPECT_EQ(parent, &m_window);
        const QString proposed = QString::fromStdString(wzapplication()->get_documents_dir() + "/untitled.csv");
        EXPECT_EQ(asked, (std::vector<QString>{"Export CSV File", proposed, "*.csv"}));
        EXPECT_EQ(QFile::exists(QString::fromStdString(chosen)), !answer.isEmpty());
        if (!answer.isEmpty()) {
            EXPECT_EQ(wztest::read_file(chosen), ",\"Name\",\"Score\",\n\"r0\",\"Name 0\",\"000\",\n"
                                                 "\"r1\",\"Name 1\",\"037\",\n");
        }
    }
}

TEST_F(TableWidget, AFailedExportShowsItsFileAndLeavesTheEarlierOneWhole)
{
    // Fifty rows come to far more than the 10 bytes allowed below, so the write is sure to fail
    // part way.
    ASSERT_EQ(m_table->populate(scores(50), WZIdList(), true, true), WZErrC_ok);
    const std::string folder = wztest::temp_dir();
    const std::string earlier = folder + "/earlier.csv";
    wztest::write_file(earlier, "old");
    const struct
    {
        const char* name;
        std::string path;
        bool limited;
    } cases[] = {
        {"the disk fills up", earlier, true},
        {"the folder does not exist", folder + "/missing/out.csv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownErrors shown;
        {
            // The limit lasts until the inner block closes, so it covers the export alone and is
            // lifted before the results are read back.
            std::unique_ptr<wztest::FileSizeLimit> limit;
            if (c.limited)
                limit.reset(new wztest::FileSizeLimit(10));
            m_table->confirm_export_csv(c.path);
        }
        EXPECT_EQ(ShownErrors::texts(), std::vector<std::string>{"Could not write to " + c.path});
        EXPECT_EQ(wzerrorvalue(), 0) << "shown and cleared";
        // Checked in both cases: neither a write cut short nor a path that cannot be opened may
        // touch the earlier file.
        EXPECT_EQ(wztest::read_file(earlier), "old");
    }
}

} // namespace
