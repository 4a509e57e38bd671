/*
 * Keeps a list of rows over a database and refills it when the database reports a change since the
 * last fill. update drives this through populate, which a derived model overrides to add its
 * entries. The row readers work on the list as it stands and never refill it, so update has to run
 * before them.
 */
#include "LibDatabase/db/wzdbmodel.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"

#include <sstream>

WZDBModel::WZDBModel(WZDatabase& db)
    : m_db(db)
    , m_entry(true)
{
    set_defaults(false);
}

WZDBModel::WZDBModel(const WZDBModel& other)
    : m_db(other.m_db)
    , m_entry(true)
{
    set_defaults(false);
    *this = other;
}

WZDBModel::~WZDBModel() = default;

WZDBModel& WZDBModel::operator=(const WZDBModel& other)
{
    if (this == &other)
        return *this;
    m_lastUpdate = other.m_lastUpdate;
    m_entry = other.m_entry;
    return *this;
}

bool WZDBModel::operator==(const WZDBModel& other) const
{
    if (m_lastUpdate != other.m_lastUpdate || m_entry.size() != other.m_entry.size())
        return false;
    for (int i = 0; i < m_entry.size(); ++i) {
        const WZDBModelEntry* a = m_entry[i];
        const WZDBModelEntry* b = other.m_entry[i];
        // Two empty slots match, an empty and a filled one do not, and two filled ones are
        // compared by content.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !(*a == *b)))
            return false;
    }
    return true;
}

void WZDBModel::set_defaults(bool)
{
    // A negative mark means never filled: the next update then fills without asking the database.
    m_lastUpdate = -1;
    m_entry.clear();
}

int WZDBModel::update()
{
    if (m_lastUpdate >= 0 && !m_db.db_has_changed_since(static_cast<long>(m_lastUpdate)))
        return WZErrC_ok;
    m_entry.clear();
    WZ_RETURN_ON_WARN(populate(m_entry));
    // The mark moves only once populate is through; if it fails, the old mark stays and the next
    // update tries again, with the old rows already cleared.
    m_lastUpdate = m_db.get_last_db_update();
    return WZErrC_ok;
}

int WZDBModel::populate(WZPtrArray<WZDBModelEntry>&)
{
    return WZErrC_ok;
}

std::string WZDBModel::get_id_value(int, int) const
{
    return std::string();
}

std::string WZDBModel::get_row_value(int row, int column) const
{
    if (row < 0 || row >= m_entry.size() || m_entry[row] == nullptr)
        return std::string();
    const WZDBModelEntry& entry = *m_entry[row];
    return entry.cached() ? entry.get_value(column) : get_id_value(entry.get_id(), column);
}

int WZDBModel::get_row_id(int row) const
{
    if (row < 0 || row >= m_entry.size() || m_entry[row] == nullptr)
        return -1;
    return m_entry[row]->get_id();
}

int WZDBModel::get_id_row(int id) const
{
    // A linear search; with duplicate ids the first row wins.
    for (int i = 0; i < m_entry.size(); ++i)
        if (m_entry[i] != nullptr && m_entry[i]->get_id() == id)
            return i;
    return -1;
}

void WZDBModel::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBModel", os, indent);
    d.add_entry("m_lastUpdate", std::to_string(m_lastUpdate));
    for (int i = 0; i < m_entry.size(); ++i) {
        std::ostringstream row;
        // An empty slot is still written, with no text, so the printed indexes stay the row
        // numbers.
        if (m_entry[i] != nullptr)
            m_entry[i]->dump(row, 0);
        d.add_entry("m_entry", row.str(), i);
    }
}

std::ostream& operator<<(std::ostream& os, const WZDBModel& model)
{
    model.dump(os, 0);
    return os;
}
