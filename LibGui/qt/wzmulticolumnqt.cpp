/*
 * Exchanges a widget's box layout between row and column as its width changes. Each resize runs
 * check_layout, which returns early while the orientation already fits, and otherwise moves the
 * items into a new layout before it tells listeners through layout_changed.
 */
#include "LibGui/qt/wzmulticolumnqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <ostream>
#include <vector>

WZMultiColumnQt::WZMultiColumnQt(QWidget* parent)
    : QWidget(parent)
    , m_idealWidth(0)
{
}

WZMultiColumnQt::~WZMultiColumnQt() = default;

void WZMultiColumnQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMultiColumnQt", os, indent);
    d.add_entry("\"ObjectName\"", objectName().toUtf8().toStdString());
}

bool WZMultiColumnQt::is_vertical() const
{
    return qobject_cast<QVBoxLayout*>(layout()) != nullptr;
}

int WZMultiColumnQt::check_layout()
{
    QLayout* current = layout();
    if (m_idealWidth <= 0 || current == nullptr)
        return WZErrC_ok;
    // With three items and an ideal width of 200, a width of 599 gives a column and 600 a row.
    const bool column = width() < current->count() * m_idealWidth;
    if (column == is_vertical())
        return WZErrC_ok;
    std::vector<QLayoutItem*> items;
    // The items are taken out first because a box layout deletes those it still holds when it is
    // destroyed.
    while (current->count() > 0)
        items.push_back(current->takeAt(0));
    // The widget takes a new layout only once the old one is gone.
    delete current;
    QBoxLayout* next = column ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    for (QLayoutItem* item : items)
        next->addItem(item);
    emit layout_changed();
    return WZErrC_ok;
}

void WZMultiColumnQt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    check_layout();
}

std::ostream& operator<<(std::ostream& os, const WZMultiColumnQt& widget)
{
    widget.dump(os, 0);
    return os;
}
