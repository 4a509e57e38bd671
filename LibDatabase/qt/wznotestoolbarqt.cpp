#include "LibDatabase/qt/wznotestoolbarqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"

#include <vector>

WZNotesToolbarQt::WZNotesToolbarQt(QWidget* parent)
    : QToolBar(parent)
    , m_db(nullptr)
    , m_current(-1)
{
    setObjectName("WZNotesToolbarQt");
}

WZNotesToolbarQt::~WZNotesToolbarQt() = default;

void WZNotesToolbarQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotesToolbarQt", os, indent);
    d.add_entry("m_current", std::to_string(m_current));
}

int WZNotesToolbarQt::initialise(WZDatabase& db)
{
    m_db = &db;
    m_current = -1;
    if (!db.is_loaded())
        return WZErrC_ok;
    std::vector<int> empty;
    for (int i = 0; i < db.get_nnotes(); ++i) {
        const WZDBNote* note = db.get_note_no(i);
        if (note != nullptr && note->get_text().empty())
            empty.push_back(note->get_id());
    }
    for (int id : empty)
        WZ_RETURN_ON_WARN(db.delete_note(id));
    return WZErrC_ok;
}

void WZNotesToolbarQt::go_note(int index)
{
    if (m_db == nullptr || index < 0 || index >= m_db->get_nnotes())
        return;
    m_current = index;
}
