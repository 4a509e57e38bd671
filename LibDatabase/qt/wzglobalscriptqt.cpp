/*
 * Shows the database's own scripts in a modal window made of two button rows with a script list
 * between them. The list does the real work: loading and refreshing pass straight to it, and its
 * error codes come back to the caller. The static start function is the way in: it builds the
 * window, loads the list and only then runs it.
 */
#include "LibDatabase/qt/wzglobalscriptqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzscriptlistqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QVBoxLayout>

#include <memory>

WZGlobalScriptQt::WZGlobalScriptQt(QWidget* parent)
    : WZDialogQt(parent)
{
    start_form("WZGlobalScriptQt", 584, 584, "Global Scripts");
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    scriptList = new WZScriptListQt(this);
    scriptList->setObjectName("scriptList");
    verticalLayout->addWidget(scriptList, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    // Comes last because it uses both button boxes; false leaves out the base class's defaults.
    set_defaults(false);
}

WZGlobalScriptQt::~WZGlobalScriptQt() = default;

void WZGlobalScriptQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZGlobalScriptQt::close_pressed, "Close this window.", /*spacer=*/true);
    // No manual page of ours covers this dialog: the help button shows the
    // summary alone.
    buttonBox->add_help(*this, "",
                        "This dialog lets write Javascript scripts that can be run for any entry in the application.");
}

void WZGlobalScriptQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGlobalScriptQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZGlobalScriptQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

int WZGlobalScriptQt::initialise(WZDatabase& db)
{
    // The database goes in twice: once as the database and once as the object whose scripts are
    // listed.
    return WZ_PASS_ON(scriptList->initialise(db, db));
}

int WZGlobalScriptQt::update_display()
{
    return WZ_PASS_ON(scriptList->update_display());
}

void WZGlobalScriptQt::close_pressed()
{
    dialog_done(WZErrC_ok, false);
}

int WZGlobalScriptQt::start_edit(WZDatabase& db, QWidget* parent)
{
    // Owned here until the run, which deletes it when it closes.
    std::unique_ptr<WZGlobalScriptQt> dialog(new WZGlobalScriptQt(parent));
    // On a warning the function returns here, and the unique_ptr deletes the dialog, which was
    // never shown.
    WZ_RETURN_ON_WARN(dialog->initialise(db));
    // Ownership is released before the run; a pointer still held here would delete the dialog a
    // second time.
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*dialog.release()));
    return WZErrC_ok;
}
