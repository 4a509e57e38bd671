// Push buttons that mirror an action, and labels.
//   Mirror:  visibility by the action's state and the window's choice; the
//            icon or the text (unless replaced); the tooltip; never the
//            enabled state. Without an action nothing changes.
//   Label:   UTF-8 text, selectable, copied to the clipboard.
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzwindowqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QWidget>

namespace {

// A window that hides the actions it is told to.
class ChoosyWindow : public QWidget, public WZWindowQt
{
public:
    bool action_visible(QAction* action) const override { return action != m_hidden; }
    QAction* m_hidden = nullptr;
};

QIcon red_icon()
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

TEST(WZButtonQt, UpdateMirrorsTheActionButNeverItsEnabledState)
{
    guitest::app();
    ChoosyWindow window;
    QAction action("Print", &window);
    action.setToolTip("Print the page");
    const struct
    {
        const char* name;
        bool hideDisabled;
        bool actionEnabled;
        bool hiddenByWindow;
        bool visible;
    } cases[] = {
        {"enabled action shows", true, true, false, true},
        {"disabled action hides with hide-disabled", true, false, false, false},
        {"disabled action stays without hide-disabled", false, false, false, true},
        {"the window may hide it", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        action.setEnabled(c.actionEnabled);
        window.m_hidden = c.hiddenByWindow ? &action : nullptr;
        WZButtonQt button(&action, c.hideDisabled, false, &window);
        button.setEnabled(true);
        action.setText("Print now");
        EXPECT_EQ(button.update(), WZErrC_ok);
        EXPECT_EQ(button.isVisibleTo(&window), c.visible);
        EXPECT_TRUE(button.isEnabled());
        EXPECT_EQ(button.text(), "Print now");
        EXPECT_EQ(button.toolTip(), "Print the page");
        action.setText("Print");
    }
}

TEST(WZButtonQt, ReplacedTextAndIconsStayInStepTheirOwnWay)
{
    guitest::app();
    QWidget window;
    QAction action("Old", &window);
    WZButtonQt text(&action, true, false, &window);
    text.set_text("Mine");
    action.setText("New");
    text.update();
    EXPECT_EQ(text.text(), "Mine");

    action.setIcon(red_icon());
    WZButtonQt icon(&action, true, true, &window);
    EXPECT_TRUE(icon.text().isEmpty());
    EXPECT_TRUE(icon.styleSheet().contains("padding: 0px"));
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    action.setIcon(QIcon(blue));
    icon.update();
    EXPECT_EQ(icon.icon().pixmap(8, 8).toImage().pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_TRUE(icon.text().isEmpty());

    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    icon.click();
    EXPECT_EQ(triggered, 1);
}

TEST(WZButtonQt, WithoutAnActionNothingChanges)
{
    guitest::app();
    QWidget window;
    WZButtonQt button("Ok", &window);
    button.setToolTip("tip");
    button.set_enabled(false, "");
    EXPECT_EQ(button.update(), WZErrC_ok);
    EXPECT_EQ(button.text(), "Ok");
    EXPECT_EQ(button.toolTip(), "tip");
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.isVisibleTo(&window));
    button.click(); // no action: nothing to trigger
}

TEST(WZLabelQt, TextIsUtf8AndSelectableForTheClipboard)
{
    guitest::app();
    WZLabelQt label("Größe 5 × 3", nullptr);
    EXPECT_EQ(label.get_text(), "Größe 5 × 3");
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    label.select_all_pressed();
    label.copy_pressed();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Größe 5 × 3"));
}
