/*
 * Lists a database's object specs and queries, and lets the user edit, build, apply, delete,
 * merge, import and export them. Commands work on the ids in specList->m_selected, and many end in
 * update_display, which refills the list and refreshes the panes from the database. Questions are
 * answered through the confirm_ slots, which receive the text of the chosen button. m_needApply
 * records that changes may be waiting: apply clears it once the specs have been applied, and
 * close_pressed asks about applying while it is set. m_latestCompile holds the text for the
 * results pane.
 */
#include "LibDatabase/qt/wzspeclistqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/qt/wzqueryeditqt.h"
#include "LibDatabase/qt/wzschemaitemeditqt.h"
#include "LibDatabase/qt/wzspeceditqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// These are both the button texts of the question in add_pressed and the values confirm_add
// compares the answer with, so the two uses have to share one constant.
const std::string C_Spec = "Object Spec";
const std::string C_Query = "Query";
const std::string C_DeleteTitle = "Delete Spec";
const std::string C_DeleteOperation = "Delete Object Spec";

QPushButton* close_icon_button(QWidget* parent, const char* name, const char* tooltip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMaximumSize(24, 24);
    button->setIcon(QIcon(":/LibGui/images/32/Close.png"));
    button->setToolTip(tooltip);
    return button;
}

} // namespace

WZSpecListQt::WZSpecListQt(WZDatabase& database, QWidget* parent)
    : WZDialogQt(parent)
    , m_database(database)
    , m_needApply(false)
    , m_cloneButton(nullptr)
    , m_editButton(nullptr)
    , m_deleteButton(nullptr)
    , m_buildButton(nullptr)
    , m_applyButton(nullptr)
{
    start_form("WZSpecListQt", 874, 600, "Database Schema");
    setWindowIcon(QIcon(":/images/wzspeclist.png"));
    verticalLayout = tight_column(this, "verticalLayout_4");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout_2");
    horizontalLayout->setSpacing(0);
    specList = new WZTreeWidgetQt(this);
    specList->setObjectName("specList");
    specList->setColumnCount(1);
    specList->headerItem()->setText(0, "1");
    specList->setHeaderHidden(true);
    // The commands act on one item.
    specList->setSelectionMode(QAbstractItemView::SingleSelection);
    specList->setToolTip("The list of existing object specs and queries.");
    horizontalLayout->addWidget(specList);
    specDetails = new WZTextBrowserQt(this);
    specDetails->setObjectName("specDetails");
    specDetails->setFontFamily("Courier");
    specDetails->setToolTip("The details of the selected spec.");
    horizontalLayout->addWidget(specDetails);
    closeButtonFrame = raised_panel(new QFrame(this), "closeButtonFrame");
    QVBoxLayout* closeColumn = tight_column(closeButtonFrame, "verticalLayout_3");
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    closeDetailsButton = close_icon_button(closeButtonFrame, "closeDetailsButton", "Close the details view.");
    closeColumn->addWidget(closeDetailsButton);
    horizontalLayout->addWidget(closeButtonFrame);
    verticalLayout->addLayout(horizontalLayout, 1);
    resultsText = new QTextBrowser();
    resultsText->setObjectName("resultsText");
    resultsText->setToolTip("The results of the building all of the specs.");
    buildBox = WZSchemaItemEditQt::add_results_box(this, verticalLayout, resultsText, "verticalLayout_2",
                                                   "Close the build results view.", buildCloseButton);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    // Connects on_specList_itemActivated through the list's object name, so it has to come after
    // specList has been named.
    QMetaObject::connectSlotsByName(this);
    // Needs the finished form: it adds the buttons to buttonBox and connects signals of widgets
    // created above.
    set_defaults(false);
}

WZSpecListQt::~WZSpecListQt() = default;

