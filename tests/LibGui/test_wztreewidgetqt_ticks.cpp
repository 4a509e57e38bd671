// Selection and ticks of the list and tree widget (ticks in column 1).
//   Clicks:  a click on the tick cell toggles the row; with Shift every row
//            from the previous tick click (pre-order, children included)
//            takes the new state; a range of one row changes that row only.
//   Refill:  rows die in a refill, so the range ends are forgotten: the next
//            Shift click or select-all touches only what it names; the
//            ticks of rows no longer listed go, the others keep their order.
//   All:     select all and none toggle; after two tick clicks the button
//            fills the range between them.
//   Plain:   a click elsewhere selects and reports the row.
//   Menu:    the row menu as a context menu names the row it was asked
//            over; a left swipe names the row in m_selected only; other
//            swipes go to the owner's signals, the scroll bar, or on up.
//   Buttons: multi-select, cancel and select all/none in a button strip show
//            by the tick mode, the last with the icon of what it will do;
//            a cleared strip leaves the list working.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "tests/LibGui/treefixture.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QImage>
#include <QSignalSpy>

using treetest::TreeFixture;

namespace {

// Gives the tree a swipe in `direction` that started at the screen point;
// its answer is whether the swipe was used up.
bool swiped(WZTreeWidgetQt& tree, int direction, QPoint start)
{
    WZSwipeGesture gesture;
    if (direction == WZSwipeGesture::E_Left || direction == WZSwipeGesture::E_Right)
        gesture.m_horizontal = direction;
    else
        gesture.m_vertical = direction;
    gesture.m_startX = start.x();
    gesture.m_startY = start.y();
    return tree.handle_swipe(gesture);
}

bool same_picture(const QIcon& icon, const char* file)
{
    return icon.pixmap(24).toImage() == QIcon(file).pixmap(24).toImage();
}

bool shows(const QPushButton& button, const char* icon)
{
    return same_picture(button.icon(), icon);
}

class Ticks : public TreeFixture
{
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // Wide enough that a click on a text misses the branch arrows.
        m_tree->m_colSpec.add(true, false, 150, 150);
        fill_letters();
        m_tree->set_mode(WZTreeWidgetQt::C_ModeCheck, 1);
    }
};
} // namespace

TEST_F(Ticks, AShiftTickClickSetsEveryRowBetweenInPreOrder)
{
    QSignalSpy ticked(m_tree, &WZTreeWidgetQt::id_ticked);
    QSignalSpy changed(m_tree, &WZTreeWidgetQt::tick_changed);
    click(11, 1);
    EXPECT_EQ(ticked_rows(), "A1");
    click(31, 1, Qt::ShiftModifier);
    EXPECT_EQ(ticked_rows(), "A1 A2 B C C1");
    ASSERT_EQ(ticked.count(), 2);
    EXPECT_EQ(ticked.last().at(0).value<WZId>(), WZId(31, -1, -1));
    EXPECT_TRUE(ticked.last().at(1).toBool());
    EXPECT_EQ(changed.count(), 2);

    click(12, 1, Qt::ShiftModifier);
    EXPECT_EQ(ticked_rows(), "A1") << "the clicked row's new state (off) from it to the last click";
    EXPECT_FALSE(ticked.last().at(1).toBool());
}

TEST_F(Ticks, ARangeOfOneRowChangesThatRowOnly)
{
    click(4, 1);
    click(1, 1);
    click(2, 1);
    EXPECT_EQ(ticked_rows(), "A B D");
    click(2, 1, Qt::ShiftModifier);
    EXPECT_EQ(ticked_rows(), "A D") << "Shift on the row clicked last";

    click(2, 1);
    click(2, 1);
    EXPECT_EQ(ticked_rows(), "A D");
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "A D") << "a range fill whose ends are one row";
}

