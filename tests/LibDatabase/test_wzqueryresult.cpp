// Query result tables.
//   Columns:    a plain field is one column, a date range one per slot, a
//               field of too many slots is refused; finalise makes the first
//               field the row label (none without fields).
//   Summaries:  totals of each column, texts in front; none when not asked.
//   Post:       running totals along a row; subtotals per title prefix.
//   Numbers:    cells that are no numbers add 0, a decimal comma is read.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDate/date/wzlocale.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

namespace {
// A result of the given fields (titles) and rows of cell texts, as a run
// leaves it before finalise: one row identifier per row.
WZQueryResult filled(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows)
{
    // Fields come first and rows after them, and finalise is left to the test, so that a test can
    // still change settings such as the row headers. The result starts with as many columns as
    // there are titles.
    WZQueryResult result;
    for (const auto& title : titles)
        EXPECT_EQ(result.add_field(WZQueryField(title, "a", "v")), WZErrC_ok);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The pointer is handed to the result and not deleted here.
        auto* rowId = new WZQueryId;
        // Numbers from 100 up cannot be mistaken for the row numbers 0, 1, 2 that the finalised
        // cells carry as their ids.
        rowId->add_id(WZId(100 + static_cast<int>(r), -1, -1));
        result.add_id(rowId);
        for (size_t c = 0; c < rows[r].size(); ++c)
            result.set_entry(WZTableEntry::plain(rows[r][c]), static_cast<int>(c), static_cast<int>(r));
    }
    return result;
}

// A negative column reads the row headers, so the same helper checks the labels and the cells from
// top to bottom.
std::vector<std::string> column_texts(const WZTable& table, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < table.get_rows(); ++row)
        texts.push_back(column < 0 ? table.get_row_header(row).get_text() : table.get_entry(column, row).get_text());
    return texts;
}

class WZQueryResultTest : public ::testing::Test
{
protected:
    // Runs after a failed or skipped test too, so changed separators and leftover errors do not
    // reach the next one. The date settings are pinned after the defaults are restored, so that
    // the pinned ones have the last word.
    void TearDown() override
    {
        wzlocale()->set_defaults();
        wztest::pin_date_settings();
        get_wzerror()->clear_all();
    }
};
} // namespace

TEST_F(WZQueryResultTest, RowHeadersTakeTheFirstFieldAndColumnsTheOthersTitles)
{
    // Of the two fields Name moves into the row headers, so one field is left and column 0 is
    // Score.
    WZQueryResult result = filled({"Name", "Score"}, {{"Ann", "7"}, {"Bob", "9"}});
    ASSERT_EQ(result.finalise(), WZErrC_ok);
    ASSERT_EQ(result.get_nfields(), 1);
    EXPECT_EQ(result.get_columns(), 1);
    EXPECT_EQ(result.get_column_header(0).get_text(), "Score");
    EXPECT_EQ(column_texts(result, -1), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(column_texts(result, 0), (std::vector<std::string>{"7", "9"}));
    // Headers and cells carry the row's number as their id, not the 100 and 101 that filled gave
    // the rows.
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(result.get_row_header(r).get_id(), WZId(r, -1, -1));
        EXPECT_EQ(result.get_entry(0, r).get_id(), WZId(r, -1, -1));
    }

    WZQueryResult plain = filled({"Name", "Score"}, {{"Ann", "7"}});
    // Has to come before finalise, which is the step that would take Name out of the columns.
    plain.set_userowheaders(false);
    ASSERT_EQ(plain.finalise(), WZErrC_ok);
    EXPECT_EQ(plain.get_columns(), 2);
    EXPECT_EQ(plain.get_column_header(0).get_text(), "Name");
}

TEST_F(WZQueryResultTest, AResultWithoutFieldsFinalisesUnderRowHeaders)
{
    WZQueryResult result;
    // One row and no field: finalise has no field to use as the label, and must still succeed
    // without leaving an error behind.
    result.add_id(new WZQueryId);
    EXPECT_EQ(result.finalise(), WZErrC_ok);
    EXPECT_EQ(get_wzerror()->error_details(), nullptr);
    EXPECT_EQ(result.get_columns(), 1);
    EXPECT_EQ(result.get_rows(), 1);
}

