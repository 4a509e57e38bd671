// The pick list: ticks in column 0 by bare id number, text in column 1.
#include "LibGui/qt/wzselectlistqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {
// Icons have no equality of their own, so they are compared as pixels, drawn at one common size.
QImage image_of(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage();
}
} // namespace

TEST(WZSelectListQt, TicksAreKeptByIdNumberAndShownInColumnZero)
{
    guitest::app();
    QWidget window;
    auto* list = new WZSelectListQt(&window);
    list->setGeometry(0, 0, 300, 200);
    // Rows are added between start_refill and complete_refill.
    list->start_refill();
    list->add(WZId(7, 2, 0), "seven", true);
    list->add(WZId(7, 5, 0), "seven again", false);
    list->add(WZId(8, -1, -1), "eight", false);
    list->complete_refill();
    window.show();
    EXPECT_TRUE(list->m_ticked.is_marked(WZId(7, -1, -1)));
    // Only the first number is kept; the other two become -1, which is why both rows of id 7 share
    // one tick.
    EXPECT_EQ(list->m_ticked[0], WZId(7, -1, -1));
    const QImage on = image_of(QIcon(":/LibGui/images/32/CheckOn.png"));
    const QImage off = image_of(QIcon(":/LibGui/images/32/CheckOff.png"));
    // Two images that failed to load would compare equal and make the icon checks pass for
    // nothing.
    ASSERT_FALSE(on.isNull());
    QTreeWidgetItem* again = list->topLevelItem(1);
    EXPECT_EQ(image_of(again->icon(0)), on) << "another row of id 7 shows ticked; add never unticks";
    EXPECT_EQ(again->text(1), "seven again");
    EXPECT_EQ(image_of(list->topLevelItem(2)->icon(0)), off);

    // Replaces the ticks rather than adding to them: 7 loses its tick, and the repeated 8 counts
    // once.
    list->set_selected({8, 8});
    EXPECT_EQ(list->m_ticked.size(), 1);
    EXPECT_EQ(image_of(list->topLevelItem(0)->icon(0)), off);
    EXPECT_EQ(image_of(list->topLevelItem(2)->icon(0)), on);

    // Set up after set_selected, so it counts only the click.
    QSignalSpy ticked(list, &WZTreeWidgetQt::id_ticked);
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // The middle of column 0 at the row's height, where the tick is drawn.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(list->columnWidth(0) / 2, row.center().y()));
    ASSERT_EQ(ticked.count(), 1);
    // The second argument is the new state: row 0 was unticked above, so the click ticks it.
    EXPECT_TRUE(ticked.first().at(1).toBool());
    EXPECT_EQ(image_of(list->topLevelItem(0)->icon(0)), on);
}
