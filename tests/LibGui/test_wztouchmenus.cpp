// The touch edit bar and the row menu of lists.
//   Edit bar: the buttons that apply and the width they make, within the
//             owner's window; Select All turns into Copy.
//   Row menu: the context menu holds the chosen options and the owner's.
#include "LibGui/qt/wzlistmenuqt.h"
#include "LibGui/qt/wzplatformmenuqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

TEST(WZPlatformMenuQt, TheBarShowsWhatAppliesAtItsWidth)
{
    // Qt allows no QWidget before a QApplication exists, so this call comes ahead of the first
    // widget.
    guitest::app();
    const struct
    {
        const char* name;
        bool editable, selection;
        int ownerWidth;
        // The same four buttons make 355 in an 800 wide owner but are held to 300 in a 300 wide
        // one.
        int expectWidth;
        bool cut, copy, paste;
    } cases[] = {
        {"read-only, no selection: Select All alone", false, false, 800, 100, false, false, false},
        {"editable with a selection: all four", true, true, 800, 355, true, true, true},
        {"all four in a narrow window", true, true, 300, 300, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(0, 0, c.ownerWidth, 400);
        // Declared after its owner so that it is destroyed first and leaves the owner's child
        // list; the owner would otherwise delete a stack object.
        WZPlatformMenuQt bar(c.editable, &owner);
        ASSERT_EQ(bar.show_at(QPoint(10, 10), c.selection), WZErrC_ok);
        EXPECT_EQ(bar.width(), c.expectWidth);
        // isHidden() reads the button's own flag, so the result does not depend on its ancestors
        // being on screen.
        EXPECT_EQ(!bar.cut_button()->isHidden(), c.cut);
        EXPECT_EQ(!bar.copy_button()->isHidden(), c.copy);
        EXPECT_EQ(!bar.paste_button()->isHidden(), c.paste);
        EXPECT_FALSE(bar.select_all_button()->isHidden());
    }
}

TEST(WZPlatformMenuQt, SelectAllKeepsTheBarOpenOfferingCopy)
{
    guitest::app();
    QWidget owner;
    owner.setGeometry(0, 0, 800, 400);
    WZPlatformMenuQt bar(false, &owner);
    int selected = 0;
    QObject::connect(&bar, &WZPlatformMenuQt::select_all_selected, [&] { ++selected; });
    // Read-only and without a selection, the bar starts with Copy hidden, so the Copy button
    // checked below can only come from the click.
    bar.show_at(QPoint(10, 10), false);
    bar.select_all_button()->click();
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.copy_button()->isHidden());
    EXPECT_TRUE(bar.select_all_button()->isHidden());
    bar.copy_button()->click();
    EXPECT_FALSE(bar.isVisible());
}

TEST(WZListMenuQt, TheContextMenuHoldsTheChosenOptionsAndTheOwnersItems)
{
    guitest::app();
    WZListMenuQt rows;
    QMenu empty;
    // Filled before any option is set or owner connected; a menu of its own keeps this call out of
    // the list compared below.
    rows.fill_menu(empty);
    rows.set_options(/*delete_option=*/true, /*edit_option=*/false, /*ellipsis_option=*/false);
    // The owner adds its items while fill_menu() runs, so it must be connected before that call.
    QObject::connect(&rows, &WZListMenuQt::menu_item, [](QMenu& menu) { menu.addAction("Rename"); });
    QMenu menu;
    rows.fill_menu(menu);
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << action->text();
    // Comparing the whole list also proves the order, built-in options first, and that the options
    // switched off add nothing.
    EXPECT_EQ(texts, (QStringList{"Delete", "Rename"}));
    EXPECT_FALSE(menu.actions().first()->icon().isNull()) << "the built-in Delete picture";
    int deleted = 0;
    QObject::connect(&rows, &WZListMenuQt::delete_selected, [&] { ++deleted; });
    menu.actions().first()->trigger();
    EXPECT_EQ(deleted, 1);
}
