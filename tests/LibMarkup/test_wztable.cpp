// Text tables and their data handlers.
//   Shape:     the table grows to reach what is stored, shrinks only through
//              set_size and remove_column; reads outside give the first cell.
//   Columns:   with every column removed, reads give an empty cell and edits
//              grow the table back to one column.
//   Sorting:   rows go in byte order of one column or of the row headers,
//              equal texts in their order; row handlers stay in place; cells
//              keep id, colour and unit as rows grow and move.
//   Export:    the CSV text is exact; a failed write reports and leaves the
//              earlier file whole.
//   Handlers:  the range handler colours by its limits and records the
//              numbers it sees, the first one replacing both records.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerror.h"
#include "LibMarkup/table/wzdatahandlerrange.h"
#include "LibMarkup/table/wztable.h"
#include "tests/LibMarkup/markupfixture.h"
#include "tests/common/wztest.h"

#include <sstream>

namespace {
// Adds nothing to the base fixture; it groups the tests of WZTable and its handlers. Tests that
// provoke a failure read the pending error through pending_text and then clear it themselves.
class WZTableTest : public MarkupTest
{};

// For tests where only the text matters. Those that check id, colour or unit build the entry with
// its full constructor.
WZTableEntry cell(const std::string& text)
{
    return WZTableEntry::plain(text);
}

// The colour of a new cell, and of one whose handler found nothing to colour.
const WZColour C_White(100, 100, 100, 100);
// The three colours expected from the range handler are written out here instead of being read
// from it, so a change of its colours makes these tests fail.
const WZColour C_Below(80, 80, 100, 100);
const WZColour C_Within(80, 100, 80, 100);
const WZColour C_Above(100, 80, 80, 100);

// A negative column reads the row headers, matching the way sort(-1) picks them as its key.
std::vector<std::string> column_texts(const WZTable& table, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < table.get_rows(); ++row)
        texts.push_back(column < 0 ? table.get_row_header(row).get_text() : table.get_entry(column, row).get_text());
    return texts;
}

// A table of one column holding the texts, each row headed "h" + its text.
WZTable column_of(const std::vector<std::string>& texts)
{
    WZTable table;
    // A new table already has one row and one column, so the first text fills an existing cell and
    // the later ones add rows. An empty list would still leave one row.
    for (size_t i = 0; i < texts.size(); ++i) {
        table.set_entry(cell(texts[i]), 0, static_cast<int>(i));
        table.set_row_header(cell("h" + texts[i]), static_cast<int>(i));
    }
    return table;
}

// Gives an empty string when no error is pending. Reading does not clear the error, so a test must
// call clear_all before it provokes the next one.
std::string pending_text()
{
    WZError* error = get_wzerror();
    return error->is_error() ? error->get_details(WZErrAspectSystem) : std::string();
}
} // namespace

TEST_F(WZTableTest, StoringBeyondTheTableGrowsItWithNewCellsAndPlainHandlers)
{
    WZTable table;
    EXPECT_EQ(table.get_columns(), 1);
    EXPECT_EQ(table.get_rows(), 1);
    // The table is still one by one, so this outside read answers with its first cell, which is
    // new and therefore white.
    EXPECT_EQ(table.get_entry(5, 5).get_colour(), C_White);

    const WZTableEntry e("x", WZId(7, 1, 2), WZColour(10, 20, 30, 40), 3);
    table.set_entry(e, 3, 2);
    // Column 3 and row 2 count from zero, hence four columns and three rows. The asserts stop the
    // test before the loops rely on that size.
    ASSERT_EQ(table.get_columns(), 4);
    ASSERT_EQ(table.get_rows(), 3);
    EXPECT_EQ(table.get_entry(3, 2), e);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table.get_column_header(c), WZTableEntry::new_cell());
        ASSERT_NE(table.get_column_data_handler(c), nullptr);
        for (int r = 0; r < 3; ++r) {
            // Passes over the one cell that was stored; growth must have filled all the others
            // with new cells.
            if (c != 3 || r != 2) {
                EXPECT_EQ(table.get_entry(c, r), WZTableEntry::new_cell()) << c << "," << r;
            }
        }
    }
    for (int r = 0; r < 3; ++r)
        EXPECT_NE(table.get_row_data_handler(r), nullptr);

    // A snapshot taken before four edits at negative positions. Equality with it afterwards shows
    // that none of them stored anything or changed the size.
    const WZTable before = table;
    table.set_entry(e, -1, 0);
    table.set_column_header(e, -1);
    table.set_row_header(e, -3);
    table.set_column_data_handler(new WZDataHandlerRange(1, 2), -1);
    EXPECT_EQ(table, before);
}

