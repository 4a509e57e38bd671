#pragma once

#include "LibGui/qt/wzdialogqt.h"

// The base of a page of the preferences dialog, shown there as one tab.
// The dialog asks each page, in the order they were added:
//  - update_display(): load the current settings into the page's widgets
//    (it may run more than once; lists are cleared before a refill);
//  - read_form(): copy the widgets into the settings and store them, on
//    OK only. A failure is returned, never shown by the page itself.
// The base's bodies do nothing, so a page that overrides neither shows its
// form unchanged and stores nothing.
class WZSettingsFormQt : public WZDialogQt
{
public:
    explicit WZSettingsFormQt(QWidget* parent);
    ~WZSettingsFormQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    int update_display() override;
    virtual int read_form() const;

protected:
    // Shown as a tab of the preferences dialog, the page passes Esc on to
    // the dialog, which cancels as a whole, and Return and Enter, which
    // press the dialog's default button (Ok, or the page's button that has
    // the keys); a page shown on its own acts as a dialog does.
    void keyPressEvent(QKeyEvent* event) override;

    // The widget the page was made for (not owned): the parent of the
    // dialogs the page opens.
    QWidget* m_parent;
};
