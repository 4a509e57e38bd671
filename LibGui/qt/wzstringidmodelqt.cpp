/*
 * Serves a list of (id, text) pairs to Qt views as a flat model, with the selection kept beside it
 * as plain id numbers. Views ask data() by role; it goes from the row to the id and looks that id
 * up in the selection. Selection changes are wrapped in a model reset, so views read everything
 * again.
 */
#include "LibGui/qt/wzstringidmodelqt.h"

#include "LibCore/diagnostics/wzdump.h"

#include <algorithm>
#include <ostream>

WZStringIdModelQt::WZStringIdModelQt(QObject* parent)
    : QAbstractItemModel(parent)
{
    set_defaults(false);
}

WZStringIdModelQt::WZStringIdModelQt(const WZIdString& entries, QObject* parent)
    : QAbstractItemModel(parent)
    , m_entry(entries)
{
}

// QAbstractItemModel cannot be copied, so the copy gets a fresh base without a parent.
WZStringIdModelQt::WZStringIdModelQt(const WZStringIdModelQt& other)
    : QAbstractItemModel(nullptr)
    , m_entry(other.m_entry)
{
}

WZStringIdModelQt::~WZStringIdModelQt() = default;

WZStringIdModelQt& WZStringIdModelQt::operator=(const WZStringIdModelQt& other)
{
    if (this != &other)
        m_entry = other.m_entry;
    return *this;
}

bool WZStringIdModelQt::operator==(const WZStringIdModelQt& other) const
{
    // Models with the same entries are equal even when their selections differ.
    return m_entry == other.m_entry;
}

void WZStringIdModelQt::set_defaults(bool /*bases: the Qt base has no defaults*/)
{
    m_entry.set_defaults();
    m_selected.clear();
}

QModelIndex WZStringIdModelQt::index(int row, int column, const QModelIndex& /*parent: the model is flat*/) const
{
    // The step through unsigned stops sign extension: id -1 is stored as 4294967295 on every
    // platform.
    return createIndex(row, column, static_cast<quintptr>(static_cast<unsigned>(get_row_id(row))));
}

QModelIndex WZStringIdModelQt::parent(const QModelIndex& /*child*/) const
{
    return QModelIndex();
}

int WZStringIdModelQt::rowCount(const QModelIndex& /*parent*/) const
{
    return m_entry.size();
}

int WZStringIdModelQt::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant WZStringIdModelQt::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    switch (role) {
    case R_Value:
        return QString::fromStdString(m_entry.get_row_name(row));
    case R_Id:
        return get_row_id(row);
    case R_Selected:
        return std::find(m_selected.begin(), m_selected.end(), get_row_id(row)) != m_selected.end();
    default:
        return QString();
    }
}

QHash<int, QByteArray> WZStringIdModelQt::roleNames() const
{
    return {{R_Value, "value"}, {R_Id, "id"}, {R_Selected, "selected"}};
}

void WZStringIdModelQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZStringIdModelQt", os, indent);
    d.write_heading("m_entry");
    m_entry.dump(d.get_stream(), d.get_indent() + 1);
}

void WZStringIdModelQt::add(int id, const std::string& text, bool selected)
{
    // The id is stored as (id, -1, -1), the same form get_id_row searches for.
    m_entry.add(WZId(id, -1, -1), text);
    if (selected)
        m_selected.push_back(id);
}

int WZStringIdModelQt::get_id_row(int id) const
{
    return m_entry.get_id_row(WZId(id, -1, -1));
}

int WZStringIdModelQt::get_row_id(int row) const
{
    return m_entry.get_row_id(row).m_id;
}

void WZStringIdModelQt::set_selected(const std::vector<int>& ids)
{
    beginResetModel();
    m_selected = ids;
    endResetModel();
}

void WZStringIdModelQt::toggle_selected(int row)
{
    // The reset must enclose both the change and the sort, so that no view reads a half-changed
    // selection.
    beginResetModel();
    const int id = get_row_id(row);
    const auto found = std::find(m_selected.begin(), m_selected.end(), id);
    if (found != m_selected.end())
        m_selected.erase(found);
    else
        m_selected.push_back(id);
    // With {2, 5} selected, toggling the row of id 3 gives {2, 3, 5}; toggling it again gives {2,
    // 5}.
    std::sort(m_selected.begin(), m_selected.end());
    endResetModel();
}

std::ostream& operator<<(std::ostream& os, const WZStringIdModelQt& model)
{
    model.dump(os, 0);
    return os;
}