TEST_F(WZTableTest, ResizingKeepsWhatRemainsAndNeverGoesBelowOneByOne)
{
    WZTable table;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            table.set_entry(cell(std::to_string(c) + std::to_string(r)), c, r);
    // Each text is the column digit followed by the row digit, so "10" and "11" are column 1 in
    // rows 0 and 1. Cutting to two by two must leave them where they were.
    table.set_size(2, 2);
    ASSERT_EQ(table.get_columns(), 2);
    ASSERT_EQ(table.get_rows(), 2);
    EXPECT_EQ(column_texts(table, 1), (std::vector<std::string>{"10", "11"}));
    table.set_size(3, 3);
    // This position held "22" before the table was cut. Growing again makes a new cell, so content
    // lost by shrinking does not come back.
    EXPECT_EQ(table.get_entry(2, 2), WZTableEntry::new_cell());
    // Counts of zero and below are raised to one in each direction, which is why the cell "00"
    // survives.
    table.set_size(0, -5);
    EXPECT_EQ(table.get_columns(), 1);
    EXPECT_EQ(table.get_rows(), 1);
    EXPECT_EQ(table.get_entry(0, 0).get_text(), "00");
}

TEST_F(WZTableTest, RemovingAColumnShiftsTheLaterOnesDown)
{
    WZTable table;
    for (int c = 0; c < 3; ++c) {
        table.set_column_header(cell("H" + std::to_string(c)), c);
        table.set_entry(cell("c" + std::to_string(c)), c, 0);
    }
    // The pointer is kept so that the handler can be recognised by its address after the columns
    // shift.
    WZDataHandler* second = new WZDataHandlerRange(1, 2);
    table.set_column_data_handler(second, 1);
    // Column 1 becomes column 0 and column 2 becomes column 1. Header, cells and data handler must
    // shift together, or a column would be processed by its neighbour's handler.
    table.remove_column(0);
    ASSERT_EQ(table.get_columns(), 2);
    EXPECT_EQ(table.get_column_header(0).get_text(), "H1");
    EXPECT_EQ(table.get_entry(1, 0).get_text(), "c2");
    EXPECT_EQ(table.get_column_data_handler(0), second);
    // Two columns are left, so index 2 is now just past the end. Both this and -1 are ignored.
    table.remove_column(2);
    table.remove_column(-1);
    EXPECT_EQ(table.get_columns(), 2);
}

TEST_F(WZTableTest, WithEveryColumnRemovedReadsAreEmptyAndEditsGrowOneColumn)
{
    WZTable table;
    table.set_entry(cell("a"), 1, 1);
    // The entry at column 1, row 1 made the table two by two. After the first removal the
    // remaining column has index 0, so the same call removes it too.
    table.remove_column(0);
    table.remove_column(0);
    // remove_column can go down to no columns at all, while set_size stops at one. The rows, their
    // headers and their handlers remain.
    ASSERT_EQ(table.get_columns(), 0);
    EXPECT_EQ(table.get_rows(), 2);
    // There is no first cell left to answer an outside read, so the table has to supply an empty
    // one.
    EXPECT_EQ(table.get_entry(0, 0), WZTableEntry::new_cell());
    EXPECT_EQ(table.get_column_header(3), WZTableEntry::new_cell());
    EXPECT_EQ(table.get_column_data_handler(0), nullptr);
    EXPECT_NE(table.get_row_data_handler(1), nullptr);
    // Both kinds of header are in use by default. The first line holds only the empty corner field
    // and its comma; each of the two rows then gives its empty header in quotes.
    EXPECT_EQ(table.to_csv(), ",\n\"\",\n\"\",\n");
    // Sorting by row headers needs no column. This and the copying and dumping below mainly check
    // that code walking the columns copes with none.
    table.sort(-1);
    WZTable copy;
    copy = table;
    EXPECT_EQ(copy, table);
    std::ostringstream dumped;
    dumped << table;

    // Row 1 still exists, so only a column has to be made before there is an entry to edit.
    table.edit_entry(0, 1).set_text("back");
    ASSERT_EQ(table.get_columns(), 1);
    EXPECT_EQ(table.get_entry(0, 1).get_text(), "back");
    // Goes back to no columns, so that editing a header is also tried from that state.
    table.remove_column(0);
    table.edit_column_header(0).set_text("H");
    EXPECT_EQ(table.get_columns(), 1);
    EXPECT_EQ(table.get_column_header(0).get_text(), "H");
}

