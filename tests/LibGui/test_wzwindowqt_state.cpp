// The saved state of tabs, columns and splitters inside a window.
//   Keys:      the window's object name, ".", the widget's and the suffix.
//   Tabs:      the page is found again by name; an unknown name changes nothing.
//   Columns:   widths in order; extra fields are ignored; a tree sizes its
//              last column to its contents afterwards, a table does not.
//   Splitters: only a splitter whose panes have room is stored.
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzwindowqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

namespace {

// A window named "StateWindow" holding the widget under test.
class StateWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_window.setObjectName("StateWindow");
    }
    // The window is the parent and deletes whatever a test leaves behind. The object name given
    // here becomes the middle part of the key, as in "StateWindow.tabs.selectedTab".
    template <typename T>
    T* add(const char* name)
    {
        T* widget = new T(&m_window);
        widget->setObjectName(name);
        return widget;
    }
    // The fixture does not clear stored values between tests, so each test writes its key before
    // it relies on what is there.
    static std::string stored(const std::string& key) { return wzparam()->get_system_value(key); }
    static void store(const std::string& key, const std::string& value) { wzparam()->set_system_value(key, value); }

    QWidget m_window;
};

} // namespace

TEST_F(StateWindow, TheSelectedTabIsFoundAgainByItsPagesName)
{
    QTabWidget* tabs = add<QTabWidget>("tabs");
    for (const char* page : {"general", "colours", "fonts"}) {
        QWidget* w = new QWidget;
        w->setObjectName(page);
        tabs->addTab(w, page);
    }
    tabs->setCurrentIndex(1);
    ASSERT_EQ(WZWindowQt::store_tab(*tabs), WZErrC_ok);
    EXPECT_EQ(stored("StateWindow.tabs.selectedTab"), "colours");

    // Moves away from the stored page first. A restore that did nothing would leave index 2 and
    // fail the check below.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(WZWindowQt::restore_tab(*tabs), WZErrC_ok);
    EXPECT_EQ(tabs->currentIndex(), 1);

    store("StateWindow.tabs.selectedTab", "gone");
    EXPECT_EQ(WZWindowQt::restore_tab(*tabs), WZErrC_okCancel);
    EXPECT_EQ(tabs->currentIndex(), 1) << "an unknown page changes nothing";
}

TEST_F(StateWindow, ColumnWidthsComeBackInOrder)
{
    const struct
    {
        const char* name;
        const char* value;
        // The width expected after restoring, or -1 where the column must keep the width it had
        // before.
        int expect0, expect1;
    } cases[] = {
        {"both fields", "50,60,", 50, 60},
        {"a third field on two columns is ignored", "70,80,90,", 70, 80},
        {"one field sets the first column only", "40,", 40, -1},
        {"nothing stored changes nothing", "", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTableWidget* table = add<QTableWidget>("table");
        table->setColumnCount(2);
        // 111 and 222 occur in none of the stored values, so an untouched column can be told from
        // a restored one.
        table->setColumnWidth(0, 111);
        table->setColumnWidth(1, 222);
        store("StateWindow.table.columns", c.value);
        ASSERT_EQ(WZWindowQt::restore_columns(*table), WZErrC_ok);
        EXPECT_EQ(table->columnWidth(0), c.expect0 < 0 ? 111 : c.expect0);
        EXPECT_EQ(table->columnWidth(1), c.expect1 < 0 ? 222 : c.expect1);
        // The next case makes a new table under the same name and therefore the same key. Without
        // this the old tables would pile up in the window.
        delete table;
    }

    QTableWidget* table = add<QTableWidget>("table");
    table->setColumnCount(3);
    // Gives the widths 120, 80 and 40. They all differ, so a wrong order would show in the stored
    // text.
    for (int i = 0; i < 3; ++i)
        table->setColumnWidth(i, 120 - 40 * i);
    ASSERT_EQ(WZWindowQt::store_columns(*table), WZErrC_ok);
    EXPECT_EQ(stored("StateWindow.table.columns"), "120,80,40,");
}

TEST_F(StateWindow, ATreeSizesItsLastColumnToItsContentsAfterRestoring)
{
    QTreeWidget* tree = add<QTreeWidget>("tree");
    tree->setColumnCount(2);
    QTreeWidgetItem* item = new QTreeWidgetItem(tree);
    // Only the last column gets text, and its contents must need more than the stored 60 for the
    // final check to mean anything.
    item->setText(1, "a rather long text that needs more than sixty pixels");
    store("StateWindow.tree.columns", "50,60,");
    ASSERT_EQ(WZWindowQt::restore_columns(*tree), WZErrC_ok);
    EXPECT_EQ(tree->columnWidth(0), 50);
    // The exact width depends on font and style, so only the lower bound is checked.
    EXPECT_GT(tree->columnWidth(1), 60) << "the last column follows its contents";
}

TEST_F(StateWindow, OnlyASplitterWhosePanesHaveRoomIsStored)
{
    const struct
    {
        const char* name;
        int first, second;
        const char* expect;
    } cases[] = {
        {"20 and 30 is not above 60: kept as it was", 20, 30, "before"},
        {"100 and 200 is stored", 100, 200, "100,200,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that no splitter would write. With panes of 20 and 30 the sum is 50, nothing is
        // stored and the marker must still be there.
        store("StateWindow.split.splitter", "before");
        QSplitter* splitter = add<QSplitter>("split");
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // Two panes have one handle between them. Adding its width leaves exactly first + second
        // for the panes, so setSizes has no reason to scale the numbers.
        splitter->resize(c.first + c.second + splitter->handleWidth(), 100);
        splitter->setSizes({c.first, c.second});
        // Makes sure the panes really took these sizes, since the stored text is judged by them.
        ASSERT_EQ(splitter->sizes(), QList<int>({c.first, c.second}));
        ASSERT_EQ(WZWindowQt::store_splitter(*splitter), WZErrC_ok);
        EXPECT_EQ(stored("StateWindow.split.splitter"), c.expect);
        delete splitter;
    }

    QSplitter* splitter = add<QSplitter>("split");
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    // 400 is 150 + 250, so the restored sizes fit without being stretched or shrunk.
    splitter->resize(400 + splitter->handleWidth(), 100);
    store("StateWindow.split.splitter", "150,250,");
    ASSERT_EQ(WZWindowQt::restore_splitter(*splitter), WZErrC_ok);
    EXPECT_EQ(splitter->sizes(), QList<int>({150, 250}));
}