// Fills the button box and makes the connections as well as resetting the state. It belongs to
// construction: Qt's connect adds a further connection on each call, and a slot connected twice
// runs twice per signal.
void WZSpecListQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_latestCompile.clear();
    m_lastExport.clear();
    m_needApply = false;
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZSpecListQt::close_pressed, "Close this dialog.", /*spacer=*/true);
    m_applyButton = buttonBox->add_button(":/LibGui/images/32/Tick.png", "Apply all specs to the database.",
                                          /*atStart=*/true, /*spacer=*/true, this, &WZSpecListQt::apple_pressed,
                                          "Ctrl+Shift+B");
    m_buildButton = buttonBox->add_button(":/LibGui/images/32/Refresh.png", "Test build the spec.", true, false, this,
                                          &WZSpecListQt::build_pressed, "Ctrl+B");
    if (!WZWindow::is_mobile()) {
        buttonBox->add_button(":/LibGui/images/32/Export.png", "Export specs and queries to an external file.", true,
                              false, this, &WZSpecListQt::export_pressed, "");
        buttonBox->add_button(":/LibGui/images/32/Import.png", "Import specs and queries from an external file.", true,
                              false, this, &WZSpecListQt::import_pressed, "");
    }
    m_deleteButton = buttonBox->add_button(":/LibGui/images/32/Delete.png", "Delete the selected spec/query", true,
                                           true, this, &WZSpecListQt::delete_pressed, "Del");
    m_editButton = buttonBox->add_button(":/LibGui/images/32/Edit.png", "Edit the selected spec/query", true, false,
                                         this, &WZSpecListQt::edit_pressed, "Ctrl+E");
    m_cloneButton = buttonBox->add_button(":/images/32/Copy.png", "Clone the selected spec/query", true, false, this,
                                          &WZSpecListQt::clone_pressed, "Ctrl+Shift+C");
    buttonBox->add_button(":/LibGui/images/32/Add.png", "Add a new spec/query", true, false, this,
                          &WZSpecListQt::add_pressed, "Ctrl+I");
    buttonBox->add_help(*this, "DatabaseSchema.html",
                        "This dialog lets you change the structure of underneath the application by adding extra "
                        "data or adding queries.");
    connect(buildCloseButton, &QPushButton::clicked, this, &WZSpecListQt::build_close_pressed);
    connect(specList, &WZTreeWidgetQt::idSelected, this, &WZSpecListQt::selection_changed);
    connect(closeDetailsButton, &QPushButton::clicked, this, &WZSpecListQt::details_close_pressed);
    // A rejected dialog takes the same way out as the Close button, so it too asks about changes
    // not yet applied.
    connect(this, &WZDialogQt::reject_dialog, this, &WZSpecListQt::close_pressed);
    buildBox->hide();
}

void WZSpecListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSpecListQt", os, indent);
    d.add_entry("m_latestCompile", m_latestCompile);
    d.add_entry("m_needApply", m_needApply ? "true" : "false");
    d.add_entry("m_lastExport", m_lastExport);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZSpecListQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

