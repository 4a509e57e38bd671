// The list and tree widget: rows, refill, fitting, stored widths, export.
//   Rows:    ids in column 0, icon texts, pre-order lookup with wildcards.
//   Refill:  selection, scroll position, sort, expansion and ticks (child
//            rows' too) come back; ticks no row carries go.
//   Fitting: an empty list with a header is 5 high; a column fitted to 0 is
//            hidden and shown again with a width.
//   Widths:  stored under the window's name, ".", the list's and ".columns".
//   Keys:    a list given the keys shows them on a current row (the first,
//            unselected), also after a refill; a press held on a row as long
//            as a touch hold pops no touch bar on the desktop.
//   Export:  the rows as CSV, parents in front of their children's lines;
//            a failed write shows "Could not write to <file>" and leaves an
//            earlier file whole; the file is asked for through the
//            platform's save dialog, and a cancel writes nothing.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/LibGui/treefixture.h"
#include "tests/common/wztest.h"

#include "LibGui/qt/wzplatformmenuqt.h"

#include <QDir>
#include <QFile>
#include <QGesture>
#include <QScrollBar>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using guitest::ShownErrors;
using treetest::TreeFixture;

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file size limit for the life of the guard; a write past it fails
// (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit small = m_previous;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous;
    void (*m_handler)(int);
};

class Tree : public TreeFixture
{
protected:
    // The two-column example: Week 1 with Mon and Tue below it, Total.
    void fill_weeks()
    {
        m_tree->setHeaderLabels({"Name", "Score"});
        m_tree->start_refill();
        QTreeWidgetItem* week = m_tree->add(WZId(1, -1, -1), "Week 1", "");
        m_tree->add(week, WZId(2, -1, -1), "Mon", "10");
        m_tree->add(week, WZId(3, -1, -1), "Tue", "12");
        m_tree->add(WZId(4, -1, -1), "Total", "22");
        m_tree->complete_refill();
    }
};

} // namespace

TEST_F(Tree, RowsCarryIdsIconsAndTextsAndAreFoundInPreOrder)
{
    m_tree->setColumnCount(4);
    m_tree->start_refill();
    QTreeWidgetItem* parent = m_tree->add(WZId(7, 0, 0), false, ":/LibGui/images/32/CheckOn.png", "x:/a.png", "c", "d",
                                          "ignored");
    QTreeWidgetItem* child = m_tree->add(parent, WZId(7, 1, 0), false, "child");
    m_tree->complete_refill();
    EXPECT_EQ(m_tree->get_item_id(parent), WZId(7, 0, 0));
    EXPECT_TRUE(parent->text(0).isEmpty());
    EXPECT_FALSE(parent->icon(0).isNull());
    EXPECT_EQ(parent->text(1), "x:/a.png");
    EXPECT_EQ(parent->columnCount(), 4) << "columns past the widget's are not filled";
    EXPECT_EQ(m_tree->get_item(WZId(7, -1, -1)), parent);
    EXPECT_EQ(m_tree->get_item(WZId(7, 1, -1)), child);
    EXPECT_EQ(m_tree->get_ids().size(), 1) << "top-level rows only";
}

TEST_F(Tree, ARefillKeepsSelectionScrollSortExpansionAndTicks)
{
    m_tree->setColumnCount(2);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(1, Qt::DescendingOrder);
    m_tree->set_mode(WZTreeWidgetQt::C_ModeSelect, 1);
    auto refill = [this](bool withGone) {
        m_tree->start_refill();
        for (int i = 0; i < 100; ++i) {
            QTreeWidgetItem* item = m_tree->add(WZId(i, i % 3, 0), "row", QString::asprintf("%03d", i).toStdString());
            m_tree->add(item, WZId(1000 + i, -1, -1), "child", "");
        }
        if (withGone)
            m_tree->add(WZId(500, -1, -1), "gone", "500");
        m_tree->complete_refill();
    };
    refill(true);
    m_tree->m_selected.clear();
    m_tree->m_selected.add(WZId(7, -1, -1));
    m_tree->m_ticked.add(WZId(1007, -1, -1));
    m_tree->m_ticked.add(WZId(500, -1, -1));
    m_tree->get_item(WZId(9, -1, -1))->setExpanded(true);
    m_tree->verticalScrollBar()->setValue(40);
    const int scrolled = m_tree->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    refill(false);
    EXPECT_EQ(m_tree->topLevelItem(0)->text(1), "099") << "sorted as before";
    EXPECT_EQ(m_tree->verticalScrollBar()->value(), scrolled);
    QTreeWidgetItem* selected = m_tree->get_item(WZId(7, -1, -1));
    EXPECT_TRUE(selected->isSelected());
    EXPECT_EQ(m_tree->currentItem(), selected);
    EXPECT_EQ(m_tree->selectedItems().size(), 1);
    EXPECT_TRUE(m_tree->get_item(WZId(9, -1, -1))->isExpanded());
    EXPECT_TRUE(m_tree->m_ticked.is_marked(WZId(1007, -1, -1))) << "a child row's tick stays";
    EXPECT_FALSE(m_tree->m_ticked.is_marked(WZId(500, -1, -1))) << "no row carries it any more";
    EXPECT_FALSE(m_tree->signalsBlocked());
}