TEST_F(Ticks, ARefillForgetsTheRangeEndsButKeepsTheTicks)
{
    click(1, 1);
    click(3, 1);
    fill_letters(); // the clicked rows are deleted and made anew
    EXPECT_EQ(ticked_rows(), "A C");
    click(2, 1, Qt::ShiftModifier);
    EXPECT_EQ(ticked_rows(), "A B C") << "no range after a refill";

    click(11, 1);
    click(12, 1);
    fill_letters();
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "A A1 A2 B C C1 D") << "select-all, not a fill between dead rows";
}

TEST_F(Ticks, ARefillDropsOnlyTheTicksOfRowsThatAreGoneAndKeepsTheirOrder)
{
    click(4, 1);
    click(31, 1);
    click(1, 1);
    click(2, 1);
    m_tree->start_refill();
    QTreeWidgetItem* a = m_tree->add(WZId(1, -1, -1), "A", "");
    QTreeWidgetItem* c = m_tree->add(WZId(3, -1, -1), "C", "");
    m_tree->add(c, WZId(31, -1, -1), "C1", "");
    m_tree->add(a, WZId(11, -1, -1), "A1", "");
    m_tree->complete_refill(); // B and D are gone
    ASSERT_EQ(m_tree->m_ticked.size(), 2);
    EXPECT_EQ(m_tree->m_ticked[0], WZId(31, -1, -1));
    EXPECT_EQ(m_tree->m_ticked[1], WZId(1, -1, -1));

    // Select-none drops every tick, select-all after it ticks every row.
    m_tree->selectall_pressed();
    m_tree->selectall_pressed();
    EXPECT_EQ(m_tree->m_ticked.size(), 0);
    m_tree->selectall_pressed();
    EXPECT_EQ(m_tree->m_ticked.size(), 4);
}

TEST_F(Ticks, SelectAllAndNoneToggleAndTwoClicksMakeARange)
{
    QSignalSpy changed(m_tree, &WZTreeWidgetQt::tick_changed);
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "A A1 A2 B C C1 D");
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "");
    EXPECT_EQ(changed.count(), 2);

    click(11, 1);
    click(3, 1);
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "A1 A2 B C") << "filled with the later click's state";
    EXPECT_EQ(m_tree->m_rangeItem, nullptr);
}

TEST_F(Ticks, APlainClickSelectsAndReportsTheRow)
{
    QSignalSpy selected(m_tree, &WZTreeWidgetQt::idSelected);
    QSignalSpy column(m_tree, &WZTreeWidgetQt::idColSelected);
    click(2, 0);
    EXPECT_EQ(ticked_rows(), "");
    EXPECT_EQ(selected.count(), 1);
    ASSERT_EQ(column.count(), 1);
    EXPECT_EQ(column.first().at(0).toInt(), 0);
    ASSERT_EQ(m_tree->m_selected.size(), 1);
    EXPECT_EQ(m_tree->m_selected[0], WZId(2, -1, -1));
}

TEST_F(Ticks, SelectingSeveralRowsWithoutTicksSwitchesToMultiSelection)
{
    m_tree->set_mode(WZTreeWidgetQt::C_ModeNone, 1);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QSignalSpy mode(m_tree, &WZTreeWidgetQt::mode_changed);
    click(1, 0);
    click(2, 0, Qt::ControlModifier);
    click(4, 0, Qt::ControlModifier);
    EXPECT_EQ(m_tree->get_mode(), WZTreeWidgetQt::C_ModeSelect);
    EXPECT_EQ(ticked_rows(), "A B D");
    EXPECT_EQ(mode.count(), 1);
    m_tree->selectcancel_pressed();
    EXPECT_EQ(m_tree->get_mode(), WZTreeWidgetQt::C_ModeNone);
    EXPECT_EQ(ticked_rows(), "");
    EXPECT_EQ(m_tree->m_selected.size(), 0);
}

