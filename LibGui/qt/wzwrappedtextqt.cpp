#include "LibGui/qt/wzwrappedtextqt.h"

#include <QPainter>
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

int WZWrappedTextQt::heightForWidth(int width) const
{
    QTextLayout layout;
    const QSize frame = size() - contentsRect().size();
    return static_cast<int>(std::ceil(lay_out(layout, width - frame.width()))) + frame.height();
}

QSize WZWrappedTextQt::sizeHint() const
{
    QTextLayout layout;
    const qreal height = lay_out(layout, QWIDGETSIZE_MAX);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    const QSize frame = size() - contentsRect().size();
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))) + frame;
}

QSize WZWrappedTextQt::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth(), fontMetrics().height()) + (size() - contentsRect().size());
}

void WZWrappedTextQt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    QTextLayout layout;
    const qreal height = lay_out(layout, area.width());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), area.top() + std::max<qreal>(0, (area.height() - height) / 2)));
}

qreal WZWrappedTextQt::lay_out(QTextLayout& layout, qreal width) const
{
    QString lines = text();
    lines.replace('\n', QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}