// Runs the dialog from creation to close. Until exec_dialog is called the dialog belongs to this
// function, which deletes it when connecting or starting fails; afterwards it is not deleted here.
int WZSpecListQt::start(WZDatabase& database, int specId, const WZSlotQt& slot, QWidget* parent)
{
    auto* dialog = new WZSpecListQt(database, parent);
    // The leading "2" is the code Qt's SIGNAL macro puts before a signature, as "1" is for SLOT.
    // Connected before the dialog runs, so that the slot hears it close.
    const int connected = WZ_PASS_ON(slot.connect(dialog, "2finished_closing(int)"));
    if (iswzwarn(connected)) {
        delete dialog;
        return connected;
    }
    const int started = WZ_PASS_ON(dialog->start(specId));
    if (iswzwarn(started)) {
        delete dialog;
        return started;
    }
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

// Opens with the given spec selected and lists the errors its scripts already carry, without
// building anything. A negative id selects nothing, and an id that names no spec skips the loop.
int WZSpecListQt::start(int specId)
{
    if (specId >= 0) {
        specList->m_selected.add(specId, -1, -1);
        const WZObjectSpec* spec = m_database.get_objectspec_by_id(specId);
        for (int i = 0; spec != nullptr && i < spec->get_nscripts(); ++i) {
            const WZDBScript* script = spec->get_script_no(i);
            if (script == nullptr || script->get_error_text().empty())
                continue;
            m_latestCompile += "\n" + spec->get_name() + ": Script " + script->get_name() + " line "
                               + wz_int_to_string(script->get_error_line()) + ": "
                               + wz_short_text(script->get_error_text());
            buildBox->show();
        }
    }
    return WZ_PASS_ON(update_display());
}

// Brings the whole dialog into line with the database and the selection. Call it after anything
// that adds, removes or renames a spec or query, or that changes m_latestCompile. The first step
// that fails ends it, leaving the later panes as they were.
int WZSpecListQt::update_display()
{
    // Sorted by their text: every "OS: " row before every "Q: " row, each
    // group by name.
    std::vector<std::pair<std::string, WZId>> rows;
    for (int i = 0; i < m_database.get_nobjectspecs(); ++i)
        if (const WZObjectSpec* spec = m_database.get_objectspec_by_index(i))
            rows.emplace_back("OS: " + spec->get_name(), spec->get_ids(-1));
    for (int i = 0; i < m_database.get_nqueries(); ++i)
        if (const WZQuery* query = m_database.get_query_no(i))
            rows.emplace_back("Q: " + query->get_name(), query->get_ids(-1));
    // "OS: " sorts before "Q: " because 'O' comes before 'Q'. Rows with equal text keep the order
    // the database gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    specList->start_refill();
    for (const auto& row : rows)
        specList->add(row.second, row.first);
    WZ_RETURN_ON_WARN(specList->complete_refill());
    WZ_RETURN_ON_WARN(display_build_results());
    WZ_RETURN_ON_WARN(display_current_spec());
    WZ_RETURN_ON_WARN(handle_selection());
    return WZErrC_ok;
}

int WZSpecListQt::display_build_results()
{
    // Build messages quote spec and query texts: shown as plain text.
    resultsText->setPlainText(QString::fromStdString(m_latestCompile));
    return WZErrC_ok;
}

int WZSpecListQt::display_current_spec()
{
    // A negative id stands for no selection and shows an empty text. Otherwise the id is tried as
    // a spec first and as a query only when no spec has it.
    const int id = specList->m_selected.first_id();
    std::string text;
    if (const WZObjectSpec* spec = id < 0 ? nullptr : m_database.get_objectspec_by_id(id))
        text = spec->get_text();
    else if (const WZQuery* query = id < 0 ? nullptr : m_database.get_query_id(id))
        text = query->get_text();
    // setPlainText sends the view back to the top, so the position is read before and set again
    // after. Qt limits the value to the new range if the new text is shorter.
    const int scroll = specDetails->verticalScrollBar() != nullptr ? specDetails->verticalScrollBar()->value() : 0;
    specDetails->setPlainText(QString::fromStdString(text));
    specDetails->verticalScrollBar()->setValue(scroll);
    return WZErrC_ok;
}

bool WZSpecListQt::narrow_mode() const
{
    return width() <= 700;
}

// In narrow mode the list and the details take turns, and the selection decides which shows. At a
// width of 600 with nothing selected, the list shows with the build and apply buttons; with an
// item selected, the details show with their close button and the clone, edit and delete buttons.
// At 701 or more both panes and all five buttons show, and the details need no close button.
int WZSpecListQt::handle_selection()
{
    const bool narrow = narrow_mode();
    const bool selected = specList->m_selected.first_id() >= 0;
    const bool showList = !narrow || !selected;
    const bool showDetails = !narrow || selected;
    specList->setVisible(showList);
    specDetails->setVisible(showDetails);
    closeButtonFrame->setVisible(narrow && selected);
    for (WZButtonQt* button : {m_cloneButton, m_editButton, m_deleteButton})
        button->setVisible(showDetails);
    for (WZButtonQt* button : {m_buildButton, m_applyButton})
        button->setVisible(showList);
    return WZErrC_ok;
}

void WZSpecListQt::selection_changed()
{
    if (wzhandle_error(WZ_CATCH_VALUE(display_current_spec()), 2) < 2)
        handle_selection();
}

// Dropping the selection is what brings the list back: handle_selection shows it in narrow mode
// once nothing is selected.
void WZSpecListQt::details_close_pressed()
{
    specList->m_selected.clear();
    handle_selection();
}

void WZSpecListQt::build_close_pressed()
{
    buildBox->hide();
}

// Replaces the selection by one id, or by none when the id is negative. It calls none of the
// display methods, so a caller that wants the panes to follow has to call update_display
// afterwards.
void WZSpecListQt::select_only(int id)
{
    specList->m_selected.clear();
    if (id >= 0)
        specList->m_selected.add(id, -1, -1);
}

void WZSpecListQt::add_pressed()
{
    WZMessageBoxQt::question(this, &WZSpecListQt::confirm_add, "Add", "Do you want to add a spec or a query?", C_Spec,
                             C_Query, WZMessageBox::C_Cancel, this);
}

// Cancel matches neither constant, so it ends here with nothing done.
void WZSpecListQt::confirm_add(string option)
{
    if (option == C_Spec)
        add_spec_pressed();
    else if (option == C_Query)
        add_query_pressed();
}

bool WZSpecListQt::open_editor(bool isSpec, int editId, int copyId)
{
    // The slot is named by a string, so a change of edit_completed's name or parameter has to be
    // made here too; the compiler will not notice a mismatch.
    const WZSlotQt slot(this, "1edit_completed(int)");
    const int opened = isSpec ? WZ_CATCH_VALUE(WZSpecEditQt::start_edit(m_database, editId, copyId, slot, this))
                              : WZ_CATCH_VALUE(WZQueryEditQt::start_edit(m_database, editId, copyId, slot, this));
    return wzhandle_error(opened, 2) <= 1;
}

void WZSpecListQt::add_spec_pressed()
{
    // Raised before the editor opens and not lowered if it is cancelled, so Close may ask about
    // applying even when nothing was changed.
    m_needApply = true;
    if (open_editor(/*isSpec=*/true, -1, -1))
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZSpecListQt::add_query_pressed()
{
    m_needApply = true;
    if (open_editor(/*isSpec=*/false, -1, -1))
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZSpecListQt::edit_pressed()
{
    m_needApply = true;
    const int id = specList->m_selected.first_id();
    // One id may stand for a spec or a query, so both are looked up. isSpec alone then picks the
    // editor, which is sound because the case of neither returns first.
    const bool isSpec = id >= 0 && m_database.get_objectspec_by_id(id) != nullptr;
    const bool isQuery = id >= 0 && m_database.get_query_id(id) != nullptr;
    if (!isSpec && !isQuery)
        return;
    if (!open_editor(isSpec, id, -1))
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(update_display()), 2) < 2)
        select_only(-1);
}

void WZSpecListQt::on_specList_itemActivated(QTreeWidgetItem*)
{
    edit_pressed();
}

void WZSpecListQt::clone_pressed()
{
    m_needApply = true;
    const int id = specList->m_selected.first_id();
    const bool isSpec = id >= 0 && m_database.get_objectspec_by_id(id) != nullptr;
    const bool isQuery = id >= 0 && m_database.get_query_id(id) != nullptr;
    if (!isSpec && !isQuery) {
        WZMessageBoxQt::information("Clone", "Please select a spec or query to clone", this);
        return;
    }
    // The -1 asks for a new item and id goes in as the one to copy; for a spec,
    // WZSpecEditQt::start_edit adds "Copy" to the name.
    if (!open_editor(isSpec, -1, id))
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(update_display()), 2) < 2)
        select_only(-1);
}

