#pragma once

#include "LibGui/qt/wztreewidgetqt.h"

#include <vector>

// A check list: one text per row with a check image in column 0; the user
// ticks any number of rows. Ticks are kept by bare id number (sequence and
// group -1), so they match a row whatever its sequence and group.
class WZSelectListQt : public WZTreeWidgetQt
{
    Q_OBJECT

public:
    explicit WZSelectListQt(QWidget* parent);
    ~WZSelectListQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Never removes a tick: an entry whose id is ticked shows ticked.
    void add(const WZId& id, const std::string& text, bool ticked);
    // Replaces the ticks (repeated numbers once) and redraws every image.
    void set_selected(const std::vector<int>& ids);
};

std::ostream& operator<<(std::ostream& os, const WZSelectListQt& list);
