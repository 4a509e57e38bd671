// The notification bar, offscreen: it fits itself to the rows of its tree.
//   Hidden without rows; one row high with one row (no expand button);
//   expanded, as high as its rows but at most half the window.
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace {

// Puts the bar at the top of a 600 by 400 window, refills its tree with a chosen number of rows
// and checks what the bar does with its visibility, its expand button and the height limits of the
// tree. Every test goes through rows(), which ends by updating the bar, so the results can be read
// straight afterwards. The expanded state belongs to the bar and outlives a refill, so the order
// of calls within a test matters.
class NotifyBar : public ::testing::Test
{
protected:
    NotifyBar()
    {
        guitest::app();
        m_window.resize(600, 400);
        auto* layout = new QVBoxLayout(&m_window);
        m_bar = new WZNotifyBarQt(&m_window);
        layout->addWidget(m_bar);
        // Takes up the spare height below the bar.
        layout->addStretch(1);
        m_window.show();
    }

    void rows(int count)
    {
        WZTreeWidgetQt* tree = m_bar->get_tree();
        tree->start_refill();
        for (int i = 0; i < count; ++i)
            tree->add(WZId(i), "Notification " + std::to_string(i));
        tree->complete_refill();
        m_bar->update_display();
    }
    // Reads the limit the bar sets, not the laid-out height, so no layout pass is needed first.
    int tree_height() const { return m_bar->get_tree()->maximumHeight(); }
    // Needs at least one row: an empty tree has no item 0.
    int row_height() const { return m_bar->get_tree()->item_height(m_bar->get_tree()->topLevelItem(0)); }

    QWidget m_window;
    // Owned by the window as its child.
    WZNotifyBarQt* m_bar;
};

} // namespace

TEST_F(NotifyBar, HidesWithoutRows)
{
    EXPECT_FALSE(m_bar->warningIcon->icon().pixmap(24).isNull()) << "the icons are built in";
    EXPECT_FALSE(m_bar->expandButton->icon().pixmap(24).isNull());
    rows(0);
    EXPECT_TRUE(m_bar->isHidden());
    rows(1);
    EXPECT_FALSE(m_bar->isHidden());
    rows(0);
    EXPECT_TRUE(m_bar->isHidden());
}

TEST_F(NotifyBar, OneRowIsOneRowHighWithoutTheExpandButton)
{
    m_bar->collapsed(); // expanded makes no difference to a single row
    rows(1);
    EXPECT_TRUE(m_bar->expandButton->isHidden());
    EXPECT_GT(row_height(), 0);
    EXPECT_EQ(tree_height(), row_height());
    EXPECT_EQ(m_bar->get_tree()->minimumHeight(), row_height());
}

TEST_F(NotifyBar, ExpandedShowsEveryRowUpToHalfTheWindow)
{
    const struct
    {
        const char* name;
        int rows;
        bool limited;
    } cases[] = {
        {"three rows fit", 3, false},
        {"forty rows stop at half the window", 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows(c.rows);
        ASSERT_FALSE(m_bar->is_expanded());
        EXPECT_FALSE(m_bar->expandButton->isHidden());
        EXPECT_EQ(tree_height(), row_height()) << "collapsed";
        m_bar->expandButton->click();
        ASSERT_TRUE(m_bar->is_expanded());
        const int contents = m_bar->get_tree()->contents_height();
        // Half of the window's 400 is 200; three rows stay below that and get their full contents
        // height.
        EXPECT_EQ(tree_height(), c.limited ? 200 : contents);
        EXPECT_LE(tree_height(), 200);
        EXPECT_GT(tree_height(), 2 * row_height());
        // Also leaves the bar collapsed, which the next case asserts at its start.
        m_bar->expandButton->click();
        EXPECT_EQ(tree_height(), row_height()) << "collapsed again";
    }
}

TEST_F(NotifyBar, HiddenBarKeepsItsState)
{
    rows(2);
    // Whatever its name suggests, this call turns a collapsed bar into an expanded one.
    m_bar->collapsed();
    rows(0);
    EXPECT_TRUE(m_bar->is_expanded());
    rows(3);
    // No click since the bar was hidden: the three rows open at full height from the kept state.
    EXPECT_EQ(tree_height(), m_bar->get_tree()->contents_height());
}
