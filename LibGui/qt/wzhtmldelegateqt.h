#pragma once

#include <QStyledItemDelegate>

#include <iosfwd>

// An item delegate that paints a cell whose text looks like rich text
// (Qt::mightBeRichText) as HTML on the option's background, and sizes it
// by the laid-out text; plain text keeps the standard look. Rich-text
// cells get no selection or focus decoration.
class WZHtmlDelegateQt : public QStyledItemDelegate
{
public:
    explicit WZHtmlDelegateQt(QObject* parent);
    ~WZHtmlDelegateQt() override;
    virtual void dump(std::ostream& os, int indent) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Rich text: the document's ideal width and its height at the option's
    // width, in whole pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

std::ostream& operator<<(std::ostream& os, const WZHtmlDelegateQt& delegate);
