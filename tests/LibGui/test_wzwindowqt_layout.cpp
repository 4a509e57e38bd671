// Forcing a widget's layout to be computed again: the widget is narrowed
// by a pixel and given back its maximum size, whatever that was.
#include "LibGui/qt/wzwindowqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Counts the resize events of the widget it watches.
class ResizeCounter : public QObject
{
public:
    // Returns false so that the event still reaches the widget, which means that counting does not
    // alter the layout being tested.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++m_count;
        return false;
    }
    int m_count = 0;
};

} // namespace

TEST(WZWindowQtLayout, APanelIsLaidOutAgainAndKeepsItsMaximumAndItsPlace)
{
    // Qt needs its application object before the first widget is made, so this call comes before
    // the loop.
    guitest::app();
    const struct
    {
        const char* name;
        QSize maximum;
    } cases[] = {
        {"no maximum", QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)},
        {"a maximum above the current size", QSize(900, 700)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        auto* panel = new QWidget;
        outer->addWidget(panel);
        auto* inner = new QVBoxLayout(panel);
        inner->addWidget(new QLabel("Text"));
        panel->setMaximumSize(c.maximum);
        window.resize(400, 300);
        window.show();
        // Runs the layout now instead of at the next posted request, so that `before` holds
        // settled geometry.
        outer->activate();
        const QRect before = panel->geometry();
        ResizeCounter resizes;
        // Installed only after the window is shown and laid out, so the resizes of the setup are
        // not counted.
        panel->installEventFilter(&resizes);

        WZWindowQt::force_layout(panel);
        EXPECT_EQ(panel->maximumSize(), c.maximum);
        EXPECT_GE(resizes.m_count, 1) << "the panel's own layout ran again";
        // A null receiver delivers the waiting layout requests of every object, and none is left
        // to move the panel after the comparison.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        outer->activate();
        EXPECT_EQ(panel->geometry(), before) << "the outer layout gives the pixel back";
    }
}

TEST(WZWindowQtLayout, AWidgetWithoutASizeOrNoWidgetAtAllIsLeftAsItWas)
{
    guitest::app();
    QWidget hidden;
    hidden.resize(0, 0);
    hidden.setMaximumSize(50, 40);
    WZWindowQt::force_layout(&hidden);
    EXPECT_EQ(hidden.maximumSize(), QSize(50, 40));
    // There is nothing to compare here: the test passes if the call returns.
    WZWindowQt::force_layout(nullptr);
}