TEST_F(WZQueryResultTest, ADateRangeFieldGivesOneColumnPerSlotTitledByItsStart)
{
    // A date text without a time takes the time of day of now: pin it.
    const WZDate start = WZDateUtils::read_date("2024-01-01 00:00", nullptr, nullptr);
    // The clock stays pinned to the end of the test, so the bounds of the fields below, which have
    // no time, are read as midnight and match start exactly.
    const wztest::TestClock clock(start);
    WZQueryResult result;
    // For a range the title is a date format that is filled in with the start of each slot. From 1
    // to 29 January are 28 days, which makes four slots of 7 days; the end date opens no fifth.
    const WZQueryField weeks("%d %b", "a", "v", "", WZQueryField::FT_Range, "2024-01-01", "2024-01-29", "7 days");
    ASSERT_EQ(result.add_field(weeks), WZErrC_ok);
    ASSERT_EQ(result.get_nfields(), 4);
    const char* titles[] = {"01 Jan", "08 Jan", "15 Jan", "22 Jan"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(result.get_field_no(i)->get_title(), titles[i]);
        EXPECT_EQ(result.get_field_no(i)->get_date_range().get_start(), start + WZDuration(7 * i, 0, 0));
        EXPECT_EQ(result.get_field_no(i)->get_objects(), "a");
    }

    // A division on a field that is no range gives no column.
    const WZQueryField number("N", "a", "v", "", WZQueryField::FT_Plain, "1", "5", "1");
    // The call reports success although it adds nothing, so the count of four is what shows the
    // outcome.
    EXPECT_EQ(result.add_field(number), WZErrC_ok);
    EXPECT_EQ(result.get_nfields(), 4);

    // Thirty years by the day would be eleven thousand columns.
    const WZQueryField days("Days", "a", "v", "", WZQueryField::FT_Range, "2000-01-01", "2030-01-01", "1 days");
    // The range spans 10958 days, above the limit of 10000. The field is refused as a whole: the
    // count stays at four instead of growing up to the limit.
    const auto [value, text] = dbtest::outcome([&] { return result.add_field(days); });
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(text.find("The field Days gives more than 10000 columns."), std::string::npos) << text;
    EXPECT_EQ(result.get_nfields(), 4);
}

