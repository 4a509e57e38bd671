// The query result view.
//   Selection: the grid's selection becomes result rows and their first
//              objects, whatever order the grid is sorted in; signals only
//              for a non-empty selection.
//   Setters:   rows give their first objects; ids give the rows whose first
//              object they are; update_display selects those rows.
//   Export:    a name writes the CSV; no name asks the chooser, whose
//              cancel writes nothing; failures reach the caller or the user.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/qt/wzqueryresultqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wztablewidgetqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Rows: 0 Cara (object 11), 1 Abe (object 10), 2 Total (no object),
// 3 Abe's second match (object 10 again, another partner). Scores sort as
// texts, so "160" comes first and "90" last.
void fill(WZQueryResultQt& view)
{
    const struct
    {
        const char* name;
        const char* score;
        std::vector<int> objects;
    } rows[] = {
        {"Cara", "70", {11, 30}},
        {"Abe", "90", {10, 31}},
        {"Total", "160", {}},
        {"Abe", "50", {10, 32}},
    };
    view.set_column_header(WZTableEntry::plain("Name"), 0);
    view.set_column_header(WZTableEntry::plain("Score"), 1);
    int r = 0;
    for (const auto& row : rows) {
        view.set_entry(WZTableEntry::plain(row.name), 0, r);
        view.set_entry(WZTableEntry::plain(row.score), 1, r);
        // The Total row gets an identifier too, an empty one. Identifiers are matched to rows by
        // their order, so leaving it out would shift Abe's second match onto row 2. The pointer is
        // handed to the view and not deleted here.
        auto* ids = new WZQueryId;
        for (int id : row.objects)
            ids->add_id(WZId(id, -1, -1));
        view.add_id(ids);
        ++r;
    }
    // Called once the cells and identifiers of the four rows are in place, so the mapping covers
    // them all.
    view.map_row_ids();
}

// Keeps the order given, which the selection tests depend on.
WZIdList list_of(const std::vector<WZId>& ids)
{
    WZIdList list;
    for (const WZId& id : ids)
        list.add(id);
    return list;
}

// Leaves one number of each three-part id, which keeps the expected lists short. Where the other
// parts matter, a test compares the WZId values themselves.
std::vector<int> numbers(const WZIdList& list)
{
    return list.get_ids();
}

class QueryResult : public ::testing::Test
{
protected:
    // The view is filled before it is shown, and the signals are connected after the first
    // update_display, so m_signals starts without anything from setting up. The size leaves room
    // for the cells that click aims at.
    void SetUp() override
    {
        docwin::app();
        fill(m_view);
        m_view.resize(400, 300);
        m_view.show();
        ASSERT_EQ(m_view.update_display(), WZErrC_ok);
        // The three connections write into one list, each with its own first word, so a test
        // checks the order between the signals as well as their values.
        QObject::connect(&m_view, &WZQueryResultQt::idSelected,
                         [this](WZId id) { m_signals.push_back("id " + id.to_string()); });
        QObject::connect(&m_view, &WZQueryResultQt::rowSelected,
                         [this](int row) { m_signals.push_back("row " + std::to_string(row)); });
        QObject::connect(&m_view, &WZQueryResultQt::idsSelected, [this](WZIdList ids) {
            std::string text = "ids";
            for (int id : ids.get_ids())
                text += " " + std::to_string(id);
            m_signals.push_back(text);
        });
    }

    // The Name texts of the selected cells, top to bottom.
    std::vector<std::string> selected_names() const
    {
        std::vector<std::string> names;
        WZTableWidgetQt* grid = m_view.get_table();
        // Walks the grid in the order shown, which is not the result's order, and looks at the
        // first column alone; a selected score by itself gives no name.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->isSelected())
                names.push_back(grid->item(row, 0)->text().toStdString());
        return names;
    }