TEST_F(WZTableTest, SortingOrdersBytesStablyAndLeavesRowHandlersInPlace)
{
    WZTable table = column_of({"9", "10", "B", "a"});
    table.sort(0);
    EXPECT_EQ(column_texts(table, 0), (std::vector<std::string>{"10", "9", "B", "a"}));
    EXPECT_EQ(column_texts(table, -1), (std::vector<std::string>{"h10", "h9", "hB", "ha"}));

    // Equal texts keep their order; the second column tells them apart.
    WZTable equal = column_of({"b", "a", "b", "a"});
    // The starting row number goes into column 1, where it identifies each row after sorting on
    // column 0.
    for (int r = 0; r < 4; ++r)
        equal.set_entry(cell(std::to_string(r)), 1, r);
    // Handlers belong to row positions, not to the rows' content. Their addresses are noted before
    // the sort and must be found at the same positions after it.
    std::vector<WZDataHandler*> handlers;
    for (int r = 0; r < 4; ++r)
        handlers.push_back(equal.get_row_data_handler(r));
    equal.sort(0);
    // The "a" rows started at 1 and 3 and the "b" rows at 0 and 2. A stable sort keeps each pair
    // in that order, giving 1, 3, 0, 2.
    EXPECT_EQ(column_texts(equal, 1), (std::vector<std::string>{"1", "3", "0", "2"}));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(equal.get_row_data_handler(r), handlers[static_cast<size_t>(r)]);

    WZTable byHeader = column_of({"x", "y"});
    // The new headers run against the order of the cells: "x" gets "2" and "y" gets "1". Only a
    // sort by header can put "y" first.
    byHeader.set_row_header(cell("2"), 0);
    byHeader.set_row_header(cell("1"), 1);
    byHeader.sort(-1);
    EXPECT_EQ(column_texts(byHeader, 0), (std::vector<std::string>{"y", "x"}));

    const WZTable before = byHeader;
    // Valid sort columns run from -1 to one less than the column count. The values just outside
    // both ends must leave the table as it was.
    byHeader.sort(-2);
    byHeader.sort(byHeader.get_columns());
    EXPECT_EQ(byHeader, before);
}

TEST_F(WZTableTest, CellsKeepTheirIdColourAndUnitWhileTheTableGrowsAndSorts)
{
    // Enough rows for the storage to move several times as it grows; each
    // cell and header is told apart by every part of it.
    const int rows = 200;
    auto entry = [](int n, const std::string& text) {
        // The id and the unit carry the whole number, while the colour repeats every 100 entries.
        // An entry that lost or swapped any one part would compare unequal.
        return WZTableEntry(text, WZId(n, n + 1, n + 2), WZColour(n % 100, 1, 2, 50), n);
    };
    WZTable table;
    for (int r = 0; r < rows; ++r) {
        // 37 and 200 share no factor, so the products visit every remainder once: row 0 gets 0,
        // row 1 gets 37 and row 6 gets 222 - 200 = 22.
        const int key = (r * 37) % rows; // every number once, out of order
        // Adding 1000 gives every key four digits, 1000 to 1199, so byte order agrees with number
        // order. Bare numbers would put "10" before "9".
        table.set_entry(entry(key, std::to_string(1000 + key)), 0, r);
        // The offsets keep the three kinds apart: first column 0 to 199, second column 200 to 399,
        // row headers 400 to 599. A value that landed in the wrong place would be noticed.
        table.set_entry(entry(key + rows, "second"), 1, r);
        table.set_row_header(entry(key + 2 * rows, "header"), r);
    }
    ASSERT_EQ(table.get_rows(), rows);
    table.sort(0);
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        // Sorted, row r holds key r, so the whole expected entry can be built again from the row
        // number.
        EXPECT_EQ(table.get_entry(0, r), entry(r, std::to_string(1000 + r)));
        EXPECT_EQ(table.get_entry(1, r), entry(r + rows, "second"));
        EXPECT_EQ(table.get_row_header(r), entry(r + 2 * rows, "header"));
    }
}

