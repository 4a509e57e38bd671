/*
 * Edits one script of a database object in a modal dialog, or shows a script of the object's spec
 * with the fields disabled. start finds the script and runs the dialog. When editable, the
 * constructor opens an edit on the object, Ok commits it, and Cancel or the destructor reverts it;
 * m_editing tells whether it is still open. m_editScript is the working copy that fills the
 * fields, while m_original and m_scriptIndex let Cancel put the old script back. Build has the
 * field's text checked by the script worker and changes neither the object nor the copy.
 */
#include "LibDatabase/qt/wzscripteditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzexternaleditqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Database and object are held by reference and must outlive the dialog, since even the destructor
// may revert through them. A null script stands for a new one, which is added to the object at Ok.
WZScriptEditQt::WZScriptEditQt(WZDatabase& database, WZDBObject& object, WZDBScript* script, bool editable,
                               QWidget* parent)
    : WZDialogQt(parent)
    , m_database(database)
    , m_object(object)
    , m_script(script)
    , m_scriptIndex(-1)
    , m_editable(editable)
    , m_editing(false)
    , m_finished(false)
{
    start_form("WZScriptEditQt", 593, 634, "Script Edit");
    verticalLayout = tight_column(this, "verticalLayout_2");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    QVBoxLayout* frameLayout = tight_column(mainFrame, "verticalLayout");
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(5, 5, 5, 5);
    nameLabel = new QLabel("Name", mainFrame);
    nameLabel->setObjectName("nameLabel");
    nameLabel->setMargin(5);
    horizontalLayout->addWidget(nameLabel);
    nameField = new WZLineEditQt(mainFrame);
    nameField->setObjectName("nameField");
    nameField->setToolTip("The name of the script.");
    horizontalLayout->addWidget(nameField);
    shortcutLabel = new QLabel("Shortcut", mainFrame);
    shortcutLabel->setObjectName("shortcutLabel");
    shortcutLabel->setMargin(5);
    horizontalLayout->addWidget(shortcutLabel);
    shortcutField = new WZLineEditQt(mainFrame);
    shortcutField->setObjectName("shortcutField");
    shortcutField->setMaximumWidth(60);
    shortcutField->setMaxLength(10);
    shortcutField->setToolTip("The shortcut to use for the script.");
    horizontalLayout->addWidget(shortcutField);
    frameLayout->addLayout(horizontalLayout);
    scriptField = new WZTextEditQt(mainFrame);
    scriptField->setObjectName("scriptField");
    scriptField->setAcceptRichText(false);
    scriptField->setToolTip("The actual text of the script.");
    frameLayout->addWidget(scriptField, 1);
    errorText = new WZTextBrowserQt(mainFrame);
    errorText->setObjectName("errorText");
    errorText->setToolTip("Any errors reported about the script.");
    // A line or two of message: the script keeps the room.
    errorText->setMaximumHeight(100);
    frameLayout->addWidget(errorText);
    verticalLayout->addWidget(mainFrame, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    if (m_editable) {
        // The object is edited from here on: Cancel reverts what Ok would
        // have stored, and Ok's commit is one undo step.
        const int edited = WZ_CATCH_VALUE(m_database.edit_object(m_object.get_id(), false, -1));
        m_editing = !iswzwarn(edited);
        // A refused edit turns the dialog into a viewer. m_editable has to be dropped before
        // set_defaults, which reads it to choose the buttons and to disable the fields.
        if (!m_editing) {
            wzhandle_error(edited, 2);
            m_editable = false;
        }
    }
    set_defaults(false);
    if (m_script != nullptr) {
        m_editScript = *m_script;
        m_original = *m_script;
        // The constructor gets no index, so the script's place is found by comparing pointers.
        // cancel_pressed needs it to fetch the script again after a revert; it stays -1 for a
        // script not found in the object.
        for (int i = 0; i < m_object.get_nscripts(); ++i)
            if (m_object.get_script_no(i) == m_script)
                m_scriptIndex = i;
    }
}

// Ok and Cancel clear m_editing once their commit or revert has succeeded, so a normal close does
// not revert here a second time.
WZScriptEditQt::~WZScriptEditQt()
{
    // Closed without Ok or Cancel (a parent that went first): the edit is
    // not left holding the object.
    if (m_editing)
        (void)WZ_CATCH_VALUE(m_database.revert_object(m_object.get_id())); // a destructor tells no one; logged
}

void WZScriptEditQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    if (m_editable) {
        buttonBox->add_okcancel(this, &WZScriptEditQt::ok_pressed, this, &WZScriptEditQt::cancel_pressed);
        buttonBox->add_button(":/LibGui/images/32/Refresh.png", "Test build the spec.", /*atStart=*/true,
                              /*spacer=*/false, this, &WZScriptEditQt::build_pressed, "Ctrl+B");
        if (WZExternalEditQt::available() && !WZWindow::is_mobile())
            buttonBox->add_button(":/LibGui/images/32/Edit.png", "Edit using the external editor.", true, false, this,
                                  &WZScriptEditQt::edit_pressed, "Ctrl+E");
    } else {
        // Close shares cancel_pressed with the editable form; with no edit open, that slot merely
        // finishes the dialog.
        buttonBox->add_close(this, &WZScriptEditQt::cancel_pressed, "Close this window.", /*spacer=*/true);
        nameField->setEnabled(false);
        shortcutField->setEnabled(false);
        scriptField->setEnabled(false);
    }
    buttonBox->add_help(*this, "Script.html", "This dialog lets edit a Javascript script.");
    connect(this, &WZDialogQt::reject_dialog, this, &WZScriptEditQt::cancel_pressed);
    // Connected for the viewer too, which has no Ok button: ok_pressed then closes without storing
    // anything.
    connect(this, &WZDialogQt::accept_dialog, this, &WZScriptEditQt::ok_pressed);
}

void WZScriptEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZScriptEditQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZScriptEditQt& editor)
{
    editor.dump(os, 0);
    return os;
}

int WZScriptEditQt::update_display()
{
    nameField->setText(QString::fromStdString(m_editScript.get_name()));
    shortcutField->setText(QString::fromStdString(m_editScript.get_shortcut()));
    scriptField->set_text(m_editScript.get_script());
    if (m_editScript.get_error_text().empty())
        errorText->hide();
    else
        show_error("Line " + wz_int_to_string(m_editScript.get_error_line()) + ", "
                   + wz_short_text(m_editScript.get_error_text()));
    return WZErrC_ok;
}

void WZScriptEditQt::show_error(const std::string& text)
{
    // Plain text keeps characters such as < in a message from being read as markup.
    errorText->setPlainText(QString::fromStdString(text));
    errorText->show();
}

void WZScriptEditQt::build_pressed()
{
    // Taken from the field and cleaned just as in ok_pressed, so the text that is checked is the
    // text that Ok would store.
    const std::string text = wz_clean_unicode(scriptField->toPlainText().toStdString());
    // The engine's parser, in the worker.
    const WZScriptWatch::Run watch(nullptr, false, text, WZScriptWatch::now());
    // The callback meant to serve calls from a script answers false to each of them and leaves the
    // reply untouched.
    const WZScriptWorker::Outcome outcome = WZScriptWorker::evaluate(
        WZScriptWorker::E_Syntax, text, std::string(), 0, [](const WZScriptCall&, WZScriptReply&) { return false; });
    // A finished check hides the pane and a thrown error shows its own text. Every other status
    // counts as a failure too, and the stopped message stands in for an empty text so that the
    // pane is never blank.
    if (outcome.status == WZScriptWorker::Outcome::E_Done)
        errorText->hide();
    else if (outcome.status == WZScriptWorker::Outcome::E_Thrown)
        show_error(outcome.text);
    else
        show_error(outcome.text.empty() ? WZScriptWatch::C_StoppedMessage : outcome.text);
}

void WZScriptEditQt::edit_pressed()
{
    if (!m_editable)
        return;
    // All scripts of one object share the file name: it is named after the
    // object.
    WZExternalEditQt::edit(this, m_database.get_filename(), m_object.get_id(), scriptField->toPlainText().toStdString(),
                           [this](const std::string& text) {
                               // Ok builds the script from the fields again, so it is the text put
                               // into scriptField that gets stored in the end.
                               m_editScript.set_script(text);
                               scriptField->set_text(text);
                           });
}

