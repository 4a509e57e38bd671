/*
 * Shows an object's own scripts and those of its spec in two tree lists, and turns button presses
 * and row activations into edits or deletions. initialise only stores what to show; the rows
 * appear with the next update_display. The slots take a script's index from its row and hand it to
 * the modal script editor or to the database's delete_script. Both results go through
 * refresh_after, which refills the lists so that the row numbers match the scripts again.
 */
#include "LibDatabase/qt/wzscriptlistqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/qt/wzscripteditqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The object name does more than label the button: connectSlotsByName pairs it with the slot of
// the same name, as addScriptButton with on_addScriptButton_pressed. Renaming one without the
// other cuts the connection.
QPushButton* icon_button(QWidget* parent, const char* name, const char* icon, const char* tooltip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setMaximumWidth(30);
    button->setIcon(QIcon(icon));
    button->setToolTip(tooltip);
    return button;
}

// The two columns match the name and shortcut that fill adds per row, in that order.
WZTreeWidgetQt* script_list(QWidget* parent, const char* name, const char* heading, const char* tooltip)
{
    auto* list = new WZTreeWidgetQt(parent);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->headerItem()->setText(0, heading);
    list->headerItem()->setText(1, "Shortcut");
    list->setToolTip(tooltip);
    list->setStyleSheet("");
    return list;
}

// One row per script, the row's id number its index in the list.
void fill(WZTreeWidgetQt& list, const WZDBObject& owner)
{
    // Opens the refill that update_display closes with complete_refill, whose result it can then
    // return.
    list.start_refill();
    for (int i = 0; i < owner.get_nscripts(); ++i) {
        const WZDBScript* script = owner.get_script_no(i);
        list.add(WZId(i, -1, -1), script->get_name(), script->get_shortcut());
    }
}

} // namespace

const std::string WZScriptListQt::C_DeleteOperation = "Delete Script";

WZScriptListQt::WZScriptListQt(QWidget* parent)
    : QWidget(parent)
    , m_database(nullptr)
    , m_object(nullptr)
    , m_spec(nullptr)
{
    // The form comes first, since set_defaults works on the lists built here.
    build_form();
    set_defaults(false);
}

WZScriptListQt::~WZScriptListQt() = default;