// Hears the id of the edited item from the editor, or a negative one after Cancel, which leaves
// the selection alone. In narrow mode the selection stays empty after an edit, so the user returns
// to the list; in a wider dialog the edited item is selected and its details show.
void WZSpecListQt::edit_completed(int id)
{
    if (id >= 0) {
        select_only(-1);
        if (!narrow_mode())
            select_only(id);
    }
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// Parses the specs and then the queries, stopping at the first that fails. An error returns at
// once, while a warning is kept in value and its item's id in failed, which ends both loops. If
// the second spec warns and has id 12, failed becomes 12, no query is parsed, spec 12 is selected
// and the warning is returned. On success m_latestCompile is left alone, so the caller sets its
// success text beforehand.
int WZSpecListQt::compile()
{
    int failed = -1;
    int value = WZErrC_ok;
    for (int i = 0; i < m_database.get_nobjectspecs() && failed < 0; ++i) {
        WZObjectSpec* spec = m_database.get_objectspec_by_index(i);
        if (spec == nullptr)
            continue;
        // Messages then name the spec and its own lines, not a file.
        spec->set_file_info("", -1);
        int errLine = -1;
        value = WZ_PASS_ON(m_database.parse_objectspec(*spec, &errLine));
        if (iswzerr(value))
            return value;
        if (iswzwarn(value))
            failed = spec->get_id();
    }
    for (int i = 0; i < m_database.get_nqueries() && failed < 0; ++i) {
        WZQuery* query = m_database.get_query_no(i);
        if (query == nullptr)
            continue;
        int errLine = -1;
        value = WZ_PASS_ON(query->parse(/*keepPrompts=*/false, &errLine));
        if (iswzerr(value))
            return value;
        if (iswzwarn(value))
            failed = query->get_id();
    }
    if (failed < 0) {
        buildBox->show();
        return WZErrC_ok;
    }
    // The message is copied for the results pane before the last error is cleared.
    m_latestCompile = wzuserinfo_get();
    get_wzerror()->clear_last_error();
    select_only(failed);
    return value;
}

void WZSpecListQt::build_pressed()
{
    // Set in advance, because compile replaces it only when a spec or query fails with a warning.
    m_latestCompile = "Passed";
    // Only results above 2 stop here, where apple_pressed already stops above 1. A result of 2
    // still goes on, so the failed item is displayed and the results box opens.
    if (wzhandle_error(WZ_CATCH_VALUE(compile()), 3) > 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(update_display()), 3) > 2)
        return;
    specList->setFocus();
    buildBox->show();
}

