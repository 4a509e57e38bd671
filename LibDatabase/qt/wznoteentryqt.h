#pragma once

#include "LibGui/qt/wzdetailseditqt.h"

#include <ostream>
#include <string>

// The dialog in which the user types quick notes. Every finished text goes
// to the caller's slot through `details_finished`: Ok sends the field's
// text, Cancel the opening text, and the add-another button sends the text
// typed so far and clears the field for the next note, the dialog staying
// open. It stores nothing itself.
class WZNoteEntryQt : public WZDetailsEditQt
{
    Q_OBJECT

public:
    WZNoteEntryQt(const std::string& text, const std::string& prompt, QWidget* parent);
    ~WZNoteEntryQt() override;
    // The editor's buttons, with the add-another button first; Tab in the
    // field moves the focus on.
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Opens the dialog on `text` (showing `prompt` while the field is
    // empty) over `parent`, its texts going to the receiver's slot ("1" and
    // the signature, taking a std::string); returns once it has closed.
    static int start(const std::string& text, const std::string& prompt, QWidget* parent, const std::string& slot,
                     QWidget* receiver);

public slots:
    void another_pressed();

private:
    void add_another_button();
};

std::ostream& operator<<(std::ostream& os, const WZNoteEntryQt& entry);
