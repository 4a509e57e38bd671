#include "LibGui/qt/wzformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QGridLayout>

#include <ostream>

namespace {
const int C_Spacing = 3;
}

WZFormQt::WZFormQt(QWidget* parent)
    : QWidget(parent)
    , m_parent(nullptr)
    , m_item(true)
    , m_fieldWidth(100)
    , m_columns(-1)
    , m_layout(nullptr)
    , m_columnsUsed(2)
{
    set_defaults(false);
}

WZFormQt::~WZFormQt() = default;

void WZFormQt::set_defaults(bool)
{
    m_item.clear();
    m_fieldWidth = 100;
    m_columns = -1;
    m_parent = nullptr;
}

void WZFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZFormQt", os, indent);
    for (int i = 0; i < m_item.size(); ++i)
        m_item[i]->dump(d.write_heading("m_item", i), indent + 1);
    d.add_entry("m_fieldWidth", std::to_string(m_fieldWidth));
}

std::ostream& operator<<(std::ostream& os, const WZFormQt& form)
{
    form.dump(os, 0);
    return os;
}

int WZFormQt::add_item(WZFormItemQt* item, int position)
{
    if (position < 0) {
        const int before = m_item.size();
        m_item.push_back(item); // a null item raises the array's assertion
        if (m_item.size() == before)
            return wz_failed_value(WZErrC_Assert);
    } else {
        WZ_RETURN_ON_WARN(m_item.insert(position, item));
        if (item == nullptr)
            return WZErrC_ok;
    }
    item->set_fieldwidth(m_fieldWidth);
    connect(item, &WZFormItemQt::value_changed, this, &WZFormQt::value_changed);
    connect(item, &WZFormItemQt::id_changed, this, &WZFormQt::id_changed);
    return WZErrC_ok;
}

void WZFormQt::remove_items()
{
    m_item.clear();
    update();
}

WZFormItemQt* WZFormQt::get_item_no(int index) const
{
    if (index < 0 || index >= m_item.size())
        return nullptr;
    return m_item[index];
}

WZFormItemQt* WZFormQt::get_item_by_tag(const std::string& tag) const
{
    for (int i = 0; i < m_item.size(); ++i) {
        if (m_item[i]->get_label() == tag)
            return m_item[i];
    }
    return nullptr;
}

WZFormItemQt* WZFormQt::get_item_id(int id) const
{
    for (int i = 0; i < m_item.size(); ++i) {
        if (m_item[i]->get_id() == id)
            return m_item[i];
    }
    return nullptr;
}

QWidget* WZFormQt::get_last_edit_item() const
{
    for (int i = m_item.size() - 1; i >= 0; --i) {
        if (QWidget* widget = m_item[i]->get_widget())
            return widget;
    }
    return nullptr;
}

void WZFormQt::select_first_field()
{
    for (int i = 0; i < m_item.size(); ++i) {
        if (m_item[i]->set_focus())
            return;
    }
}

int WZFormQt::update_display()
{
    if (m_layout == nullptr) {
        m_layout = new QGridLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(C_Spacing);
        m_columnsUsed = 2;
    }
    // The grid keeps every row and column it ever used, so its own column
    // count cannot tell a form that went to one column: the choice of the
    // last pass is remembered instead.
    const int placed = m_columnsUsed;
    const int columns = m_columns > 0 ? m_columns : placed;
    if (m_parent == nullptr)
        m_parent = WZWidgetMgrQt::get_last_dialog(this);

    for (int i = 0; i < m_item.size(); ++i)
        WZ_RETURN_ON_WARN(m_item[i]->update(this, m_parent, m_layout, i, columns));

    int chosen = columns;
    if (m_columns <= 0) {
        const int inner = geometry().right() - geometry().left();
        chosen = 2;
        for (int i = 0; i < m_item.size(); ++i) {
            if (m_item[i]->get_total_width() > inner + 5) {
                chosen = 1;
                break;
            }
        }
    }
    // Also when the owner changed a fixed column count since the last pass.
    const int arrangement = chosen == 1 ? 1 : 2;
    if (arrangement != (columns == 1 ? 1 : 2) || arrangement != placed)
        reflow(arrangement);
    m_columnsUsed = arrangement;

    int height = m_layout->contentsMargins().top() + m_layout->contentsMargins().bottom();
    const int spacing = m_layout->verticalSpacing() < 0 ? 1 : m_layout->verticalSpacing();
    for (int i = 0; i < m_item.size(); ++i)
        height += m_item[i]->get_total_height(chosen, spacing);
    setMinimumHeight(height);
    setMaximumHeight(height);
    update();
    return WZErrC_ok;
}

void WZFormQt::reflow(int columns)
{
    // Taken out and put back item by item, each label before its field: an
    // item whose kind changed made its new field after the later items, so
    // the grid's own order no longer pairs labels with fields.
    while (QLayoutItem* cell = m_layout->takeAt(0))
        delete cell; // the wrapper only; the widget stays
    for (int i = 0; i < m_item.size(); ++i) {
        QWidget* label = m_item[i]->get_label_widget();
        QWidget* field = m_item[i]->get_widget();
        if (field == nullptr)
            field = m_item[i]->get_readonly_widget();
        const int k = 2 * i;
        if (columns == 1) {
            if (label != nullptr)
                m_layout->addWidget(label, k, 0);
            if (field != nullptr)
                m_layout->addWidget(field, k + 1, 0);
        } else {
            if (label != nullptr)
                m_layout->addWidget(label, i, 0);
            if (field != nullptr)
                m_layout->addWidget(field, i, 1);
        }
    }
}