// Builds first and applies only when every spec and query parsed, so a failed build leaves the
// database's objects untouched by this call. The build's result is returned even after the message
// box, which lets the callers tell a failed build from a successful apply.
int WZSpecListQt::apply()
{
    m_needApply = true;
    m_latestCompile = "Applied";
    const int built = WZ_PASS_ON(compile());
    if (iswzerr(built))
        return built;
    if (iswzwarn(built)) {
        WZMessageBoxQt::information("Apply Specs", "There were build error - See \"Results\"", this);
    } else {
        m_database.mark_changed(WZ_HERE, true);
        WZ_RETURN_ON_WARN(m_database.apply_objectspecs());
        // Reached only when apply_objectspecs succeeded. After any failure the flag stays set and
        // Close goes on asking.
        m_needApply = false;
    }
    // Needed after a failed build too: compile has selected the failed item and stored its
    // message, and this shows both.
    WZ_RETURN_ON_WARN(update_display());
    return built;
}

void WZSpecListQt::apple_pressed()
{
    if (wzhandle_error(WZ_CATCH_VALUE(apply()), 2) > 1)
        return;
    // Listeners hear this only after a result of at most 1.
    emit specs_applied();
    buildBox->show();
}

void WZSpecListQt::close_pressed()
{
    if (!m_needApply) {
        dialog_done(WZErrC_ok, false);
        return;
    }
    WZMessageBoxQt::question(this, &WZSpecListQt::confirm_apply, "Apply Specs",
                             "Do you want to apply the spec changes?", WZMessageBox::C_Yes, WZMessageBox::C_No,
                             WZMessageBox::C_Cancel, this);
}