void WZScriptEditQt::ok_pressed()
{
    // Once the dialog has finished, a further button press or accept signal must not store or
    // close again.
    if (m_finished)
        return;
    if (!m_editable) {
        finish(WZErrC_ok);
        return;
    }
    // Built from the three fields alone, so an error text and line held by the old working copy
    // are not carried over.
    WZDBScript edited(nameField->text().toStdString(), wz_clean_unicode(scriptField->toPlainText().toStdString()),
                      shortcutField->text().toStdString());
    m_editScript = edited;
    if (m_script != nullptr) {
        *m_script = m_editScript;
    } else {
        m_script = new WZDBScript(m_editScript);
        const int added = WZ_CATCH_VALUE(m_object.add_script(m_script));
        if (wzhandle_error(added, 2) > 1)
            return;
    }
    // Assigning through m_script goes past the object, so the change has to be marked by hand
    // before the commit.
    m_object.mark_changed(WZ_HERE, true);
    const int committed = WZ_CATCH_VALUE(m_database.commit_object(m_object.get_id(), "Edit script"));
    // After a failed commit the dialog stays open with m_editing still set, so Ok can be repeated
    // or Cancel can revert. A script that was added by the first try is now in m_script and is
    // overwritten, not added twice.
    if (wzhandle_error(committed, 2) > 1)
        return;
    // Cleared before closing, or the destructor would try to revert an edit that is already
    // committed.
    m_editing = false;
    finish(WZErrC_ok);
}

void WZScriptEditQt::cancel_pressed()
{
    if (m_finished)
        return;
    if (m_editing) {
        const int reverted = WZ_CATCH_VALUE(m_database.revert_object(m_object.get_id()));
        // After a failed revert m_editing stays set, so Cancel can be tried again and the
        // destructor still makes its own attempt.
        if (wzhandle_error(reverted, 2) > 1)
            return;
        m_editing = false;
        // The script is looked up anew by its number, since the revert may have replaced the
        // object's scripts. For a new script the index is -1, the pointer becomes null and there
        // is nothing to restore.
        m_script = m_scriptIndex >= 0 ? m_object.get_script_no(m_scriptIndex) : nullptr;
        if (m_script != nullptr)
            *m_script = m_original;
    }
    finish(WZErrC_okCancel);
}

void WZScriptEditQt::finish(int result)
{
    // Set before dialog_done, so that a signal raised while the dialog closes finds the slots
    // already shut.
    m_finished = true;
    dialog_done(result, false);
}

// An editable start with a negative index creates a new script. A read-only start needs an index
// of 0 or more, and that index counts the scripts of the object's spec, not those of the object.
int WZScriptEditQt::start(WZDatabase& database, WZDBObject& object, int index, bool editable, QWidget* parent)
{
    WZDBScript* script = nullptr;
    if (editable) {
        if (index >= 0) {
            script = object.get_script_no(index);
            if (script == nullptr)
                return wzerror(WZErrC_NullPointer, WZ_HERE, "Could not locate the numbered script.");
        }
    } else {
        WZObjectSpec* spec = database.get_objectspec_by_id(object.get_specid());
        // A missing spec, a negative index and a number the spec does not have all end in the same
        // error below.
        script = spec == nullptr || index < 0 ? nullptr : spec->get_script_no(index);
        if (script == nullptr)
            return wzerror(WZErrC_NullPointer, WZ_HERE, "Could not locate the object spec.");
    }
    auto* editor = new WZScriptEditQt(database, object, script, editable, parent);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*editor));
    // The dialog's own result (Ok or Cancel) is no failure of opening it.
    if (ran != WZErrC_ok && ran != WZErrC_okCancel && iswzwarn(ran))
        return ran;
    // Ok and Cancel both arrive here, so the caller learns only that the dialog was run, not how
    // it was closed.
    return WZErrC_ok;
}