void WZScriptListQt::build_form()
{
    if (objectName().isEmpty())
        setObjectName("WZScriptListQt");
    resize(489, 606);
    setStyleSheet("");
    setWindowTitle("Form");
    verticalLayout_2 = WZDialogQt::tight_column(this, "verticalLayout_2");
    frame = new QFrame(this);
    frame->setObjectName("frame");
    gridLayout = new QGridLayout(frame);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(2);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    userScriptList = script_list(frame, "userScriptList", "User Script", "Scripts added by the user.");
    // Spans four rows, so that the three buttons and the spacer below them stand beside one list.
    gridLayout->addWidget(userScriptList, 0, 0, 4, 1);
    addScriptButton = icon_button(frame, "addScriptButton", ":/LibGui/images/32/Add.png", "Add a new user script.");
    gridLayout->addWidget(addScriptButton, 0, 1);
    editScriptButton = icon_button(frame, "editScriptButton", ":/LibGui/images/32/Edit.png", "Edit the user script.");
    gridLayout->addWidget(editScriptButton, 1, 1);
    deleteScriptButton = icon_button(frame, "deleteScriptButton", ":/LibGui/images/32/Delete.png",
                                     "Delete the user script.");
    gridLayout->addWidget(deleteScriptButton, 2, 1);
    // The expanding spacer in row 3 takes the spare height and keeps the buttons together at the
    // top.
    gridLayout->addItem(new QSpacerItem(20, 143, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    verticalLayout_2->addWidget(frame);
    frame_2 = new QFrame(this);
    frame_2->setObjectName("frame_2");
    verticalLayout = WZDialogQt::tight_column(frame_2, "verticalLayout");
    specScriptList = script_list(frame_2, "specScriptList", "System Script", "Scripts defined in the database schema.");
    verticalLayout->addWidget(specScriptList);
    verticalLayout_2->addWidget(frame_2);
    // Must follow the creation of the buttons, because it looks for existing children by object
    // name.
    QMetaObject::connectSlotsByName(this);
}

void WZScriptListQt::set_defaults(bool)
{
    userScriptList->m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
    specScriptList->m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
    // A second call must not open the editor twice per activation.
    disconnect(userScriptList, &WZTreeWidgetQt::idActivated, this, nullptr);
    disconnect(specScriptList, &WZTreeWidgetQt::idActivated, this, nullptr);
    // Each call makes a new lambda, which a later call could not name to disconnect; hence the
    // disconnects by signal and receiver above.
    connect(userScriptList, &WZTreeWidgetQt::idActivated, this, [this](WZId id) { user_id_activated(id.m_id); });
    connect(specScriptList, &WZTreeWidgetQt::idActivated, this, [this](WZId id) { spec_id_activated(id.m_id); });
}

void WZScriptListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZScriptListQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZScriptListQt& list)
{
    list.dump(os, 0);
    return os;
}

// Only addresses are kept, so the database and the object must outlive their use by this panel.
int WZScriptListQt::initialise(WZDatabase& db, WZDBObject& object)
{
    m_database = &db;
    m_object = &object;
    m_spec = db.get_objectspec_by_id(object.get_specid());
    return WZErrC_ok;
}

int WZScriptListQt::update_display()
{
    // Before initialise both pointers are null, and the call returns WZErrC_ok without touching a
    // list.
    if (m_object != nullptr) {
        fill(*userScriptList, *m_object);
        WZ_RETURN_ON_WARN(userScriptList->complete_refill());
    }
    if (m_spec == nullptr)
        return WZErrC_ok;
    fill(*specScriptList, *m_spec);
    WZ_RETURN_ON_WARN(specScriptList->complete_refill());
    return WZErrC_ok;
}

int WZScriptListQt::selected_user_script() const
{
    if (m_object == nullptr || userScriptList->m_selected.size() == 0)
        return -1;
    const int index = userScriptList->m_selected.first_id();
    // A row can outlast its script until the next refill, so the id is checked against the current
    // count: with three scripts, 2 is returned as it is, while 3 gives -1.
    return index >= 0 && index < m_object->get_nscripts() ? index : -1;
}

void WZScriptListQt::refresh_after(int value)
{
    // A result of 2 or more leaves the lists as they are; below that they are refilled, and the
    // refill's own result is handled the same way.
    if (wzhandle_error(value, 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZScriptListQt::open_editor(int index, bool editable)
{
    if (m_database == nullptr || m_object == nullptr)
        return;
    // The editor is modal, so the refill runs only after the dialog has closed.
    refresh_after(WZ_CATCH_VALUE(WZScriptEditQt::start(*m_database, *m_object, index, editable, parentWidget())));
}

void WZScriptListQt::on_addScriptButton_pressed()
{
    // A negative index asks the editor for a new script.
    open_editor(-1, /*editable=*/true);
}

void WZScriptListQt::on_editScriptButton_pressed()
{
    const int index = selected_user_script();
    if (index >= 0)
        open_editor(index, /*editable=*/true);
}

void WZScriptListQt::user_id_activated(int id)
{
    open_editor(id, /*editable=*/true);
}

void WZScriptListQt::spec_id_activated(int id)
{
    // The false also selects the list the index counts in: with true, row 1 of the system list
    // would open the object's own script 1.
    open_editor(id, /*editable=*/false);
}

void WZScriptListQt::on_deleteScriptButton_pressed()
{
    if (m_database == nullptr)
        return;
    const int index = selected_user_script();
    if (index < 0)
        return;
    // The index travels with the question and comes back to delete_confirmed, which does not read
    // the selection again.
    WZMessageBoxQt::question(WZId(index, -1, -1), this, &WZScriptListQt::delete_confirmed, "Delete Script",
                             "Are you sure you want to delete this script.", WZMessageBox::C_Yes, WZMessageBox::C_No,
                             this);
}

// A deletion moves the later scripts up: of the scripts 0, 1 and 2, removing 1 makes the old 2 the
// new 1. The rows therefore need the refill before another one is used.
void WZScriptListQt::delete_confirmed(string option, WZId index)
{
    if (m_database == nullptr || m_object == nullptr || option != WZMessageBox::C_Yes)
        return;
    // One undoable step that marks the object (for the database's own
    // scripts its record) changed, so that save and Undo both see it.
    refresh_after(WZ_CATCH_VALUE(m_database->delete_script(m_object->get_id(), index.m_id, C_DeleteOperation)));
}
