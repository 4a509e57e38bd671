/*
 * Shows wrapped text in a label that does its own layout, painting and mouse selection instead of
 * leaving them to QLabel. Size queries, painting and hit testing all go through lay_out, which
 * builds a fresh QTextLayout each time, so the height reported, the lines drawn and the character
 * under the mouse agree. The selection is a pair of text positions, an anchor and a cursor in
 * either order, which the mouse handlers and select_all set and the painting and copying read.
 */
#include "LibGui/qt/wzwrappedtextqt.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

WZWrappedTextQt::WZWrappedTextQt(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Its size policy then says that its height follows its width, which a
    // scroll area asks of the policy (QLabel sets it from this flag at
    // every new text).
    setWordWrap(true);
}

void WZWrappedTextQt::set_selectable(bool selectable)
{
    m_selectable = selectable;
    // Drops the selection in both directions, also when selecting is switched on again.
    m_anchor = m_cursor = 0;
    // The text is selected here, not by the label's own text control, which
    // lays the text out otherwise; the keys stay with the window's buttons.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    update();
}

QString WZWrappedTextQt::selected_text() const
{
    // Dragging backwards leaves the cursor before the anchor: anchor 8 and cursor 3 give the 5
    // characters from 3 on.
    const int from = std::min(m_anchor, m_cursor);
    return text().mid(from, std::max(m_anchor, m_cursor) - from);
}

void WZWrappedTextQt::select_all()
{
    m_anchor = 0;
    m_cursor = text().size();
    update();
}

QScrollArea* WZWrappedTextQt::scroll_in_place(QWidget& text, QBoxLayout& holder, const char* name)
{
    auto* area = new QScrollArea(text.parentWidget());
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The text wraps to the width of the area, so only its height has to scroll.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: white }");
    // The text must still be in the holder here, since setWidget below moves it into the area.
    // replaceWidget returns the old layout item, which the caller owns; deleting it does not
    // delete the text widget.
    delete holder.replaceWidget(&text, area);
    holder.setStretchFactor(area, 1);
    area->setWidget(&text);
    return area;
}

int WZWrappedTextQt::heightForWidth(int width) const
{
    QTextLayout layout;
    // What frame and margins take. With 4 in each direction, a width of 204 wraps at 200, and 45.6
    // of text becomes 46 + 4 = 50. Rounding up keeps the last line from being cut.
    const QSize frame = size() - contentsRect().size();
    return static_cast<int>(std::ceil(lay_out(layout, width - frame.width()))) + frame.height();
}

QSize WZWrappedTextQt::sizeHint() const
{
    QTextLayout layout;
    // At this width practically only the line breaks in the text end a line, so the hint is the
    // size of the unwrapped text.
    const qreal height = lay_out(layout, QWIDGETSIZE_MAX);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    const QSize frame = size() - contentsRect().size();
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))) + frame;
}

QSize WZWrappedTextQt::minimumSizeHint() const
{
    // One average character by one line: words may break anywhere, so the label can become very
    // narrow and a layout is not held open by long words.
    return QSize(fontMetrics().averageCharWidth(), fontMetrics().height()) + (size() - contentsRect().size());
}

void WZWrappedTextQt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    QTextLayout layout;
    // The same origin is used by position_at, so a click hits the character that is drawn there.
    const QPointF origin = laid_out(layout);
    painter.setPen(palette().color(foregroundRole()));
    QVector<QTextLayout::FormatRange> selections;
    // A text set since keeps what of the selection it still has.
    const int from = std::min<int>(std::min(m_anchor, m_cursor), text().size());
    // A selection from 5 to 20 on a text now 12 long is painted from 5 to 12; mid() in
    // selected_text cuts it in the same way.
    const int to = std::min<int>(std::max(m_anchor, m_cursor), text().size());
    if (from != to) {
        QTextLayout::FormatRange selected;
        selected.start = from;
        selected.length = to - from;
        selected.format.setBackground(palette().brush(QPalette::Highlight));
        selected.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(selected);
    }
    layout.draw(&painter, origin, selections);
}

void WZWrappedTextQt::mousePressEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // A press starts an empty selection, so a plain click clears the old one.
    m_anchor = m_cursor = position_at(event->pos());
    update();
}

void WZWrappedTextQt::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is the state of the held buttons; button() names none in a move event.
    if (!m_selectable || (event->buttons() & Qt::LeftButton) == 0) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    m_cursor = position_at(event->pos());
    update();
}

void WZWrappedTextQt::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_cursor = position_at(event->pos());
    update();
    QClipboard* clipboard = QApplication::clipboard();
    // Only platforms with a separate selection clipboard, such as X11, take the text on release.
    // An empty selection leaves what is there.
    if (m_anchor != m_cursor && clipboard->supportsSelection())
        clipboard->setText(selected_text(), QClipboard::Selection);
}

void WZWrappedTextQt::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_selectable) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* copy = menu.addAction("&Copy", [this] { QApplication::clipboard()->setText(selected_text()); });
    copy->setEnabled(m_anchor != m_cursor);
    menu.addAction("Select All", [this] { select_all(); });
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

qreal WZWrappedTextQt::lay_out(QTextLayout& layout, qreal width) const
{
    // One character for one: a position in the layout is one in the text.
    QString lines = text();
    // QTextLayout does not end a line at '\n' but does at the line separator.
    lines.replace('\n', QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font());
    QTextOption option;
    // Breaks between words where possible, and inside a word that is longer than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of 0 or less, as from a label narrower than its frame, is raised to 1.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        // Lines are stacked from 0 down: three of 15 start at 0, 15 and 30, and 45 is returned.
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QPointF WZWrappedTextQt::laid_out(QTextLayout& layout) const
{
    const QRect area = contentsRect();
    const qreal height = lay_out(layout, area.width());
    // Centres the text vertically: 40 of text in an area of 100 starts 30 down. Text taller than
    // the area starts at its top instead of above it.
    return QPointF(area.left(), area.top() + std::max<qreal>(0, (area.height() - height) / 2));
}

int WZWrappedTextQt::position_at(const QPoint& point) const
{
    QTextLayout layout;
    // From here on the point is relative to the first line's corner, as the line positions are.
    const QPointF at = QPointF(point) - laid_out(layout);
    if (layout.lineCount() == 0)
        return 0;
    // Above the first line, its start; below the last, the text's end.
    if (at.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The first line whose lower edge lies below the point is the one hit. xToCursor gives a
        // position in the whole text, not in the line.
        if (at.y() < line.y() + line.height())
            return line.xToCursor(at.x());
    }
    return text().size();
}