TEST_F(Ticks, TheStripButtonsShowByModeAndTheAllButtonSaysWhatItWillDo)
{
    m_tree->set_mode(WZTreeWidgetQt::C_ModeNone, 1);
    auto* box = new WZButtonBoxQt(&m_window);
    box->setObjectName("buttonBox");
    box->add_close("", "", false, nullptr);
    ASSERT_EQ(m_tree->multiselect_buttons(*box), WZErrC_ok);
    box->show();
    QPushButton* multi = box->findChild<QPushButton*>("buttonBox2");
    QPushButton* cancel = box->findChild<QPushButton*>("buttonBox3");
    QPushButton* all = box->findChild<QPushButton*>("buttonBox4");
    ASSERT_TRUE(multi && cancel && all) << "three buttons after Close, no stretch between";
    EXPECT_EQ(multi->toolTip(), "Select multiple entries to work on.");
    EXPECT_EQ(cancel->toolTip(), "Cancel multiple selection.");
    EXPECT_EQ(all->toolTip(), "Select all/none entries.");
    EXPECT_EQ(all->size(), QSize(32, 32));

    const auto visible = [&] {
        return std::string(multi->isVisible() ? "multi " : "") + (cancel->isVisible() ? "cancel " : "")
               + (all->isVisible() ? "all" : "");
    };
    EXPECT_EQ(visible(), "multi ");
    QSignalSpy mode(m_tree, &WZTreeWidgetQt::mode_changed);
    multi->click();
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(visible(), "cancel all");
    EXPECT_TRUE(shows(*all, ":/LibGui/images/32/SelectAll.png"));
    all->click();
    EXPECT_EQ(ticked_rows(), "A A1 A2 B C C1 D");
    EXPECT_TRUE(shows(*all, ":/LibGui/images/32/SelectNone.png")) << "the next press ticks none";
    all->click();
    EXPECT_EQ(ticked_rows(), "");
    click(11, 1);
    click(3, 1);
    EXPECT_TRUE(shows(*all, ":/LibGui/images/32/SelectMid.png")) << "two clicks make a range to fill";
    all->click();
    EXPECT_EQ(ticked_rows(), "A1 A2 B C");
    cancel->click();
    EXPECT_EQ(visible(), "multi ");
    EXPECT_EQ(ticked_rows(), "");

    box->clear();
    m_tree->set_mode(WZTreeWidgetQt::C_ModeSelect, 1);
    m_tree->selectall_pressed();
    EXPECT_EQ(ticked_rows(), "A A1 A2 B C C1 D") << "the list works on without its buttons";
}

TEST_F(Ticks, TheContextMenuNamesTheRowItWasAskedOver)
{
    m_tree->add_menu(true, true, false);
    EXPECT_EQ(m_tree->contextMenuPolicy(), Qt::CustomContextMenu);
    std::vector<std::string> offered;
    QObject::connect(m_tree, &WZTreeWidgetQt::menu_item, [&](QMenu& menu) {
        menu.addAction("Print");
        for (QAction* action : menu.actions())
            offered.push_back(action->text().toStdString());
    });
    // The menu runs its own loop; closing it ends the call.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    row(2)->setSelected(false);
    row(4)->setSelected(true);
    const QPoint overB = m_tree->visualItemRect(row(2)).center();
    m_tree->context_requested(overB);
    EXPECT_EQ(offered, (std::vector<std::string>{"Delete", "Edit", "Print"}));
    ASSERT_EQ(m_tree->m_selected.size(), 1);
    EXPECT_EQ(m_tree->m_selected[0], WZId(2, -1, -1));
    EXPECT_FALSE(row(4)->isSelected()) << "the earlier selection gives way";

    offered.clear();
    m_tree->context_requested(QPoint(5, m_tree->viewport()->height() - 2));
    EXPECT_TRUE(offered.empty()) << "no row, no menu";
    EXPECT_TRUE(m_tree->selectedItems().isEmpty());
}

