/*
 * Builds the text editor dialog, runs it and sends its answer to a slot given as text. start()
 * creates the editor and run() connects the slot before showing it. Both buttons end in finish(),
 * which sends the text through hand_over() and then closes the dialog. The field is filled from
 * m_modified at each update_display(), so that member, not the field, is what survives a refresh.
 */
#include "LibGui/qt/wzdetailseditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QVBoxLayout>

WZDetailsEditQt::WZDetailsEditQt(const std::string& text, const std::string& placeholder, QWidget* parent)
    : WZDetailsEditQt(text, placeholder, parent, Form{"WZDetailsEditQt", 312, 357, "Edit Details"})
{
}

// Shared by editors that differ only in their form; the public constructor delegates here with its
// own name, size and title.
WZDetailsEditQt::WZDetailsEditQt(const std::string& text, const std::string& placeholder, QWidget* parent,
                                 const Form& form)
    : WZDialogQt(parent)
    , m_answered(false)
{
    start_form(form.name, form.width, form.height, form.title);
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    detailsField = new WZTextEditQt(this);
    detailsField->setObjectName("detailsField");
    // Formatting in pasted text is dropped, since the editor hands out plain text only.
    detailsField->setAcceptRichText(false);
    verticalLayout->addWidget(detailsField);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    // set_defaults() clears both texts, so they can be assigned only after it.
    set_defaults(false);
    m_original = text;
    m_modified = text;
    m_placeholder = placeholder;
}

WZDetailsEditQt::~WZDetailsEditQt() = default;

void WZDetailsEditQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_original.clear();
    m_modified.clear();
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &WZDetailsEditQt::ok_pressed, this, &WZDetailsEditQt::cancel_pressed);
    detailsField->set_details_window(false);
}

void WZDetailsEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDetailsEditQt", os, indent);
    d.add_entry("m_original", m_original);
    d.add_entry("m_modified", m_modified);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDetailsEditQt& editor)
{
    editor.dump(os, 0);
    return os;
}

int WZDetailsEditQt::start(const std::string& text, const std::string& placeholder, QWidget* parent,
                           const std::string& slot, QWidget* receiver)
{
    WZ_RETURN_ON_WARN(run(new WZDetailsEditQt(text, placeholder, parent), slot, receiver));
    return WZErrC_ok;
}

// Takes over the editor: it is deleted here if the connection fails, and the pointer is not used
// again once exec_dialog() has had it.
int WZDetailsEditQt::run(WZDetailsEditQt* editor, const std::string& slot, QWidget* receiver)
{
    // The leading 2 is Qt's code for a signal. The type is spelled "string" because Qt matches the
    // signature by the name used in the declaration.
    const int connected = WZ_PASS_ON(WZSlotQt(receiver, slot).connect(editor, "2details_finished(string)"));
    if (iswzwarn(connected)) {
        // Nothing could hear the answer: the editor is not shown.
        delete editor;
        return connected;
    }
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*editor));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

int WZDetailsEditQt::update_display()
{
    // This overwrites whatever was typed since the last hand_over().
    detailsField->set_text(m_modified);
    if (m_modified.empty())
        detailsField->setPlaceholderText(QString::fromStdString(m_placeholder));
    return WZErrC_ok;
}

void WZDetailsEditQt::ok_pressed()
{
    finish(detailsField->get_text(), WZErrC_ok);
}

// The starting text is sent even if another was handed over before: after "A" was opened and "B"
// handed over, Cancel sends "A" again.
void WZDetailsEditQt::cancel_pressed()
{
    finish(m_original, WZErrC_okCancel);
}

void WZDetailsEditQt::hand_over(const std::string& text)
{
    m_modified = text;
    emit details_finished(m_modified);
}

void WZDetailsEditQt::finish(const std::string& text, int code)
{
    // A second press (a click queued behind the first) must not answer
    // again: the receiver would take a text twice.
    if (m_answered)
        return;
    // Set before the text goes out, so that a press arriving while the receiver is still working
    // is ignored too.
    m_answered = true;
    hand_over(text);
    dialog_done(code, false);
}