// Yes closes the dialog only if applying went through, so a failed build keeps it open with the
// failed item selected. Cancel matches neither branch and the dialog stays.
void WZSpecListQt::confirm_apply(string option)
{
    if (option == WZMessageBox::C_Yes) {
        if (wzhandle_error(WZ_CATCH_VALUE(apply()), 2) <= 1)
            dialog_done(WZErrC_ok, false);
    } else if (option == WZMessageBox::C_No) {
        // No closes without applying: the changes stay in the specs and the
        // next load (or a later Apply) brings the objects into line.
        dialog_done(WZErrC_ok, false);
    }
}

// Decides whether a spec may be deleted, with three outcomes: a text is the reason for refusing;
// an empty text with asked unchanged lets the deletion go on; an empty text with asked set means a
// merge has been offered instead, and the caller must stop. The id has to name an existing spec,
// as the pointer is used unchecked, and asked has to be false on entry, as it is only ever set to
// true here.
std::string WZSpecListQt::delete_refusal(int id, bool& asked)
{
    const WZObjectSpec* spec = m_database.get_objectspec_by_id(id);
    const std::string& name = spec->get_name();
    std::string referencedBy;
    if (m_database.objectspec_referenced(name, referencedBy))
        return "Object spec \"" + name + "\" is referenced in \"" + referencedBy + "\" and cannot be deleted.";
    if (name == WZDatabase::C_DefaultSpecName || name == WZDatabase::C_TopLevelSpecName)
        return "Cannot delete... All databases must have a \"" + name + "\" object spec.";
    if (!m_database.objectspec_in_use(id))
        return std::string();
    // A spec in use can go only if another has the same text, for its objects can then be moved to
    // that one.
    const WZObjectSpec* twin = m_database.get_objectspec_by_id(m_database.identical_spec(id));
    if (twin == nullptr)
        return "Object spec \"" + name
               + "\" is in use and cannot be deleted.\nIf the text of this spec is made identical to the text of "
                 "another spec, you will be able to merge the two.";
    // The order matters to confirm_merge: the first id is the spec to be deleted, the second the
    // one that stays.
    WZIdList pair;
    pair.add(id, -1, -1);
    pair.add(twin->get_id(), -1, -1);
    asked = true;
    WZMessageBoxQt::question(pair, this, &WZSpecListQt::confirm_merge, C_DeleteTitle,
                             "Object spec \"" + name + "\" is in use.\nWould you like to merge to spec \"" + name
                                 + "\" with the spec \"" + twin->get_name() + "\"?",
                             WZMessageBox::C_Yes, WZMessageBox::C_No, this);
    return std::string();
}

