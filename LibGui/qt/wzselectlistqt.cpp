#include "LibGui/qt/wzselectlistqt.h"

#include "LibCore/diagnostics/wzdump.h"

#include <ostream>

WZSelectListQt::WZSelectListQt(QWidget* parent)
    : WZTreeWidgetQt(parent)
{
    set_defaults(false);
}

WZSelectListQt::~WZSelectListQt() = default;

void WZSelectListQt::set_defaults(bool full)
{
    if (full)
        WZTreeWidgetQt::set_defaults(true);
    set_mode(C_ModeCheck, 0);
    m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
    // A row is one entry, tick and text together: the keyboard focus frames
    // the whole row, not the empty text cell beside the tick.
    setAllColumnsShowFocus(true);
}

void WZSelectListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSelectListQt", os, indent);
    std::ostream& out = d.write_heading("Base Class");
    WZTreeWidgetQt::dump(out, d.get_indent() + 1);
}

void WZSelectListQt::add(const WZId& id, const std::string& text, bool ticked)
{
    setColumnCount(2);
    if (ticked)
        m_ticked.add(id.m_id, -1, -1);
    WZTreeWidgetQt::add(id, false, "", text);
}

void WZSelectListQt::set_selected(const std::vector<int>& ids)
{
    m_ticked.clear();
    m_ticked.set_ids(ids);
    set_mode_images();
}

std::ostream& operator<<(std::ostream& os, const WZSelectListQt& list)
{
    list.dump(os, 0);
    return os;
}
