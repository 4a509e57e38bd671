/*
 * Runs a modal dialog that edits the name and text of one database object inside an open edit,
 * which ends in a commit or a revert. edit_item opens the edit, run connects the caller's slot and
 * executes the dialog, and the button slots finish it. Typed text gathers in m_editText and
 * reaches the object through set_item_text when Build or Ok is pressed or the external editor
 * returns. compile then parses the object's text and leaves its message in m_testResults for
 * update_results to show. Derived classes supply the object through the virtual item methods.
 */
#include "LibDatabase/qt/wzschemaitemeditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/qt/wzexternaleditqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextCursor>
#include <QVBoxLayout>

// The texts are kept by reference and must outlive the dialog. set_defaults is not called here,
// because it uses item_text, which is pure virtual until the derived part is constructed.
WZSchemaItemEditQt::WZSchemaItemEditQt(WZDatabase& database, const Texts& texts, QWidget* parent)
    : WZDialogQt(parent)
    , m_database(database)
    , m_texts(texts)
    , m_changed(false)
{
    start_form(texts.objectName, 601, 668, texts.title);
    setWindowIcon(QIcon(":/images/wzspecedit.png"));
    verticalLayout = tight_column(this, "verticalLayout_2");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    editFrame = raised_panel(new QFrame(this), "editFrame");
    QVBoxLayout* frameLayout = tight_column(editFrame, "verticalLayout");
    nameLayout = new QHBoxLayout();
    nameLayout->setObjectName("nameLayout");
    nameLabel = new QLabel(texts.nameLabel, editFrame);
    nameLabel->setObjectName(texts.nameLabelName);
    nameLabel->setMargin(5);
    nameLayout->addWidget(nameLabel);
    nameField = new WZLineEditQt(editFrame);
    nameField->setObjectName(texts.nameFieldName);
    nameField->setToolTip(texts.nameTip);
    nameLayout->addWidget(nameField);
    frameLayout->addLayout(nameLayout);
    details = new WZTextEditQt(editFrame);
    details->setObjectName(texts.detailsName);
    details->setToolTip(texts.detailsTip);
    details->setAcceptRichText(false);
    details->setFontFamily("Courier");
    QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
    expanding.setVerticalStretch(1);
    details->setSizePolicy(expanding);
    frameLayout->addWidget(details);
    verticalLayout->addWidget(editFrame, 1);
    // Created without a parent, since add_results_box moves it into the box it builds, which then
    // owns it.
    buildText = new WZTextBrowserQt();
    buildText->setObjectName("buildText");
    buildText->setToolTip("The results of the build of the script.");
    buildBox = add_results_box(this, verticalLayout, buildText, "verticalLayout_4", "Close the build results window.",
                               buildCloseButton);
    buildCloseButton->setFlat(true);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    // From here on, code that fills either field must block its signals, or the dialog counts the
    // change as typed by the user.
    connect(nameField, &QLineEdit::textChanged, this, &WZSchemaItemEditQt::name_changed);
    connect(details, &QTextEdit::textChanged, this, &WZSchemaItemEditQt::text_changed);
}

WZSchemaItemEditQt::~WZSchemaItemEditQt() = default;

// The close button is handed back through the reference and left unconnected; the owner has to
// wire it, as set_defaults does here.
QGroupBox* WZSchemaItemEditQt::add_results_box(QWidget* owner, QVBoxLayout* layout, QTextBrowser* results,
                                               const char* layoutName, const char* closeTip, QPushButton*& closeButton)
{
    auto* box = new QGroupBox("Build Results", owner);
    box->setObjectName("buildBox");
    box->setMaximumHeight(120);
    QVBoxLayout* boxLayout = tight_column(box, layoutName);
    auto* resultsRow = new QHBoxLayout();
    resultsRow->setSpacing(0);
    results->setParent(box);
    results->setMaximumHeight(100);
    resultsRow->addWidget(results);
    auto* closeColumn = new QVBoxLayout();
    closeColumn->setSpacing(0);
    // The expanding spacer comes before the button and so pushes it to the bottom of the column.
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    closeButton = new QPushButton(box);
    closeButton->setObjectName("buildCloseButton");
    closeButton->setMaximumSize(24, 24);
    closeButton->setIcon(QIcon(":/LibGui/images/32/Close.png"));
    closeButton->setToolTip(closeTip);
    closeColumn->addWidget(closeButton);
    resultsRow->addLayout(closeColumn);
    boxLayout->addLayout(resultsRow);
    layout->addWidget(box);
    return box;
}