    // Where the grid shows the result row: it comes up sorted by its
    // first column.
    int shown_row(int resultRow) const
    {
        WZTableWidgetQt* grid = m_view.get_table();
        // Each cell carries the number of its result row as its id, so the row is found however
        // the grid is sorted.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->get_item_id(grid->item(row, 0)).m_id == resultRow)
                return row;
        ADD_FAILURE() << "result row " << resultRow << " is not shown";
        // After the failure is noted, row 0 lets the caller go on with a row that exists.
        return 0;
    }

    // Selects columns left to right of the result row.
    void select(int resultRow, int left, int right)
    {
        const int row = shown_row(resultRow);
        // With true, the range is added to what is already selected, so several calls build up one
        // selection.
        m_view.get_table()->setRangeSelected(QTableWidgetSelectionRange(row, left, row, right), true);
    }

    // Takes the row as the grid shows it, not the result row. The event goes to the viewport
    // because visualItemRect gives its position in viewport coordinates.
    void click(int row, int column)
    {
        WZTableWidgetQt* grid = m_view.get_table();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->item(row, column)).center());
    }

    WZQueryResultQt m_view{nullptr};
    std::vector<std::string> m_signals;
};

// Answers the save chooser with a preset path ("" cancels) and notes what
// it was asked; the platform's own chooser comes back at the end.
class ChooserAnswer
{
public:
    // The handler keeps a pointer to this object for its notes and its own copy of the path, so
    // the object has to live as long as the handler is installed.
    explicit ChooserAnswer(const std::string& path)
    {
        WZFileSelectQt::set_platform_dialog([this, path](WZFileSelectQt::E_PlatformKind kind, QWidget*,
                                                         const QString& caption, const QString& start,
                                                         const QString& filter) {
            m_asked = kind == WZFileSelectQt::C_PlatformSave;
            m_caption = caption.toStdString();
            m_start = start.toStdString();
            m_filter = filter.toStdString();
            return QString::fromStdString(path);
        });
    }
    ~ChooserAnswer() { WZFileSelectQt::set_platform_dialog(WZFileSelectQt::PlatformDialog()); }
    // A copy would leave the handler writing into the first object, and the end of either one
    // would remove it for both.
    ChooserAnswer(const ChooserAnswer&) = delete;
    ChooserAnswer& operator=(const ChooserAnswer&) = delete;

    // Stays false when the chooser is called for something other than saving.
    bool m_asked = false;
    std::string m_caption;
    std::string m_start;
    std::string m_filter;
};

} // namespace

TEST_F(QueryResult, SelectedCellsGiveTheirRowsAndFirstObjects)
{
    struct Cells
    {
        int resultRow, left, right;
    };
    // The single id and row signals carry the first of their list, and the ids signal carries the
    // whole of it. In the third case rows 1 and 3 both hold object 10, which is listed once. In
    // the last, row 3 was selected before row 0 and stays in front. Without an object the id
    // signal is left out and ids comes empty.
    const struct
    {
        const char* name;
        std::vector<Cells> ranges;
        std::vector<int> rows;
        std::vector<int> ids;
        std::vector<std::string> emitted;
    } cases[] = {
        {"two cells of one row", {{1, 0, 1}}, {1}, {10}, {"id 10/-1/-1/", "row 1", "ids 10"}},
        {"a row without objects", {{2, 0, 1}}, {2}, {}, {"row 2", "ids"}},
        {"two rows of one object", {{1, 1, 1}, {3, 0, 0}}, {1, 3}, {10}, {"id 10/-1/-1/", "row 1", "ids 10"}},
        {"rows of two objects, as selected",
         {{3, 0, 0}, {0, 0, 1}},
         {3, 0},
         {10, 11},
         {"id 10/-1/-1/", "row 3", "ids 10 11"}},
    };
    WZTableWidgetQt* grid = m_view.get_table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->clearSelection();
        {
            // Silences the grid while the earlier ranges are selected. The block ends before the
            // last range, so the view reacts once, to the complete selection.
            const QSignalBlocker quiet(grid);
            for (size_t i = 0; i + 1 < c.ranges.size(); ++i)
                select(c.ranges[i].resultRow, c.ranges[i].left, c.ranges[i].right);
        }
        // Drops what clearing the previous case may have sent, so the list holds the signals of
        // the last range alone.
        m_signals.clear();
        select(c.ranges.back().resultRow, c.ranges.back().left, c.ranges.back().right);
        EXPECT_EQ(numbers(m_view.get_rows_selected()), c.rows);
        EXPECT_EQ(numbers(m_view.get_ids_selected()), c.ids);
        EXPECT_EQ(m_signals, c.emitted);
    }
}