TEST_F(WZQueryResultTest, SummaryRowsTotalEachColumnBehindTheirTexts)
{
    // The first text becomes the row header and the others fill the columns from the left; a
    // column without a text gets its total. Column A gives 1 + 3 = 4.0 and B gives 5 + 7 = 12.0,
    // so with Sum and x the x takes the place of 4.0.
    const struct
    {
        const char* name;
        std::vector<std::string> texts;
        WZQueryResult::E_SummaryType type;
        const char* header;
        std::vector<std::string> cells;
    } cases[] = {
        {"one text heads the totals", {"Total"}, WZQueryResult::ST_Total, "Total", {"4.0", "12.0"}},
        {"texts fill columns first", {"Sum", "x"}, WZQueryResult::ST_Total, "Sum", {"x", "12.0"}},
        {"surplus texts are ignored", {"Sum", "x", "y", "z"}, WZQueryResult::ST_Total, "Sum", {"x", "y"}},
        {"another type leaves cells empty", {"Blank"}, WZQueryResult::ST_Blank, "Blank", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since a summary adds a row to the result it is called on.
        WZQueryResult result = filled({"Name", "A", "B"}, {{"n1", "1", "5"}, {"n2", "3", "7"}});
        ASSERT_EQ(result.finalise(), WZErrC_ok);
        ASSERT_EQ(result.add_summary(c.texts, "%.1f", c.type, true, 42), WZErrC_ok);
        ASSERT_EQ(result.get_rows(), 3);
        // The summary row brings its own row identifier, so there is still one per row.
        ASSERT_EQ(result.get_nids(), 3);
        EXPECT_EQ(result.get_row_header(2).get_text(), c.header);
        EXPECT_EQ(result.get_entry(0, 2).get_text(), c.cells[0]);
        EXPECT_EQ(result.get_entry(1, 2).get_text(), c.cells[1]);
        // Two different ids belong to the new row: its cells carry the row number 2, while its row
        // identifier holds the 42 passed in.
        EXPECT_EQ(result.get_entry(1, 2).get_id(), WZId(2, -1, -1));
        EXPECT_EQ(result.get_id_no(2)->get_id_no(0), WZId(42, -1, -1));
    }

    WZQueryResult untouched = filled({"Name", "A"}, {{"n", "1"}});
    untouched.finalise();
    // Copied after finalise and before the call, so the comparison covers what add_summary alone
    // might change.
    const WZQueryResult before = untouched;
    EXPECT_EQ(untouched.add_summary({"T"}, "%g", WZQueryResult::ST_Total, false, 1), WZErrC_ok);
    EXPECT_EQ(untouched, before);
}

TEST_F(WZQueryResultTest, TotalsReadCellsThatAreNoNumbersAsZeroAndTheLocaleDecimal)
{
    // Both words start like nan and inf, which the C number parser accepts as numbers in either
    // case. They must count as 0, or the total would be nan or inf instead of 2.
    WZQueryResult result = filled({"Name", "A"}, {{"x", "Nancy"}, {"y", "Information"}, {"z", "2"}});
    result.finalise();
    result.add_summary({"T"}, "%g", WZQueryResult::ST_Total, true, 0);
    EXPECT_EQ(result.get_entry(0, 3).get_text(), "2");

    // Skipping here loses the decimal comma part alone; the check above has already run.
    wztest::DecimalCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << wztest::DecimalCommaLocale::skip_reason();
    // The point becomes the group separator because the comma is taken as the decimal sign. 3,5
    // and 1 then add up to 4.5, which is written with the comma again as 4,5.
    wzlocale()->set_groupsep(".");
    wzlocale()->set_decimal(",");
    WZQueryResult decimal = filled({"Name", "A"}, {{"x", "3,5"}, {"y", "1"}});
    decimal.finalise();
    decimal.add_summary({"T"}, "%.1f", WZQueryResult::ST_Total, true, 0);
    EXPECT_EQ(decimal.get_entry(0, 2).get_text(), "4,5");
}

TEST_F(WZQueryResultTest, CumulativeTotalsRunAlongEachRow)
{
    // Row r becomes 1, 1 + 2 = 3 and 3 + 3 = 6. In row s the x adds 0 and keeps its text, so the
    // last cell is 0 + 1 + 1 = 2.
    WZQueryResult result = filled({"Name", "1", "2", "3"}, {{"r", "1", "2", "3"}, {"s", "x", "1", "1"}});
    result.finalise();
    ASSERT_EQ(result.post_process(WZQueryResult::PF_Cumulative, 0, "%g"), WZErrC_ok);
    EXPECT_EQ(result.get_entry(0, 0).get_text(), "1");
    EXPECT_EQ(result.get_entry(1, 0).get_text(), "3");
    EXPECT_EQ(result.get_entry(2, 0).get_text(), "6");
    EXPECT_EQ(result.get_entry(0, 1).get_text(), "x");
    EXPECT_EQ(result.get_entry(2, 1).get_text(), "2");
}

TEST_F(WZQueryResultTest, PrefixTotalsAddOneRowPerSharedPrefix)
{
    // Row i holds the number i + 1, so a total shows which rows were added. In the nested case a.
    // takes rows 1 to 3 and gives 6, a.b. takes the first two and gives 3, and b has no partner
    // and gets no row. The separator stays at the end of the prefix.
    const struct
    {
        const char* name;
        std::vector<std::string> titles;
        std::vector<std::string> headers; // of the added rows
        std::vector<std::string> totals;
    } cases[] = {
        {"a blank ends a prefix", {"North East", "North West", "South"}, {"North "}, {"3"}},
        {"a digit never ends one", {"A-1", "A-2", "A-3"}, {"A-"}, {"6"}},
        {"no separator, no group", {"Alpha", "Alphabet"}, {}, {}},
        {"nested groups in byte order", {"a.b.c", "a.b.d", "a.x", "b"}, {"a.", "a.b."}, {"6", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < c.titles.size(); ++i)
            rows.push_back({c.titles[i], std::to_string(i + 1)});
        WZQueryResult result = filled({"Name", "N"}, rows);
        result.finalise();
        // The added rows stand behind the existing ones, so the first of them has this index.
        const int before = result.get_rows();
        ASSERT_EQ(result.post_process(WZQueryResult::PF_PrefixTotals, 0, "%g"), WZErrC_ok);
        ASSERT_EQ(result.get_rows(), before + static_cast<int>(c.headers.size()));
        ASSERT_EQ(result.get_nids(), result.get_rows());
        for (size_t n = 0; n < c.headers.size(); ++n) {
            const int row = before + static_cast<int>(n);
            EXPECT_EQ(result.get_row_header(row).get_text(), c.headers[n]);
            EXPECT_EQ(result.get_entry(0, row).get_text(), c.totals[n]);
            // The added rows are numbered -10, -20 and so on in their order; being negative, these
            // ids cannot meet those of the rows from filled.
            EXPECT_EQ(result.get_id_no(row)->get_id_no(0), WZId(-10 * (static_cast<int>(n) + 1), -1, -1));
        }
    }

    // Without row headers the title is the first cell; the columns before
    // the summed one repeat the prefix.
    WZQueryResult cells = filled({"Name", "Kind", "N"}, {{"x y", "k", "1"}, {"x z", "k", "2"}});
    cells.set_userowheaders(false);
    cells.finalise();
    // Column 2 is N here, because Name has stayed an ordinary column. Both titles share x with its
    // blank, so the new row reads x and blank twice, then 1 + 2 = 3.
    cells.post_process(WZQueryResult::PF_PrefixTotals, 2, "%g");
    ASSERT_EQ(cells.get_rows(), 3);
    EXPECT_EQ(cells.get_entry(0, 2).get_text(), "x ");
    EXPECT_EQ(cells.get_entry(1, 2).get_text(), "x ");
    EXPECT_EQ(cells.get_entry(2, 2).get_text(), "3");
}

TEST_F(WZQueryResultTest, TitleHelpersMatchStartsAndCount)
{
    // The start comes first and the full text second. An empty start matches, and a start longer
    // than the text does not.
    EXPECT_TRUE(match_start("", "abc"));
    EXPECT_TRUE(match_start("ab", "abc"));
    EXPECT_FALSE(match_start("bc", "abc"));
    EXPECT_FALSE(match_start("abcd", "abc"));
    EXPECT_EQ(title_matches("N", {"North", "Nut", "South"}), 2);
    EXPECT_TRUE(already_found("b", {"a", "b"}));
    EXPECT_FALSE(already_found("c", {"a", "b"}));
}

TEST_F(WZQueryResultTest, CopiesAreIndependentAndANullRowIdIsRefused)
{
    WZQueryResult result = filled({"Name", "A"}, {{"n", "1"}});
    result.set_prompt({"p"});
    WZQueryResult copy(result);
    EXPECT_EQ(copy, result);
    // Adding to the copy must leave the original with its one row identifier, so the two do not
    // share a list.
    copy.add_id(new WZQueryId);
    EXPECT_NE(copy, result);
    EXPECT_EQ(result.get_nids(), 1);

    // A null identifier is turned down with a warning and an error text, and the count stays at
    // one, so no empty slot gets between rows and identifiers.
    const auto [value, text] = dbtest::outcome([&] { return result.add_id(nullptr); });
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_NE(text.find("Assertion Failed: nentry != nullptr"), std::string::npos) << text;
    EXPECT_EQ(result.get_nids(), 1);

    // Fields and row identifiers go, but the prompt values outlive clear.
    result.clear();
    EXPECT_EQ(result.get_nfields(), 0);
    EXPECT_EQ(result.get_nids(), 0);
    EXPECT_EQ(result.get_prompt(), std::vector<std::string>{"p"});
}
