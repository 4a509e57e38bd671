#include "LibDatabase/db/wzdbindex.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

WZDBIndex::WZDBIndex()
{
    set_defaults(true);
}

WZDBIndex::WZDBIndex(const WZDBIndex& other)
{
    set_defaults(true);
    *this = other;
}

WZDBIndex::~WZDBIndex() = default;

WZDBIndex& WZDBIndex::operator=(const WZDBIndex& other)
{
    m_fileName = other.m_fileName;
    m_status = other.m_status;
    m_lastSave = other.m_lastSave;
    return *this;
}

bool WZDBIndex::operator==(const WZDBIndex& other) const
{
    return m_fileName == other.m_fileName && m_status == other.m_status && m_lastSave == other.m_lastSave;
}

void WZDBIndex::set_defaults(bool)
{
    m_fileName.clear();
    reset();
}

void WZDBIndex::reset()
{
    m_status.clear();
    m_lastSave = -1;
}

int WZDBIndex::load()
{
    // Reading the index file comes with the journal.
    return WZErrC_ok;
}

int WZDBIndex::get_status(int id) const
{
    if (id < 0 || id >= size())
        return 0;
    return m_status[static_cast<size_t>(id)];
}

int WZDBIndex::mark_save()
{
    // Appending the save record to the index file comes with the journal.
    m_lastSave = size();
    return WZErrC_ok;
}

void WZDBIndex::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBIndex", os, indent);
    d.add_entry("m_fileName", m_fileName);
    d.add_entry("m_lastSave", std::to_string(m_lastSave));
    for (size_t i = 0; i < m_status.size(); ++i)
        d.add_entry("m_status", std::to_string(m_status[i]), static_cast<int>(i));
}