TEST_F(QueryResult, ClearingTheSelectionEmptiesBothListsWithoutASignal)
{
    // A selection has to exist first; otherwise the empty lists below would prove nothing.
    click(shown_row(1), 0);
    ASSERT_EQ(numbers(m_view.get_rows_selected()), std::vector<int>{1});
    m_signals.clear();
    m_view.get_table()->clearSelection();
    EXPECT_EQ(m_view.get_rows_selected().size(), 0);
    EXPECT_EQ(m_view.get_ids_selected().size(), 0);
    EXPECT_TRUE(m_signals.empty());
}

TEST_F(QueryResult, SortingTheGridKeepsEveryCellOnItsResultRow)
{
    WZTableWidgetQt* grid = m_view.get_table();
    // The scores sort as texts, downwards 90, 70, 50, 160. Cara with 70 therefore comes to grid
    // row 1 while her result row is still 0.
    grid->sortItems(1, Qt::DescendingOrder);
    ASSERT_EQ(grid->item(1, 0)->text(), "Cara");
    // The second row shown is result row 0.
    click(1, 1);
    EXPECT_EQ(numbers(m_view.get_rows_selected()), std::vector<int>{0});
    EXPECT_EQ(numbers(m_view.get_ids_selected()), std::vector<int>{11});
    EXPECT_EQ(m_signals, (std::vector<std::string>{"id 11/-1/-1/", "row 0", "ids 11"}));
    // Refilled, the grid keeps its order and selects by result row.
    m_view.set_rows_selected(list_of({WZId(2, -1, -1), WZId(0, -1, -1)}));
    ASSERT_EQ(m_view.update_display(), WZErrC_ok);
    EXPECT_EQ(grid->item(0, 1)->text(), "90");
    // The names follow the grid from the top: Cara's 70 stands above Total's 160, although the
    // rows were set as 2 and then 0.
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Cara", "Total"}));
    // Two rows of two columns make four cells, so whole rows are selected.
    EXPECT_EQ(grid->selectedItems().size(), 4);
}

TEST_F(QueryResult, SettingRowsTakesTheirFirstObjectsAndShowsWithoutASignal)
{
    // Row 9 does not exist and row 2 has no object. Both stay in the list of rows but add no id,
    // which leaves Cara's 11.
    m_view.set_rows_selected(list_of({WZId(0, -1, -1), WZId(2, -1, -1), WZId(9, -1, -1)}));
    EXPECT_EQ(numbers(m_view.get_rows_selected()), (std::vector<int>{0, 2, 9}));
    EXPECT_EQ(numbers(m_view.get_ids_selected()), std::vector<int>{11});
    // Nothing shows until the grid is refilled.
    EXPECT_TRUE(selected_names().empty());
    ASSERT_EQ(m_view.update_display(), WZErrC_ok);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Cara", "Total"}));
    // Selecting cells during the refill must not look like a choice by the user: no signal goes
    // out, and the ids are the same as before.
    EXPECT_TRUE(m_signals.empty());
    EXPECT_EQ(numbers(m_view.get_ids_selected()), std::vector<int>{11});
}