TEST_F(Tree, FittingMeasuresTheRowsAndHidesColumnsOfNoWidth)
{
    m_tree->setColumnCount(3);
    m_tree->start_refill();
    m_tree->complete_refill();
    EXPECT_EQ(m_tree->contents_height(), 5) << "an empty list with a header";

    m_tree->m_colSpec.add(false, false, 0, 10000);
    m_tree->m_colSpec.add(true, false, 40, 40);
    m_tree->m_colSpec.edit_column(1)->m_hidden = true;
    fill_letters(); // column 2, the last, takes the spare width
    EXPECT_TRUE(m_tree->isColumnHidden(1));
    m_tree->m_colSpec.edit_column(1)->m_hidden = false;
    m_tree->resize_columns();
    EXPECT_FALSE(m_tree->isColumnHidden(1));
    EXPECT_EQ(m_tree->columnWidth(1), 40);
}

TEST_F(Tree, ColumnWidthsAreStoredUnderTheWindowAndListNames)
{
    m_tree->setColumnCount(3);
    fill_weeks();
    m_tree->setColumnCount(3);
    m_tree->setColumnWidth(0, 120);
    m_tree->setColumnWidth(1, 80);
    ASSERT_EQ(m_tree->store_columns(), WZErrC_ok);
    const std::string stored = wzparam()->get_system_value("ListWindow.exercises.columns");
    EXPECT_EQ(stored, "120,80," + std::to_string(m_tree->columnWidth(2)) + ",");

    wzparam()->set_system_value("ListWindow.exercises.columns", "130,70,");
    m_tree->setColumnWidth(2, 5);
    ASSERT_EQ(m_tree->restore_columns(), WZErrC_ok);
    EXPECT_EQ(m_tree->columnWidth(0), 130);
    EXPECT_EQ(m_tree->columnWidth(1), 70);
    EXPECT_NE(m_tree->columnWidth(2), 5) << "the last column is sized to its contents";
}

TEST_F(Tree, TheExportWritesParentsInFrontOfTheirChildren)
{
    fill_weeks();
    const std::string path = wztest::temp_dir() + "/weeks.csv";
    m_tree->confirm_export_csv(path);
    EXPECT_EQ(read_file(path), "\"Name\",\"Name\",\"Score\",\n"
                               "\"Week 1\",\"Mon\",\"10\",\n"
                               "\"Week 1\",\"Tue\",\"12\",\n"
                               "\"Total\",\"22\",\n");

    m_tree->setHeaderLabels({"Say \"hi\"", "Score"});
    m_tree->start_refill();
    m_tree->complete_refill();
    m_tree->confirm_export_csv(path);
    EXPECT_EQ(read_file(path), "\"Say \"\"hi\"\"\",\"Score\",\n");
    m_tree->confirm_export_csv(""); // cancelled: nothing happens
}

