// The multi-column panel and the HTML delegate.
//   Panel:    a row while the items fit side by side at their ideal width,
//             a column when not, one layout_changed per switch, the items
//             in their order; no ideal width or no layout: no switch.
//   Delegate: rich text painted and sized as laid-out HTML, plain text as
//             the standard delegate does.
#include "LibGui/qt/wzhtmldelegateqt.h"
#include "LibGui/qt/wzmulticolumnqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include <string>
#include <vector>

namespace {

// Two fixtures share this file. The first resizes a shown panel of three buttons around the sum of
// their ideal widths, then reads the direction, the signal count and the button order from
// whatever layout the panel holds at that moment. The second paints a single list item through a
// delegate into an image and compares it, pixel by pixel, with a reference drawn by a text
// document or by the standard delegate. Size hints are checked against the same two references.
class MultiColumn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_panel = new WZMultiColumnQt(nullptr);
        m_panel->setObjectName("panel");
        // Qt holds back the resize event of a hidden widget until it is shown; the tests need each
        // resize() to reach the panel at once.
        m_panel->show();
    }
    // The buttons and the layout are children of the panel and go with it.
    void TearDown() override { delete m_panel; }

    // Three buttons "a", "b", "c" in a layout of the given kind.
    void fill(QLayout* layout)
    {
        for (const char* name : {"a", "b", "c"}) {
            auto* button = new QPushButton(name, m_panel);
            button->setMinimumWidth(0);
            // Called through the QLayout base, so boxes and the grid can both be filled; each
            // layout chooses the position itself.
            layout->addWidget(button);
        }
    }

    // Fetches the layout afresh, because a switch replaces it. Needs a layout whose items are all
    // buttons: the cast is unchecked, and a spacer would give a null widget.
    std::string order() const
    {
        std::string names;
        for (int i = 0; i < m_panel->layout()->count(); ++i)
            names += static_cast<QPushButton*>(m_panel->layout()->itemAt(i)->widget())->text().toStdString();
        return names;
    }

    WZMultiColumnQt* m_panel = nullptr;
};

TEST_F(MultiColumn, ThreeItemsAreARowAt300AndAColumnAt299)
{
    fill(new QHBoxLayout(m_panel));
    m_panel->set_idealwidth(100);
    QSignalSpy changed(m_panel, &WZMultiColumnQt::layout_changed);
    const struct
    {
        const char* name;
        int width;
        bool vertical;
        // Total since the spy was made, not per step: 0, 1, 1, 2, 2.
        int emitted;
    } steps[] = {
        {"300 holds a row", 300, false, 0},        {"299 needs a column", 299, true, 1},
        {"narrower stays a column", 150, true, 1}, {"300 is a row again", 300, false, 2},
        {"wider stays a row", 600, false, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Three items at 100 need 300, so 300 itself is still a row and 299 is the first width
        // that is not.
        m_panel->resize(step.width, 80);
        EXPECT_EQ(m_panel->is_vertical(), step.vertical);
        EXPECT_EQ(changed.count(), step.emitted);
        EXPECT_EQ(order(), "abc");
        EXPECT_EQ(m_panel->layout()->count(), 3);
    }
}

TEST_F(MultiColumn, WithoutAnIdealWidthOrALayoutNothingSwitches)
{
    QSignalSpy changed(m_panel, &WZMultiColumnQt::layout_changed);
    m_panel->set_idealwidth(100);
    m_panel->resize(50, 50);
    EXPECT_EQ(m_panel->layout(), nullptr);

    fill(new QHBoxLayout(m_panel));
    m_panel->set_idealwidth(0);
    // The width differs from the 50 above on purpose: resizing to the same size would send no
    // resize event, and the check would prove nothing.
    m_panel->resize(60, 50);
    EXPECT_FALSE(m_panel->is_vertical());
    EXPECT_EQ(changed.count(), 0);
    m_panel->set_idealwidth(100);
    EXPECT_FALSE(m_panel->is_vertical()) << "a new ideal width waits for a resize";
    // Applies the stored ideal width without a resize: three items now need 300, far more than the
    // 60 asked for.
    m_panel->check_layout();
    EXPECT_TRUE(m_panel->is_vertical());
}

TEST_F(MultiColumn, AnyOtherLayoutCountsAsARow)
{
    auto* grid = new QGridLayout(m_panel);
    fill(grid);
    m_panel->set_idealwidth(100);
    QSignalSpy changed(m_panel, &WZMultiColumnQt::layout_changed);
    m_panel->resize(400, 80);
    EXPECT_EQ(m_panel->layout(), grid) << "a row fits: the grid stays";
    m_panel->resize(200, 80);
    // The switch has replaced the grid, so from here on the layout is reached through the panel
    // and no longer through the grid pointer.
    EXPECT_NE(qobject_cast<QVBoxLayout*>(m_panel->layout()), nullptr);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(order(), "abc");
}

// A list of one item drawn through the delegate, as an image.
class HtmlDelegate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_list.addItem("x");
        // Same size and origin as the images, so that delegate output and reference line up pixel
        // for pixel.
        m_option.rect = QRect(0, 0, 200, 40);
        m_option.font = m_list.font();
        m_option.backgroundBrush = QBrush(Qt::white);
    }

    // Leaves its text in the list's only item; a test that asks for a size hint afterwards sets
    // the text it needs.
    QImage painted(QStyledItemDelegate& delegate, const QString& text)
    {
        m_list.item(0)->setText(text);
        QImage image(200, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option = m_option;
        delegate.paint(&painter, option, m_list.model()->index(0, 0));
        return image;
    }

    QListWidget m_list;
    QStyleOptionViewItem m_option;
};

TEST_F(HtmlDelegate, RichTextIsPaintedAndSizedAsHtml)
{
    WZHtmlDelegateQt html(nullptr);
    QStyledItemDelegate standard;
    const QString rich = "<b>Bold</b> text";

    QImage expected(200, 40, QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        // The inner scope ends this painter before the image is compared.
        QPainter painter(&expected);
        QTextDocument document;
        document.setHtml(rich);
        document.drawContents(&painter, QRectF(0, 0, 200, 40));
    }
    EXPECT_EQ(painted(html, rich), expected);
    EXPECT_NE(painted(standard, rich), expected) << "the standard look shows the tags";

    m_list.item(0)->setText(rich);
    QTextDocument document;
    document.setHtml(rich);
    // Must come before the size is read, since both the ideal width and the height depend on where
    // lines wrap.
    document.setTextWidth(200);
    const QSize size = html.sizeHint(m_option, m_list.model()->index(0, 0));
    // The casts drop fractions, so an ideal width of 57.9 is expected as 57; a delegate that
    // rounds up would fail here.
    EXPECT_EQ(size, QSize(static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height())));
    EXPECT_LT(size.width(), 200) << "the laid-out text, not the option's width";
}

TEST_F(HtmlDelegate, PlainTextKeepsTheStandardLook)
{
    WZHtmlDelegateQt html(nullptr);
    QStyledItemDelegate standard;
    // The lone "<" opens no tag, so a bracket by itself must not turn the text into HTML.
    const QString plain = "1 < 2 plain";
    EXPECT_EQ(painted(html, plain), painted(standard, plain));
    m_list.item(0)->setText(plain);
    EXPECT_EQ(html.sizeHint(m_option, m_list.model()->index(0, 0)),
              standard.sizeHint(m_option, m_list.model()->index(0, 0)));
}

} // namespace