TEST_F(QueryResult, SettingIdsSelectsTheRowsWhoseFirstObjectTheyAre)
{
    // Ids are looked up one after another, and each gives its rows from the top: 10 gives 1 and 3,
    // then 11 gives 0. Object 30 is the second one of row 0 and does not count. The id 10/0/-1
    // differs from 10/-1/-1 in its second part and finds nothing.
    const struct
    {
        const char* name;
        std::vector<WZId> ids;
        std::vector<int> rows;
    } cases[] = {
        {"an id no row holds is kept, with no row", {WZId(99, -1, -1)}, {}},
        {"an object of two rows gives both, in row order", {WZId(10, -1, -1)}, {1, 3}},
        {"the list's order comes first", {WZId(10, -1, -1), WZId(11, -1, -1)}, {1, 3, 0}},
        {"a later-bound object selects nothing", {WZId(30, -1, -1)}, {}},
        {"every part must be equal", {WZId(10, 0, -1)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WZIdList ids = list_of(c.ids);
        // Nothing is cleared between the cases, so each call also has to replace the rows and ids
        // of the one before.
        m_view.set_ids_selected(ids);
        EXPECT_EQ(numbers(m_view.get_rows_selected()), c.rows);
        // The ids are kept as given, even those that found no row.
        EXPECT_EQ(m_view.get_ids_selected(), ids);
        for (const WZId& row : m_view.get_rows_selected())
            EXPECT_EQ(row, WZId(row.m_id, -1, -1));
    }
    EXPECT_TRUE(m_signals.empty());
}

TEST_F(QueryResult, ExportWithANameWritesTheResultAndPassesAFailureOn)
{
    const std::string file = wztest::temp_dir() + "/named.csv";
    ASSERT_EQ(m_view.export_query(file), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(file), m_view.to_csv());
    // Looks for a known row in the text, since the comparison above would also hold if both sides
    // were empty.
    EXPECT_NE(m_view.to_csv().find("\"Cara\",\"70\","), std::string::npos) << m_view.to_csv();

    const std::string unwritable = wztest::temp_dir() + "/no/such/folder/x.csv";
    // With a name given, the failure comes back as the return value and its text waits in the
    // error store, where take_error_text picks it up.
    EXPECT_TRUE(iswzwarn(m_view.export_query(unwritable)));
    const std::string error = dbtest::take_error_text();
    // Compares the first line of the text. Without a line break find gives npos, and substr then
    // takes the whole text.
    EXPECT_EQ(error.substr(0, error.find('\n')), "Could not create the file " + unwritable);
}

TEST_F(QueryResult, ExportWithoutANameAsksTheChooserAndACancelWritesNothing)
{
    const std::string file = wztest::temp_dir() + "/chosen.csv";
    {
        // Each answer has its own block because the destructor removes whatever handler is
        // installed, so the first has to be gone before the next one sets its own.
        ChooserAnswer cancel("");
        ASSERT_EQ(m_view.export_query(""), WZErrC_ok);
        EXPECT_TRUE(cancel.m_asked);
        EXPECT_EQ(cancel.m_caption, "Export Query as CSV File");
        EXPECT_EQ(cancel.m_filter, "*.csv");
        EXPECT_EQ(cancel.m_start, wzapplication()->get_documents_dir());
        // The same path is written in the next block, so its absence has to be checked before
        // that.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    }
    {
        ChooserAnswer chosen(file);
        ASSERT_EQ(m_view.export_query(""), WZErrC_ok);
        EXPECT_EQ(wztest::read_file(file), m_view.to_csv());
    }
    // In place before the export, so that the message is collected when it is shown.
    guitest::ShownErrors shown;
    const std::string unwritable = wztest::temp_dir() + "/no/such/folder/y.csv";
    ChooserAnswer failing(unwritable);
    // The caller gave no name, so the failure is shown to the user and the call itself returns ok,
    // unlike the export with a name.
    ASSERT_EQ(m_view.export_query(""), WZErrC_ok);
    EXPECT_EQ(shown.texts(), std::vector<std::string>{"Could not create the file " + unwritable});
}