TEST_F(Tree, ExportAsksThePlatformSaveDialogAndACancelWritesNothing)
{
    fill_weeks();
    const std::string folder = wztest::temp_dir();
    const std::string chosen = folder + "/chosen.csv";
    const struct
    {
        const char* name;
        QString answer; // what the user picks; "" cancels
        std::vector<std::string> files;
    } rows[] = {
        {"a chosen file is written", QString::fromStdString(chosen), {"chosen.csv"}},
        {"a cancel writes nothing", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(QString::fromStdString(chosen));
        std::vector<QString> asked;
        QWidget* parent = nullptr;
        WZFileSelectQt::E_PlatformKind kind = WZFileSelectQt::C_PlatformOpen;
        WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind k, QWidget* p, const QString& caption,
                                                const QString& start, const QString& filter) {
            kind = k;
            parent = p;
            asked = {caption, start, filter};
            return row.answer;
        });
        EXPECT_EQ(m_tree->export_csv(), WZErrC_ok);
        WZFileSelectQt::set_platform_dialog(nullptr);
        EXPECT_EQ(kind, WZFileSelectQt::C_PlatformSave);
        EXPECT_EQ(parent, &m_window);
        const QString proposed = QString::fromStdString(wzapplication()->get_documents_dir() + "/untitled.csv");
        EXPECT_EQ(asked, (std::vector<QString>{"Export CSV File", proposed, "*.csv"}));
        std::vector<std::string> files;
        for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
            files.push_back(name.toStdString());
        EXPECT_EQ(files, row.files);
        if (!row.files.empty()) {
            EXPECT_EQ(read_file(chosen), "\"Name\",\"Name\",\"Score\",\n"
                                         "\"Week 1\",\"Mon\",\"10\",\n"
                                         "\"Week 1\",\"Tue\",\"12\",\n"
                                         "\"Total\",\"22\",\n");
        }
        EXPECT_FALSE(QFile::exists(proposed));
    }
}

TEST_F(Tree, AFailedExportShowsItsFileAndLeavesTheEarlierOneWhole)
{
    fill_weeks();
    const std::string folder = wztest::temp_dir();
    const std::string earlier = folder + "/earlier.csv";
    wztest::write_file(earlier, "old");
    const struct
    {
        const char* name;
        std::string path;
        rlim_t limit;
    } cases[] = {
        {"the disk fills up", earlier, 10},
        {"the folder does not exist", folder + "/missing/out.csv", RLIM_INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownErrors shown;
        ShownErrors::texts().clear();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY)
                limit.reset(new FileSizeLimit(c.limit));
            m_tree->confirm_export_csv(c.path);
        }
        EXPECT_EQ(ShownErrors::texts(), std::vector<std::string>{"Could not write to " + c.path});
        EXPECT_EQ(wzerrorvalue(), 0) << "shown and cleared";
        EXPECT_EQ(read_file(earlier), "old");
    }
}

TEST_F(Tree, LoadFillsOneRowPerEntry)
{
    WZIdString list;
    list.add(WZId(5, -1, -1), "five");
    list.add(WZId(6, -1, -1), "six");
    m_tree->m_selected.clear();
    m_tree->m_selected.add(WZId(6, -1, -1));
    ASSERT_EQ(m_tree->load(list), WZErrC_ok);
    ASSERT_EQ(m_tree->topLevelItemCount(), 2);
    EXPECT_EQ(m_tree->topLevelItem(0)->text(0), "five");
    EXPECT_TRUE(m_tree->topLevelItem(1)->isSelected());
}

TEST_F(Tree, AListGivenTheKeysShowsThemOnACurrentRow)
{
    fill_letters();
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
        SCOPED_TRACE(reason);
        m_tree->setCurrentItem(nullptr);
        m_tree->clearFocus();
        QApplication::setActiveWindow(&m_window);
        m_tree->setFocus(reason);
        ASSERT_TRUE(m_tree->hasFocus());
        EXPECT_EQ(row(1), m_tree->currentItem()) << "the first row is current";
        EXPECT_TRUE(m_tree->selectedItems().isEmpty()) << "and not selected";
        // A refill with the keys drops the current row with the rows.
        fill_letters();
        EXPECT_NE(nullptr, m_tree->currentItem()) << "after a refill";
    }
}

// Qt tells a hold from a mouse press as from a finger; on the desktop a
// slow click on a row (a busy machine hands the release over late) popped
// the black touch bar up over the window, and it took the keys.
TEST_F(Tree, APressHeldOnARowPopsNoTouchBarOnTheDesktop)
{
    fill_letters();
    const int hold = QTapAndHoldGesture::timeout();
    QTapAndHoldGesture::setTimeout(1);
    int pressed = 0;
    QObject::connect(m_tree, &WZTreeWidgetQt::idSelected, m_tree, [&pressed] { ++pressed; });
    const QRect rect = m_tree->visualItemRect(row(2));
    QTest::mousePress(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // The hold's timer is due long before this one.
    bool past = false;
    QTimer::singleShot(50, [&past] { past = true; });
    EXPECT_TRUE(QTest::qWaitFor([&past] { return past; }, 5000));
    QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTapAndHoldGesture::setTimeout(hold);
    for (const WZPlatformMenuQt* bar : m_window.findChildren<WZPlatformMenuQt*>())
        EXPECT_FALSE(bar->isVisible()) << "a touch bar showed";
    EXPECT_EQ(1, pressed) << "the press did what a press on the row does";
}
