/*
 * Frames the recurrence editor form between two linked button boxes and decides when its result
 * reaches the caller. The constructor builds the widgets, then wires them, and loads the caller's
 * rule into the form near the end of that wiring. Ok copies the form's rule out through the
 * m_repeat reference; Ok and Cancel both end in finish, which lets a single result through. Page
 * changes in the form's stack come back here, so that the Escape shortcut can move on and off the
 * Cancel button.
 */
#include "LibGui/qt/wzdaterepeatqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzdaterepeatformqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QIcon>
#include <QKeySequence>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <ostream>

WZDateRepeatQt::WZDateRepeatQt(WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDate& date,
                               bool showSequence, QWidget* parent)
    : WZDialogQt(parent)
    , m_repeat(repeat)
    , m_config(config)
    , m_seedDate(date)
    , m_showSequence(showSequence)
{
    // The order matters: set_defaults dereferences the button boxes and the form that setup_form
    // creates.
    setup_form();
    set_defaults(false);
}

WZDateRepeatQt::~WZDateRepeatQt() = default;

void WZDateRepeatQt::setup_form()
{
    start_form("WZDateRepeatQt", 286, 421, "Repeat Information");
    setStyleSheet("QDialog\n{\nbackground: white\n}");
    setWindowIcon(QIcon(":/images/wzcalendar.png"));
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    repeatForm = new WZDateRepeatFormQt(this);
    repeatForm->setObjectName("repeatForm");
    verticalLayout->addWidget(repeatForm, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
}

void WZDateRepeatQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    // The second button of the returned pair is Cancel, kept so that page_changed can give it the
    // Escape shortcut or take it away.
    m_cancelButton =
        buttonBox->add_okcancel(this, &WZDateRepeatQt::ok_pressed, this, &WZDateRepeatQt::cancel_pressed).second;
    connect(this, &WZDialogQt::accept_dialog, this, &WZDateRepeatQt::ok_pressed, Qt::UniqueConnection);
    // The close button (and Escape no button took) cancels.
    connect(this, &WZDialogQt::reject_dialog, this, &WZDateRepeatQt::cancel_pressed, Qt::UniqueConnection);
    // The stack is looked up by its object name; if the form has no child of that name, Escape
    // stays as the direct call below sets it.
    if (auto* pages = repeatForm->findChild<QStackedWidget*>("stackedWidget"))
        connect(pages, &QStackedWidget::currentChanged, this, &WZDateRepeatQt::page_changed, Qt::UniqueConnection);
    // A warning while the form fills its display stays pending; an error
    // leaves the constructor.
    (void)WZ_PASS_ON(
        repeatForm->initialise(m_repeat, m_config, WZDateSlot(m_seedDate, m_seedDate, false), m_showSequence));
    // currentChanged reports changes and not the page already shown, so the shortcut for the first
    // page is set by hand.
    page_changed(repeatForm->current_page());
}

// The return value tells whether embedding worked; the user's answer travels through finish and
// dialog_done instead.
int WZDateRepeatQt::start(WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDate& date, bool showSequence,
                          QWidget* parent)
{
    auto* dialog = new WZDateRepeatQt(repeat, config, date, showSequence, parent);
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::embed(*dialog, false, false));
    return WZErrC_ok;
}

void WZDateRepeatQt::page_changed(int page)
{
    // An empty key sequence removes the shortcut, which frees Escape for the detail page's own
    // button.
    if (m_cancelButton != nullptr)
        m_cancelButton->setShortcut(page == WZDateRepeatFormQt::E_Summary ? QKeySequence("Esc") : QKeySequence());
}

int WZDateRepeatQt::update_display()
{
    // The form shows what it could; its own warning stays pending, and the
    // dialog opens all the same.
    (void)WZ_CATCH_VALUE(repeatForm->update_display());
    return WZErrC_ok;
}

void WZDateRepeatQt::finish(int result)
{
    // The close button after Ok or Cancel ends nothing twice.
    if (m_finished)
        return;
    // Set before dialog_done, so that a close request raised while the dialog is ending stops at
    // the check above.
    m_finished = true;
    repeatForm->hide();
    dialog_done(result, false);
}

void WZDateRepeatQt::ok_pressed()
{
    // The check stands before the copy as well as in finish, because the caller may drop its rule
    // once the dialog has ended.
    if (m_finished)
        return;
    // Copied before finish, so that whoever reacts to the end of the dialog finds the rule already
    // updated.
    m_repeat = repeatForm->get_repeat();
    finish(WZErrC_ok);
}

void WZDateRepeatQt::cancel_pressed()
{
    finish(WZErrC_okCancel);
}

void WZDateRepeatQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDateRepeatQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDateRepeatQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
