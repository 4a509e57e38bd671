// Markup tables.
//   Growing:  cells and titles grow the table with empty cells; negative
//             positions and counts change nothing; reads outside give the
//             empty cell.
//   Titles:   any title with data, even an empty text, makes a titles row.
//   Sorting:  rows are ordered by the bytes of one column's text.
//   Copies:   a copy is independent of its source; cells compare by their
//             paragraphs.
#include "LibMarkup/markup/wzmarkuptable.h"
#include "tests/LibMarkup/markupfixture.h"

#include <functional>
#include <memory>
#include <set>

namespace {
// Adds nothing to the base fixture. The name groups the tests, and the inherited errors object
// lets some of them show that a refused position or an outside read reports nothing.
class WZMarkupTableTest : public MarkupTest
{};

// Takes the column before the row, as get_cell does. A position outside the table reads the empty
// cell instead of failing, so a mistaken index shows only as unexpected text.
std::string text_at(const WZMarkupTable& table, int column, int row)
{
    return table.get_cell(column, row).get_paragraph().get_raw_text();
}

// Returns one text per row, so comparing the result with a list checks the row count as well as
// the order.
std::vector<std::string> column_texts(const WZMarkupTable& table, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < table.get_nrows(); ++row)
        texts.push_back(text_at(table, column, row));
    return texts;
}

// Column 0 holds the keys, column 1 the row each key started in.
WZMarkupTable keyed_table(const std::vector<std::string>& keys)
{
    WZMarkupTable table;
    // No size is set first because each stored cell grows the table. With no keys the loop does
    // not run and the table keeps no rows and no columns.
    for (size_t row = 0; row < keys.size(); ++row) {
        table.set_cell(keys[row], 0, static_cast<int>(row));
        // The starting row is stored as text beside its key, so a test can tell after a sort where
        // each row came from, even when two keys are equal.
        table.set_cell(std::to_string(row), 1, static_cast<int>(row));
    }
    return table;
}
} // namespace

TEST_F(WZMarkupTableTest, SettingACellGrowsTheTableWithEmptyCells)
{
    WZMarkupTable table;
    WZMarkupTableCell* cell = table.set_cell("x", 2, 1);
    ASSERT_NE(nullptr, cell);
    // Positions count from zero, so storing at column 2, row 1 needs three columns and two rows.
    EXPECT_EQ(3, table.get_ncolumns());
    EXPECT_EQ(2, table.get_nrows());
    EXPECT_FALSE(table.has_titles()) << "columns made for cells have no titles";
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(row == 1 && column == 2, table.get_cell(column, row).has_data()) << column << "," << row;
    }

    table.set_columns(5);
    EXPECT_EQ(5, table.get_ncolumns());
    // An empty cell inside the table and the answer to an outside read both have no data, so only
    // their addresses tell them apart. Column -1 is sure to give the outside answer.
    EXPECT_NE(&table.get_cell(-1, 0), &table.get_cell(4, 1)) << "existing rows get cells for new columns";
    table.set_rows(3);
    EXPECT_NE(&table.get_cell(-1, 0), &table.get_cell(4, 2)) << "new rows have a cell per column";

    // Counts below the current size are requests already met: asking for 1 column when there are 5
    // leaves all 5. Negative counts are ignored in the same way.
    table.set_columns(1);
    table.set_rows(1);
    table.set_columns(-1);
    table.set_rows(-1);
    EXPECT_EQ(5, table.get_ncolumns()) << "nothing is ever removed";
    EXPECT_EQ(3, table.get_nrows());
}

// A refused position gives a null pointer, so a caller that chains a call on the result must be
// sure the position is not negative.
TEST_F(WZMarkupTableTest, NegativePositionsGiveNullAndChangeNothing)
{
    WZMarkupTable table;
    EXPECT_EQ(nullptr, table.set_title("a", -1));
    EXPECT_EQ(nullptr, table.set_cell("a", -1, 0));
    EXPECT_EQ(nullptr, table.set_cell("a", 0, -1));
    // Each set_cell call above had one valid coordinate. The size must still be zero both ways, so
    // a position is refused before the table grows along either direction.
    EXPECT_EQ(0, table.get_ncolumns());
    EXPECT_EQ(0, table.get_nrows());
    EXPECT_TRUE(errors.text().empty()) << errors.text();
}

