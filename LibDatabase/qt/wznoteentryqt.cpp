#include "LibDatabase/qt/wznoteentryqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wztexteditqt.h"

#include <QVBoxLayout>

WZNoteEntryQt::WZNoteEntryQt(const std::string& text, const std::string& prompt, QWidget* parent)
    : WZDetailsEditQt(text, prompt, parent, Form{"WZNoteEntryQt", 400, 539, "Note Details"})
{
    verticalLayout->setStretch(1, 1);
    detailsField->setTabChangesFocus(true);
    // The base has built its buttons; only this dialog's own is added.
    add_another_button();
}

WZNoteEntryQt::~WZNoteEntryQt() = default;

void WZNoteEntryQt::set_defaults(bool withBase)
{
    WZDetailsEditQt::set_defaults(withBase);
    add_another_button();
}

void WZNoteEntryQt::add_another_button()
{
    // First in the row, a stretch after it, then Ok and Cancel.
    buttonBox->add_button(":/LibGui/images/32/Jot.png", "Add another note after this one", true, true, this,
                          &WZNoteEntryQt::another_pressed, "J");
}

void WZNoteEntryQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNoteEntryQt", os, indent);
    d.add_entry("m_original", m_original);
    d.add_entry("m_modified", m_modified);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZNoteEntryQt& entry)
{
    entry.dump(os, 0);
    return os;
}

int WZNoteEntryQt::start(const std::string& text, const std::string& prompt, QWidget* parent, const std::string& slot,
                         QWidget* receiver)
{
    WZ_RETURN_ON_WARN(run(new WZNoteEntryQt(text, prompt, parent), slot, receiver));
    return WZErrC_ok;
}

void WZNoteEntryQt::another_pressed()
{
    // The receiver has stored the note when the call returns; the field is
    // then ready for the next one, its placeholder showing again.
    hand_over(detailsField->get_text());
    detailsField->setFocus();
    detailsField->clear();
}