int WZSchemaItemEditQt::edit_item(WZDatabase& database, WZDBObject* item, bool creating, const char* what,
                                  const std::function<WZSchemaItemEditQt*()>& make, const WZSlotQt& slot)
{
    if (item == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: %s != nullptr", what);
    // The edit is opened before make builds the editor, so a refused edit leaves no dialog to
    // clean up.
    WZ_RETURN_ON_WARN(database.edit_object(item->get_id(), creating, -1));
    return WZ_PASS_ON(run(make(), slot));
}

int WZSchemaItemEditQt::run(WZSchemaItemEditQt* editor, const WZSlotQt& slot)
{
    // Connected before the dialog runs, because the signal is sent while exec_dialog is still
    // busy. The leading 2 is the code of Qt's SIGNAL macro.
    const int connected = WZ_PASS_ON(slot.connect(editor, "2finished_closing(int)"));
    if (iswzwarn(connected)) {
        // Nobody would hear the end: the editor is not shown, the edit ends.
        // The failed connection is what the caller is told; a failed
        // revert is recorded for the log.
        (void)WZ_CATCH_VALUE(editor->m_database.revert_object(editor->item_id()));
        // Deleted only after the revert, which reads the database and the item id through the
        // editor.
        delete editor;
        return connected;
    }
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*editor));
    // exec_dialog gives the closing id (or -1) after a run; only a failure
    // to open leaves its record pending.
    if (wzerrorvalue() != 0 && ran == wzerrorvalue())
        return ran;
    // The closing value is dropped: a cancelled dialog, closing with -1, also gives WZErrC_ok, so
    // the return value tells only that the dialog ran.
    return WZErrC_ok;
}

void WZSchemaItemEditQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_testResults.clear();
    m_changed = false;
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &WZSchemaItemEditQt::ok_pressed, this, &WZSchemaItemEditQt::cancel_pressed);
    buttonBox->add_help(*this, m_texts.helpPage, m_texts.helpSummary);
    buttonBox->add_button(":/LibGui/images/32/Refresh.png", m_texts.buildTip, /*atStart=*/true, /*spacer=*/false, this,
                          &WZSchemaItemEditQt::build_pressed, "Ctrl+B");
    if (WZExternalEditQt::available() && !WZWindow::is_mobile())
        buttonBox->add_button(":/LibGui/images/32/Edit.png", "Edit using the external editor.", /*atStart=*/true,
                              /*spacer=*/false, this, &WZSchemaItemEditQt::edit_pressed, "Ctrl+E");
    // Qt adds another connection each time these lines run, so a second call of set_defaults could
    // make one click run a slot twice.
    connect(buildCloseButton, &QPushButton::clicked, this, &WZSchemaItemEditQt::build_close_pressed);
    // The dialog's own reject and accept signals take the same way as the buttons, so changes are
    // still asked about and an accept still builds first.
    connect(this, &WZDialogQt::reject_dialog, this, &WZSchemaItemEditQt::cancel_pressed);
    connect(this, &WZDialogQt::accept_dialog, this, &WZSchemaItemEditQt::ok_pressed);
    buildBox->hide();
    // Ok and Build store m_editText whether or not anything was typed. Without this start value an
    // untouched dialog would overwrite the object's text with an empty one.
    m_editText = item_text();
}

void WZSchemaItemEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d(m_texts.objectName, os, indent);
    d.add_entry("m_testResults", m_testResults);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

int WZSchemaItemEditQt::update_display()
{
    {
        // Without the blocker, name_changed would set m_changed and Cancel would ask about changes
        // nobody made; the same holds for the text below.
        const QSignalBlocker blockName(nameField);
        nameField->setText(QString::fromStdString(item_name()));
    }
    {
        const QSignalBlocker blockText(details);
        details->set_text(item_text());
    }
    return WZ_PASS_ON(update_results());
}

int WZSchemaItemEditQt::update_results()
{
    // Parser messages quote the user's text: never read as markup.
    buildText->setPlainText(QString::fromStdString(m_testResults));
    return WZErrC_ok;
}

void WZSchemaItemEditQt::name_changed(const QString& text)
{
    // The name is passed on with each change, while the text waits in m_editText until Build or
    // Ok.
    name_typed(text.toStdString());
    m_changed = true;
}