TEST_F(Ticks, SwipesGoToTheRowMenuTheOwnersSignalsOrOnUp)
{
    WZDialogQt dialog;
    dialog.set_delete_close(false);
    dialog.resize(500, 400);
    auto* tree = new WZTreeWidgetQt(&dialog);
    tree->setGeometry(0, 0, 480, 380);
    tree->setColumnCount(1);
    tree->add(WZId(1, -1, -1), "First");
    tree->add(WZId(2, -1, -1), "Second");
    dialog.show();
    const QPoint second = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(1)).center());
    const QPoint empty = tree->viewport()->mapToGlobal(QPoint(5, tree->viewport()->height() - 5));

    QSignalSpy dialogLeft(&dialog, &WZDialogQt::swipe_left);
    EXPECT_TRUE(swiped(*tree, WZSwipeGesture::E_Left, second)) << "unused: the dialog takes it";
    EXPECT_EQ(dialogLeft.count(), 1);
    QSignalSpy ownLeft(tree, &WZTreeWidgetQt::swipe_left);
    EXPECT_FALSE(swiped(*tree, WZSwipeGesture::E_Left, second));
    EXPECT_EQ(ownLeft.count(), 1) << "a connected owner takes it";
    EXPECT_EQ(dialogLeft.count(), 1);

    tree->add_menu(true, false, false);
    tree->m_selected.add(WZId(1, -1, -1));
    EXPECT_FALSE(swiped(*tree, WZSwipeGesture::E_Left, second));
    ASSERT_EQ(tree->m_selected.size(), 1);
    EXPECT_EQ(tree->m_selected[0], WZId(2, -1, -1)) << "the swiped row, in m_selected only";
    EXPECT_EQ(tree->m_lastSelected[0], WZId(1, -1, -1));
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_TRUE(tree->m_listMenu.isVisible());
    EXPECT_FALSE(swiped(*tree, WZSwipeGesture::E_Left, empty));
    EXPECT_EQ(tree->m_selected[0], WZId(2, -1, -1)) << "no row under the start: nothing changes";
    EXPECT_EQ(ownLeft.count(), 1) << "with a menu the owner's signal stays quiet";

    QSignalSpy dialogRight(&dialog, &WZDialogQt::swipe_right);
    EXPECT_TRUE(swiped(*tree, WZSwipeGesture::E_Right, second));
    EXPECT_EQ(dialogRight.count(), 1);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(swiped(*tree, WZSwipeGesture::E_Right, second)) << "kept for scrolling";
    EXPECT_EQ(dialogRight.count(), 1);
    QSignalSpy ownRight(tree, &WZTreeWidgetQt::swipe_right);
    EXPECT_FALSE(swiped(*tree, WZSwipeGesture::E_Right, second));
    EXPECT_EQ(ownRight.count(), 1);

    QSignalSpy dialogUp(&dialog, &WZDialogQt::swipe_up);
    EXPECT_FALSE(swiped(*tree, WZSwipeGesture::E_Up, second));
    EXPECT_EQ(dialogUp.count(), 0) << "up and down are not used";
}

TEST_F(Ticks, EachRowShowsTheTickImageOfItsModeAndState)
{
    const struct
    {
        const char* name;
        WZTreeWidgetQt::TreeMode mode;
        const char* on;
        const char* off;
    } cases[] = {
        {"check boxes", WZTreeWidgetQt::C_ModeCheck, ":/LibGui/images/32/CheckOn.png",
         ":/LibGui/images/32/CheckOff.png"},
        {"selection marks", WZTreeWidgetQt::C_ModeSelect, ":/LibGui/images/32/SelectOn.png",
         ":/LibGui/images/32/SelectOff.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_tree->set_mode(WZTreeWidgetQt::C_ModeNone, 1); // no ticks
        m_tree->set_mode(c.mode, 1);
        click(2, 1);
        for (int id : {1, 2, 31}) {
            const QIcon icon = row(id)->data(1, Qt::DecorationRole).value<QIcon>();
            EXPECT_TRUE(same_picture(icon, id == 2 ? c.on : c.off)) << "row " << id;
        }
    }
}