// Checks the whole selection before asking anything about deletion. One spec that is refused, or
// for which a merge is offered, ends the command for all, so no part of the selection is deleted
// on its own.
void WZSpecListQt::delete_pressed()
{
    m_needApply = true;
    if (specList->m_selected.size() == 0) {
        WZMessageBoxQt::information(C_DeleteTitle, "Please select a spec to delete.", this);
        if (wzhandle_error(WZ_CATCH_VALUE(update_display()), 2) < 2)
            select_only(-1);
        return;
    }
    std::string question = "Are you sure you want to delete ";
    // A copy, handed on with the question, so confirm_delete works on the items that were named to
    // the user and not on whatever is selected by then.
    const WZIdList ids = specList->m_selected;
    std::string names;
    for (const WZId& selected : ids) {
        std::string name;
        if (const WZObjectSpec* spec = m_database.get_objectspec_by_id(selected.m_id)) {
            bool asked = false;
            const std::string refusal = delete_refusal(selected.m_id, asked);
            if (!refusal.empty())
                WZMessageBoxQt::information(C_DeleteTitle, refusal, this);
            if (!refusal.empty() || asked)
                return;
            name = spec->get_name();
        } else if (const WZQuery* query = m_database.get_query_id(selected.m_id)) {
            name = query->get_name();
        } else {
            wzerror_and_handle(WZErrC_NullPointer, WZ_HERE, "Could not locate spec ID %d in the database.",
                               selected.m_id);
            return;
        }
        // Builds a quoted list: A and then B give "A", "B" with the comma placed before every name
        // but the first.
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
    WZMessageBoxQt::question(ids, this, &WZSpecListQt::confirm_delete, C_DeleteTitle, question + names + "?",
                             WZMessageBox::C_Yes, WZMessageBox::C_No, this);
}

// Deletes specs and queries alike and completes the operation once, after the last of them. The
// first failure returns false without completing it. An id that names neither any more is passed
// over without an error.
bool WZSpecListQt::delete_ids(const WZIdList& ids)
{
    for (const WZId& id : ids) {
        int deleted = WZErrC_ok;
        if (m_database.get_objectspec_by_id(id.m_id) != nullptr)
            deleted = WZ_CATCH_VALUE(m_database.delete_objectspec(id.m_id));
        else if (m_database.get_query_id(id.m_id) != nullptr)
            deleted = WZ_CATCH_VALUE(m_database.delete_query(id.m_id));
        if (wzhandle_error(deleted, 2) > 1)
            return false;
    }
    return wzhandle_error(WZ_CATCH_VALUE(m_database.complete_operation(C_DeleteOperation)), 2) <= 1;
}

void WZSpecListQt::confirm_delete(string option, WZIdList id)
{
    // Only a failed deletion skips the refresh; after No the list is simply shown again.
    if (option == WZMessageBox::C_Yes && !delete_ids(id))
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZSpecListQt::confirm_merge(string option, WZIdList ids)
{
    // The size test guards the two indexes below, which rely on the pair built in delete_refusal.
    if (option == WZMessageBox::C_Yes && ids.size() == 2) {
        // Comes before the deletion, because the merge was offered for a spec that is still in
        // use: its uses go over to the second spec first, and then the first is deleted.
        m_database.remap_spec(ids[0].m_id, ids[1].m_id);
        WZIdList merged;
        merged.add(ids[0]);
        if (!delete_ids(merged))
            return;
    }
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZSpecListQt::export_pressed()
{
    // The chosen name arrives in confirm_export, which is also named by a string and has to keep
    // that name and parameter. An empty name exports nothing.
    wzhandle_error(WZ_CATCH_VALUE(WZFileSelectQt::get_save_file("Export Spec", wzapplication()->get_documents_dir(),
                                                                "*.wzo", WZWindow::is_mobile(),
                                                                WZSlotQt(this, "1confirm_export(string)"), this)),
                   2);
}

void WZSpecListQt::confirm_export(string fileName)
{
    if (fileName.empty())
        return;
    // An export that cannot be written (a full disk) leaves the file
    // exported there before as it was: told, and the program goes on.
    (void)wzhandle_error(WZ_CATCH_VALUE(m_database.export_specs(fileName)),
                         WZErrSeverityFatal); // told; only a fatal error ends the program
}

void WZSpecListQt::import_pressed()
{
    wzhandle_error(WZ_CATCH_VALUE(WZFileSelectQt::get_open_file("Import Spec", wzapplication()->get_documents_dir(),
                                                                "*.wzo", /*directory=*/false, WZWindow::is_mobile(),
                                                                WZSlotQt(this, "1confirm_import(string)"), this)),
                   2);
}

void WZSpecListQt::confirm_import(string fileName)
{
    if (fileName.empty())
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(m_database.do_import(fileName)), 2) > 1)
        return;
    // Set only once the import has gone through: the specs it brought in still have to be applied,
    // so Close will ask about them.
    m_needApply = true;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}