TEST_F(WZMarkupTableTest, ReadsOutsideTheTableGiveTheEmptyCell)
{
    WZMarkupTable table;
    // The title at column 2 makes three columns and the cell below makes two rows. The case names
    // count on this size: column 3 is the first one past the end.
    table.set_title("A", 2);
    table.set_cell("x", 0, 1);
    const struct
    {
        const char* name;
        // The readers return a reference, and each lambda spells out that return type. Without it
        // the lambda would return a copy, and the reference handed on would refer to a cell that
        // no longer exists.
        std::function<const WZMarkupTableCell&()> read;
    } cases[] = {
        {"cell at column -1", [&]() -> const WZMarkupTableCell& { return table.get_cell(-1, 0); }},
        {"cell at column 3 of 3", [&]() -> const WZMarkupTableCell& { return table.get_cell(3, 0); }},
        {"cell at row 5 of 2", [&]() -> const WZMarkupTableCell& { return table.get_cell(0, 5); }},
        {"cell at row -1", [&]() -> const WZMarkupTableCell& { return table.get_cell(0, -1); }},
        {"title 7 of 3", [&]() -> const WZMarkupTableCell& { return table.get_title(7); }},
        {"title -1", [&]() -> const WZMarkupTableCell& { return table.get_title(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WZMarkupTableCell& cell = c.read();
        EXPECT_FALSE(cell.has_data());
        EXPECT_EQ(0, cell.get_paragraph().get_nelements());
    }
    EXPECT_TRUE(errors.text().empty()) << errors.text();
}

TEST_F(WZMarkupTableTest, AnyTitleWithDataMakesATitlesRow)
{
    WZMarkupTable table;
    // Making columns is not enough for a titles row; a title must also be given data.
    table.set_columns(2);
    EXPECT_FALSE(table.has_titles());
    WZMarkupTableCell* title = table.set_title("", 0);
    ASSERT_NE(nullptr, title);
    EXPECT_TRUE(table.has_titles()) << "an empty text is data";
    EXPECT_EQ(2, table.get_ncolumns());
}

TEST_F(WZMarkupTableTest, SettingAgainReplacesTheContentAndKeepsTheColours)
{
    WZMarkupTable table;
    // set_cell and set_title return the stored cell, so colours can be set on the result directly.
    table.set_cell("x", 0, 0)->set_background("yellow");
    table.set_title("A", 0)->set_foreground("red");
    table.set_cell("y", 0, 0);
    table.set_title("B", 0);
    // One element shows that the second text took the place of the first and was not added after
    // it.
    EXPECT_EQ(1, table.get_cell(0, 0).get_paragraph().get_nelements());
    EXPECT_EQ("y", text_at(table, 0, 0));
    EXPECT_EQ("yellow", table.get_cell(0, 0).get_background());
    EXPECT_EQ("B", table.get_title(0).get_paragraph().get_raw_text());
    EXPECT_EQ("red", table.get_title(0).get_foreground());
}

TEST_F(WZMarkupTableTest, SortOrdersRowsByTheBytesOfOneColumn)
{
    WZMarkupTable table = keyed_table({"b", "A", "a", "10", "9"});
    table.set_title("Key", 0);
    EXPECT_EQ(WZErrC_ok, table.sort(0));
    // Text order is not number order: "10" precedes "9" because the byte for 1 is smaller than the
    // byte for 9. Capitals come before small letters for the same reason.
    EXPECT_EQ((std::vector<std::string>{"10", "9", "A", "a", "b"}), column_texts(table, 0));
    // The second column lists the starting rows: "10" began in row 3, "9" in row 4, "A" in row 1,
    // "a" in row 2 and "b" in row 0.
    EXPECT_EQ((std::vector<std::string>{"3", "4", "1", "2", "0"}), column_texts(table, 1)) << "whole rows move";
    EXPECT_EQ("Key", table.get_title(0).get_paragraph().get_raw_text()) << "titles stay";

    // The byte C3 is 195 unsigned but -61 as a signed char. A signed comparison would put that key
    // before "z", which is 122.
    WZMarkupTable bytes = keyed_table({"\xC3\xA9", "z", "", "ab", "a"});
    bytes.sort(0);
    EXPECT_EQ((std::vector<std::string>{"", "a", "ab", "z", "\xC3\xA9"}), column_texts(bytes, 0))
        << "bytes compare unsigned; a prefix comes first";
}

TEST_F(WZMarkupTableTest, SortKeepsRowsWithEqualKeysAfterSmallerOnes)
{
    WZMarkupTable table = keyed_table({"x", "x", "a"});
    table.sort(0);
    EXPECT_EQ((std::vector<std::string>{"a", "x", "x"}), column_texts(table, 0));
    EXPECT_EQ("2", text_at(table, 1, 0));
    // A set accepts the two "x" rows in either order, so this test asks only that both survive and
    // follow "a". It does not promise that equal keys keep their order.
    EXPECT_EQ((std::set<std::string>{"0", "1"}), (std::set<std::string>{text_at(table, 1, 1), text_at(table, 1, 2)}));
}

TEST_F(WZMarkupTableTest, SortOutsideTheColumnsChangesNothing)
{
    const struct
    {
        const char* name;
        int column;
        std::vector<std::string> keys;
    } cases[] = {
        {"column beyond the last", 5, {"b", "a", "c"}},
        {"column equal to the count", 2, {"b", "a", "c"}},
        {"negative column", -1, {"b", "a", "c"}},
        {"no rows", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupTable table = keyed_table(c.keys);
        // Without keys the table has no columns either. This gives it two, so that column 0 exists
        // in the last case and only the rows are lacking.
        table.set_columns(2);
        // The result is the ok code although nothing was sorted, so a caller cannot learn from it
        // that the column was out of range.
        EXPECT_EQ(WZErrC_ok, table.sort(c.column));
        EXPECT_EQ(c.keys, column_texts(table, 0));
    }
}

TEST_F(WZMarkupTableTest, CopiesAreIndependentOfTheirSource)
{
    WZMarkupTable source = keyed_table({"a", "b"});
    source.set_title("T", 0);
    const struct
    {
        const char* name;
        // Each case builds its copy only when called, and all of them copy the same source. A
        // change that leaked back from one copy would also upset the cases after it.
        std::function<std::unique_ptr<WZMarkupTable>()> copy;
    } cases[] = {
        {"copy constructor", [&] { return std::make_unique<WZMarkupTable>(source); }},
        {"clone", [&] { return std::unique_ptr<WZMarkupTable>(dynamic_cast<WZMarkupTable*>(source.clone())); }},
        {"assignment over a bigger table",
         [&] {
             // The target starts with three rows and, through the title at column 3, four columns.
             // Assignment has to drop the surplus, unlike set_rows and set_columns, to reach the
             // two by two checked below.
             auto target = std::make_unique<WZMarkupTable>(keyed_table({"x", "y", "z"}));
             target->set_title("old", 3);
             *target = source;
             return target;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WZMarkupTable> copy = c.copy();
        // The cast in the clone case gives null if the clone is of another type, so this must stop
        // the test before the pointer is used.
        ASSERT_NE(nullptr, copy);
        EXPECT_TRUE(*copy == source);
        EXPECT_EQ(2, copy->get_ncolumns());
        EXPECT_EQ(2, copy->get_nrows());
        copy->set_cell("changed", 0, 0);
        copy->set_title("changed", 0);
        // Row 2 is new to the copy. If the rows were shared, the source would now count three.
        copy->set_cell("new row", 0, 2);
        EXPECT_EQ(2, source.get_nrows());
        EXPECT_EQ("a", text_at(source, 0, 0));
        EXPECT_EQ("T", source.get_title(0).get_paragraph().get_raw_text());
    }
}

TEST_F(WZMarkupTableTest, CellsCompareByTheirParagraphsOnly)
{
    WZMarkupTableCell a, b;
    a.get_paragraph() = WZMarkupParagraph("x", 0, 0);
    b.get_paragraph() = WZMarkupParagraph("x", 0, 0);
    b.set_background("yellow");
    EXPECT_TRUE(a == b) << "cell colours take no part";
    // The header level belongs to the paragraph, so it does count in the comparison, while the
    // background set on the cell does not.
    b.get_paragraph().set_header_level(1);
    EXPECT_FALSE(a == b);
}