TEST_F(WZTableTest, CsvTextIsExactForEachHeaderChoice)
{
    WZTable table;
    table.set_column_header(cell("A"), 0);
    table.set_column_header(cell("B"), 1);
    table.set_row_header(cell("r"), 0);
    table.set_entry(cell("x"), 0, 0);
    table.set_entry(cell("y\"z"), 1, 0);
    const struct
    {
        const char* name;
        bool columnHeaders, rowHeaders;
        // Every field is followed by a comma, the last one included. The unquoted empty corner
        // appears only when both headers are on, and the quote in y"z is doubled inside its field.
        const char* expect;
    } cases[] = {
        {"both headers", true, true, ",\"A\",\"B\",\n\"r\",\"x\",\"y\"\"z\",\n"},
        {"column headers only", true, false, "\"A\",\"B\",\n\"x\",\"y\"\"z\",\n"},
        {"row headers only", false, true, "\"r\",\"x\",\"y\"\"z\",\n"},
        {"no headers", false, false, "\"x\",\"y\"\"z\",\n"},
    };
    const std::string path = wztest::temp_dir() + "/table.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.set_usecolumnheaders(c.columnHeaders);
        table.set_userowheaders(c.rowHeaders);
        // All cases write to the same path, so each export must replace the file completely; text
        // left from the longer first case would break the later comparisons.
        EXPECT_EQ(table.export_table(path), WZErrC_ok);
        EXPECT_EQ(wztest::read_file(path), c.expect);
    }

    // No spreadsheet escaping: a number stays a number, separators stay in
    // their quotes.
    WZTable raw;
    raw.set_usecolumnheaders(false);
    raw.set_userowheaders(false);
    raw.set_entry(cell("-3"), 0, 0);
    raw.set_entry(cell("=1+1"), 1, 0);
    raw.set_entry(cell("a,b\nc"), 2, 0);
    // The line break stays inside the quoted field, so this single row covers two lines of text.
    EXPECT_EQ(raw.to_csv(), "\"-3\",\"=1+1\",\"a,b\nc\",\n");
}

TEST_F(WZTableTest, AFailedExportReportsAndLeavesTheEarlierFileWhole)
{
    WZTable table;
    // The CSV text of 200 rows is far longer than the 64 bytes allowed below, so the export cannot
    // be completed.
    for (int r = 0; r < 200; ++r)
        table.set_entry(cell("row " + std::to_string(r)), 0, r);
    const std::string path = wztest::temp_dir() + "/earlier.csv";
    wztest::write_file(path, "earlier\n");
    int value = 0;
    {
        // The inner block ends the life of the limit before the file is read back and the next
        // export is tried.
        wztest::FileSizeLimit limit(64);
        value = table.export_table(path);
    }
    // A failed export returns a warning value and leaves a pending message that names the path.
    // Both are checked, since callers may look at either.
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(pending_text().find("Could not create the file " + path), std::string::npos) << pending_text();
    // Cleared so that the second failure is judged by its own message and not by this one.
    get_wzerror()->clear_all();
    EXPECT_EQ(wztest::read_file(path), "earlier\n");

    // The folder in this path was not made, so here the export fails before any content can be
    // written, not part of the way through.
    const std::string nowhere = wztest::temp_dir() + "/missing/table.csv";
    value = table.export_table(nowhere);
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(pending_text().find("Could not create the file " + nowhere), std::string::npos) << pending_text();
    get_wzerror()->clear_all();
    EXPECT_TRUE(wztest::read_file(nowhere).empty());
}

TEST_F(WZTableTest, HtmlCarriesTextsAndTitlesOnlyWhenColumnHeadersAreUsed)
{
    WZTable table;
    table.set_column_header(cell("Title"), 0);
    table.set_row_header(cell("Row"), 0);
    table.set_entry(WZTableEntry("Cell", WZId(1, 1, 1), WZColour(10, 10, 10, 100), 2), 0, 0);
    const std::string both = table.to_html();
    EXPECT_NE(both.find("<th><p>Title</p>"), std::string::npos) << both;
    // A missing text makes find return npos, the largest value, so this also fails if the row
    // header is absent.
    EXPECT_LT(both.find("Row"), both.find("Cell"));
    table.set_usecolumnheaders(false);
    table.set_userowheaders(false);
    const std::string none = table.to_html();
    // The search text has no closing bracket, so it matches any tag that begins this way, with or
    // without attributes.
    EXPECT_EQ(none.find("<th"), std::string::npos) << none;
    EXPECT_EQ(none.find("Row"), std::string::npos) << none;
    EXPECT_NE(none.find("Cell"), std::string::npos) << none;
}

