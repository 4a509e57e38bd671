/*
 * Draws and measures item-view cells that may hold HTML. Both paths fetch the display text through
 * cell_text and put it to the same Qt::mightBeRichText test, so a cell is sized and painted by
 * matching branches; changing the test in one of them alone would break that. Rich text goes
 * through a QTextDocument made afresh on each call.
 */
#include "LibGui/qt/wzhtmldelegateqt.h"

#include "LibCore/diagnostics/wzdump.h"

#include <QPainter>
#include <QTextDocument>

#include <ostream>

namespace {

QString cell_text(const QModelIndex& index)
{
    return index.data(Qt::DisplayRole).toString();
}

} // namespace

WZHtmlDelegateQt::WZHtmlDelegateQt(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

WZHtmlDelegateQt::~WZHtmlDelegateQt() = default;

void WZHtmlDelegateQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZHtmlDelegateQt", os, indent);
}

void WZHtmlDelegateQt::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = cell_text(index);
    if (!Qt::mightBeRichText(text)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The view uses the same painter for other cells, so the shift of the origin to this cell's
    // corner has to be undone by restore().
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setBrush(option.backgroundBrush);
    QTextDocument document;
    document.setHtml(text);
    document.drawContents(painter, QRectF(0, 0, option.rect.width(), option.rect.height()));
    painter->restore();
}

QSize WZHtmlDelegateQt::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = cell_text(index);
    if (!Qt::mightBeRichText(text))
        return QStyledItemDelegate::sizeHint(option, index);
    QTextDocument document;
    document.setHtml(text);
    document.setTextWidth(option.rect.width());
    return QSize(static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height()));
}

std::ostream& operator<<(std::ostream& os, const WZHtmlDelegateQt& delegate)
{
    delegate.dump(os, 0);
    return os;
}
