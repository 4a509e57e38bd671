#pragma once

#include "LibGui/qt/wzsettingsformqt.h"

class QCheckBox;
class QVBoxLayout;
class WZNotifyList;
class WZTreeWidgetQt;

// The preferences page of the notifications: for every registered scheme
// its name and a combo box of the levels it supports, and the switch of
// the system tray icon (shown only when the desktop has a tray and the
// list has an icon to put there). read_form changes the schemes in the
// engine, where they act from the next display update, and stores them.
class WZNotifySettingsQt : public WZSettingsFormQt
{
    Q_OBJECT

public:
    explicit WZNotifySettingsQt(QWidget* parent);
    ~WZNotifySettingsQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // The engine whose schemes the page edits (not owned).
    int initialise(WZNotifyList& list);
    int update_display() override;
    int read_form() const override;

    QVBoxLayout* verticalLayout;
    WZTreeWidgetQt* schemeList;
    QCheckBox* systemTrayCheck;

private:
    WZNotifyList* m_notifyList;
};

std::ostream& operator<<(std::ostream& os, const WZNotifySettingsQt& page);
