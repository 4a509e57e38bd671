// The touch menu list, offscreen.
//   Rows:    one button per visible, enabled entry, numbered by the menu's
//            own order; every "&" dropped; the rows share the list's height
//            (30 px at least), also with no usable entry at all.
//   Choice:  a button triggers its entry and closes the list; a submenu
//            opens as a second list, and closing that closes the first.
//   Refresh: the 100 ms relayout belongs to the list, so a list closed
//            before it fires is never touched again.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzmenulistqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

namespace {

class MenuList : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

std::vector<WZButtonQt*> buttons_of(const WZMenuListQt& list)
{
    std::vector<WZButtonQt*> buttons;
    for (int i = 0; i < list.menuList->topLevelItemCount(); ++i)
        buttons.push_back(qobject_cast<WZButtonQt*>(list.menuList->itemWidget(list.menuList->topLevelItem(i), 0)));
    return buttons;
}

WZMenuListQt* shown_list()
{
    return dynamic_cast<WZMenuListQt*>(QApplication::activeModalWidget());
}

} // namespace

TEST_F(MenuList, OnlyUsableEntriesGetButtonsNumberedByTheMenusOrder)
{
    QMenu menu("&File");
    QAction* open = menu.addAction("&Open");
    menu.addSeparator();
    QAction* save = menu.addAction("Save && Close");
    menu.addAction("Hidden")->setVisible(false);
    menu.addAction("Disabled")->setEnabled(false);
    QMenu* recent = menu.addMenu("&Recent");
    recent->addAction("One");
    int opened = 0, saved = 0;
    QObject::connect(open, &QAction::triggered, [&] { ++opened; });
    QObject::connect(save, &QAction::triggered, [&] { ++saved; });

    WZMenuListQt list(menu, nullptr);
    ASSERT_EQ(list.update_display(), WZErrC_ok);
    EXPECT_EQ(list.windowTitle(), "File");
    std::vector<std::string> texts;
    std::vector<int> ids;
    for (WZButtonQt* button : buttons_of(list)) {
        ASSERT_NE(button, nullptr);
        texts.push_back(button->text().toStdString());
        ids.push_back(button->property(WZButtonQt::C_IdProp).toInt());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Open", "Save  Close", "Recent"}));
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(list.buttonBox->find_button("Close")->toolTip(), "Close this menu.\n(Esc)");

    buttons_of(list)[1]->click();
    EXPECT_EQ(saved, 1) << "the third action triggers from its own button after a separator";
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(list.get_result(), WZErrC_ok);
}

TEST_F(MenuList, TheRowsShareTheListsShownHeight)
{
    const struct
    {
        const char* name;
        int usable;
        int expectHeight;
    } cases[] = {
        {"15 entries in 300 px are raised to 30 px", 15, 30},
        {"5 entries in 300 px get 60 px", 5, 60},
        {"no usable entry shows an empty list", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu("Many");
        for (int i = 0; i < c.usable; ++i)
            menu.addAction(QString("Entry %1").arg(i));
        menu.addAction("Off")->setEnabled(false);
        WZMenuListQt list(menu, nullptr);
        // The refresh is armed as the list is made; a busy machine may run
        // it while the events below are processed, so it is looked at here
        // and its run is asked for once the list has its height.
        ASSERT_TRUE(list.refresh_timer().isActive());
        EXPECT_EQ(list.refresh_timer().interval(), 100);
        EXPECT_TRUE(list.refresh_timer().isSingleShot());
        list.menuList->setFixedHeight(300);
        list.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(list.menuList->height(), 300);
        QMetaObject::invokeMethod(&list.refresh_timer(), "timeout");
        const std::vector<WZButtonQt*> buttons = buttons_of(list);
        ASSERT_EQ(static_cast<int>(buttons.size()), c.usable);
        for (WZButtonQt* button : buttons)
            EXPECT_EQ(button->height(), c.expectHeight);
        list.close();
    }
}

TEST_F(MenuList, ASubmenuOpensAsASecondListAndClosingItClosesTheFirst)
{
    QMenu menu("&File");
    QMenu* recent = menu.addMenu("&Recent && Old");
    QAction* one = recent->addAction("One");
    int triggered = 0;
    QObject::connect(one, &QAction::triggered, [&] { ++triggered; });
    QString secondTitle;
    bool secondWasAnother = false;
    QTimer::singleShot(0, [&] {
        WZMenuListQt* first = shown_list();
        ASSERT_NE(first, nullptr);
        QTimer::singleShot(0, [&, first] {
            WZMenuListQt* second = shown_list();
            ASSERT_NE(second, nullptr);
            secondWasAnother = second != first;
            secondTitle = second->windowTitle();
            second->buttonBox->find_button("Close")->click();
        });
        buttons_of(*first).at(0)->click();
    });
    EXPECT_EQ(WZMenuListQt::start(menu, nullptr), WZErrC_ok);
    EXPECT_EQ(shown_list(), nullptr) << "both lists are closed";
    EXPECT_TRUE(secondWasAnother);
    EXPECT_EQ(secondTitle, "Recent  Old");
    EXPECT_EQ(triggered, 0);
}

TEST_F(MenuList, PickingAnEntryTriggersItAndClosesTheList)
{
    QMenu menu("Edit");
    QAction* copy = menu.addAction("Copy");
    int triggered = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++triggered; });
    QTimer::singleShot(0, [&] { buttons_of(*shown_list()).at(0)->click(); });
    EXPECT_EQ(WZMenuListQt::start(menu, nullptr), WZErrC_ok);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(shown_list(), nullptr);
}

TEST_F(MenuList, AListClosedBeforeItsRefreshIsNeverTouchedAgain)
{
    QMenu menu("Edit");
    menu.addAction("Copy");
    QPointer<WZMenuListQt> shown;
    QPointer<QTimer> refresh;
    QTimer::singleShot(0, [&] {
        shown = shown_list();
        ASSERT_FALSE(shown.isNull());
        refresh = &shown->refresh_timer();
        EXPECT_TRUE(refresh->isActive()) << "the relayout is still to come";
        shown->close_pressed();
    });
    EXPECT_EQ(WZMenuListQt::start(menu, nullptr), WZErrC_ok);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(refresh.isNull()) << "the pending relayout went with the list";
    QCoreApplication::processEvents();
}