TEST_F(WZTableTest, CopiesCompareEqualWhateverTheKindOfTheirHandlers)
{
    WZTable source;
    source.set_column_data_handler(new WZDataHandlerRange(10, 20), 0);
    // 25 lies above the limit of 20, so the column's handler colours the cell as it is stored. The
    // colour then belongs to the entry, which is why a copy can keep it.
    source.set_entry(cell("25"), 0, 0);
    WZTable copy;
    copy = source;
    EXPECT_EQ(copy, source);
    // The copy's handlers are plain ones; the cell keeps its colour.
    EXPECT_EQ(copy.get_entry(0, 0).get_colour(), C_Above);
    // Under the source's limits 5 would turn C_Below. It stays white here because the copy did not
    // take over the range handler.
    copy.set_entry(cell("5"), 0, 0);
    EXPECT_EQ(copy.get_entry(0, 0).get_colour(), C_White);

    WZTable plain;
    plain.set_entry(cell("word"), 0, 0);
    WZTable ranged;
    ranged.set_column_data_handler(new WZDataHandlerRange(1, 2), 0);
    // A word is not a number, so the range handler leaves it white. A coloured cell would make the
    // tables unequal for a reason other than their handlers.
    ranged.set_entry(cell("word"), 0, 0);
    EXPECT_EQ(plain, ranged);
    ranged.set_entry(cell("word"), 1, 0);
    EXPECT_NE(plain, ranged);
}

TEST_F(WZTableTest, RangeHandlerColoursByItsLimitsAndRecordsWhatItSees)
{
    WZTable table;
    // The pointer is kept to read the records while the table runs the handler on each stored
    // cell.
    auto* range = new WZDataHandlerRange(10, 20);
    table.set_column_data_handler(range, 0);
    // Before any number is seen the minimum lies above the maximum, a state no recorded number can
    // produce.
    EXPECT_DOUBLE_EQ(range->get_recordedmin(), 1e11);
    EXPECT_DOUBLE_EQ(range->get_recordedmax(), -1e11);
    // Both limits count as within the range. Text that does not start like a number, even " 30"
    // with its blank, stays white and is not recorded; a leading minus is enough to be treated as
    // a number.
    const struct
    {
        const char* name;
        const char* text;
        WZColour colour;
    } cases[] = {
        {"below", "5", C_Below},
        {"the lower limit", "10", C_Within},
        {"the upper limit", "20", C_Within},
        {"above", "25", C_Above},
        {"empty", "", C_White},
        {"letters", "abc", C_White},
        {"a leading blank", " 30", C_White},
        {"a minus and a letter", "-x", C_Below},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.set_entry(cell(c.text), 0, row);
        EXPECT_EQ(table.get_entry(0, row).get_colour(), c.colour);
        EXPECT_EQ(table.get_entry(0, row).get_text(), c.text);
        ++row;
    }
    // The smallest real number stored is 5. The 0 comes from "-x", which is taken as a number of
    // value 0 and so is also coloured as below 10.
    EXPECT_DOUBLE_EQ(range->get_recordedmin(), 0);
    EXPECT_DOUBLE_EQ(range->get_recordedmax(), 25);

    // The row's handler sees the cell after the column's, so its colour wins.
    table.set_row_data_handler(new WZDataHandlerRange(WZDataHandlerRange::C_NoRange, 1), 0);
    table.set_entry(cell("5"), 0, 0);
    EXPECT_EQ(table.get_entry(0, 0).get_colour(), C_Above);
}

TEST_F(WZTableTest, RangeHandlerRecordsNumbersBeyondItsStartingValues)
{
    // The first two cases lie wholly beyond the starting records of 1e11 and -1e11. If the first
    // number were merely compared with them, the minimum would stay 1e11 for the positives and the
    // maximum -1e11 for the negatives.
    const struct
    {
        const char* name;
        std::vector<const char*> texts;
        double min, max;
    } cases[] = {
        {"large positives", {"2e11", "3e11"}, 2e11, 3e11},
        {"large negatives", {"-3e11", "-2e11"}, -3e11, -2e11},
        {"one number", {"-3"}, -3, -3},
        {"no limits", {"7", "1"}, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each case, because records carry on from one number to the next. Made
        // without limits, it finds every number within the range.
        WZDataHandlerRange range;
        for (const char* text : c.texts) {
            WZTableEntry entry = cell(text);
            // Called directly, without a table; the handler changes the entry it is given.
            range.process(entry);
            EXPECT_EQ(entry.get_colour(), C_Within);
        }
        EXPECT_DOUBLE_EQ(range.get_recordedmin(), c.min);
        EXPECT_DOUBLE_EQ(range.get_recordedmax(), c.max);
    }
}