void WZSchemaItemEditQt::text_changed()
{
    m_editText = wz_clean_unicode(details->toPlainText().toStdString());
    m_changed = true;
}

int WZSchemaItemEditQt::compile()
{
    int errLine = -1;
    const int parsed = WZ_PASS_ON(parse_item(&errLine));
    // An error leaves here with m_testResults and the cursor untouched, and is not cleared, so
    // that the caller can handle it.
    if (iswzerr(parsed))
        return parsed;
    if (!iswzwarn(parsed)) {
        m_testResults = "Passed";
        return parsed;
    }
    // The message must be fetched before the error is cleared in the next step. The returned value
    // still tells the caller that the build failed.
    m_testResults = wzuserinfo_get();
    get_wzerror()->clear_last_error();
    details->setFocus();
    QTextCursor cursor = details->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // An errLine of 4 gives three moves down from the start; 1, or the initial -1 when the parser
    // sets no line, leaves the cursor at the top.
    if (errLine > 1)
        cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, errLine - 1);
    details->setTextCursor(cursor);
    return parsed;
}

void WZSchemaItemEditQt::build_pressed()
{
    // The text has to be in the object first, because compile parses the object and not the field.
    // Nothing is committed, so Cancel can still undo it.
    set_item_text(m_editText);
    buildBox->show();
    if (wzhandle_error(WZ_CATCH_VALUE(compile()), 3) >= 3)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_results()), 3);
}

// Build, name and commit follow in this order, and a failure at one of them returns with the
// dialog and the edit still open, so the user can correct the text or cancel.
void WZSchemaItemEditQt::ok_pressed()
{
    set_item_text(m_editText);
    const int built = WZ_CATCH_VALUE(compile());
    if (iswzerr(built)) {
        wzhandle_error(built, 3);
        return;
    }
    if (iswzwarn(built)) {
        if (wzhandle_error(WZ_CATCH_VALUE(update_results()), 3) <= 2)
            WZMessageBoxQt::information("Build Error", m_texts.errorText, this);
        return;
    }
    // Stored inside the same edit, so one commit covers both name and text and one undo takes both
    // back.
    if (wzhandle_error(WZ_CATCH_VALUE(store_name()), 2) > 1)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(m_database.commit_object(item_id(), m_texts.operation)), 2) <= 1)
        dialog_done(item_id(), false);
}

void WZSchemaItemEditQt::cancel_pressed()
{
    // Typing in either field and a returned external edit set the flag; a build alone does not, so
    // Cancel after a mere build closes without asking.
    if (!m_changed) {
        revert_and_close();
        return;
    }
    WZMessageBoxQt::question(this, &WZSchemaItemEditQt::confirm_cancel, "Cancel Edit",
                             "If you Cancel, you will lose your changes. Are you sure you want to cancel?",
                             WZMessageBox::C_Yes, WZMessageBox::C_No, this);
}

void WZSchemaItemEditQt::confirm_cancel(string option)
{
    // With another answer nothing happens: the dialog stays open and the edit goes on.
    if (option == WZMessageBox::C_Yes)
        revert_and_close();
}

void WZSchemaItemEditQt::revert_and_close()
{
    // A revert deletes an object created for this edit: its id is taken first.
    const int id = item_id();
    // The dialog closes only when the revert went through; otherwise it stays open and Cancel can
    // be tried again.
    if (wzhandle_error(WZ_CATCH_VALUE(m_database.revert_object(id)), 2) <= 1)
        dialog_done(-1, false);
}

void WZSchemaItemEditQt::edit_pressed()
{
    // The field's text as it stands, typed changes included; the trip shows
    // its own failures and then leaves text and flag alone.
    WZExternalEditQt::edit(this, m_database.get_filename(), item_id(), m_editText, [this](const std::string& text) {
        set_item_text(text);
        m_editText = text;
        // With the signal blocked text_changed does not run, which is why m_editText and m_changed
        // are set by hand. Object, working text and field then all come from the same returned
        // text.
        const QSignalBlocker block(details);
        details->set_text(text);
        m_changed = true;
    });
}

void WZSchemaItemEditQt::build_close_pressed()
{
    // Only hides the box; m_testResults is kept, and the next Build shows the box again.
    buildBox->hide();
}
