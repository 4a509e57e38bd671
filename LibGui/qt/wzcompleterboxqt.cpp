/*
 * Asks for a text and offers a list of choices that follows the typing. start creates the box,
 * connects the caller's slot and shows it; each change of the text asks the completer again and
 * refills the list. OK, Cancel, Escape, the window's close control and a pick in the list all end
 * in answer, which emits the result once and closes the dialog. The caller's slot therefore also
 * runs on a cancel, with the initial text.
 */
#include "LibGui/qt/wzcompleterboxqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QFrame>
#include <QKeyEvent>
#include <QVBoxLayout>

WZCompleterBoxQt::WZCompleterBoxQt(const std::string& title, const std::string& text, const WZCompleterQt& completer,
                                   const std::string& slot, QWidget* parent)
    : WZDialogQt(WZWindowQt::parent_dialog(parent))
    , m_initialText(text)
    , m_completer(completer)
    , m_answered(false)
    , m_connected(WZErrC_ok)
{
    start_form("WZCompleterBoxQt", 400, 420, "Dialog");
    verticalLayout_2 = tight_column(this, "verticalLayout_2");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout_2->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    verticalLayout = new QVBoxLayout(mainFrame);
    verticalLayout->setObjectName("verticalLayout");
    titleLabel = new WZLabelQt(mainFrame);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setText("TextLabel");
    verticalLayout->addWidget(titleLabel);
    textField = new WZLineEditQt(mainFrame);
    textField->setObjectName("textField");
    verticalLayout->addWidget(textField);
    list = new WZTreeWidgetQt(mainFrame);
    list->setObjectName("list");
    list->setColumnCount(1);
    list->setHeaderLabels({"1"});
    list->setHeaderHidden(true);
    verticalLayout->addWidget(list);
    verticalLayout_2->addWidget(mainFrame);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout_2->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    // Must come before the text is set below, because the first filling of the list depends on the
    // textChanged connection made here.
    set_defaults(false);

    if (title.empty())
        titleLabel->hide();
    else
        titleLabel->set_text(title);
    if (!slot.empty())
        m_connected = WZ_CATCH_VALUE(WZSlotQt(parent, slot).connect(this, "2selected(const string&)"));
    // With its change signal on, so that the list fills at once.
    textField->set_text(text, /*block_signals=*/false);
    textField->set_focusselect(true);
    textField->setFocus(Qt::OtherFocusReason);
}

WZCompleterBoxQt::~WZCompleterBoxQt() = default;

void WZCompleterBoxQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &WZCompleterBoxQt::ok_pressed, this, &WZCompleterBoxQt::cancel_pressed);
    // The text field keeps every key from the window's shortcuts, so the
    // buttons' Esc and Ctrl+Return do not fire while it has the focus. It
    // hands Ctrl+Return on to the dialog (accept_dialog); Escape is taken
    // here before the field sees it (handed on from inside the frame it
    // would not reach the dialog). The window's close control answers as
    // Cancel does.
    textField->installEventFilter(this);
    connect(this, &WZDialogQt::accept_dialog, this, &WZCompleterBoxQt::ok_pressed, Qt::UniqueConnection);
    connect(this, &WZDialogQt::reject_dialog, this, &WZCompleterBoxQt::cancel_pressed, Qt::UniqueConnection);
    // These connections are unique, so calling set_defaults again does not make one keystroke
    // refill the list twice.
    connect(list, &WZTreeWidgetQt::idSelected, this, &WZCompleterBoxQt::list_selected, Qt::UniqueConnection);
    connect(textField, &QLineEdit::textChanged, this, &WZCompleterBoxQt::text_changed, Qt::UniqueConnection);
}

void WZCompleterBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCompleterBoxQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZCompleterBoxQt& box)
{
    box.dump(os, 0);
    return os;
}

int WZCompleterBoxQt::start(const std::string& title, const std::string& text, const WZCompleterQt& completer,
                            const std::string& slot, QWidget* parent)
{
    auto* box = new WZCompleterBoxQt(title, text, completer, slot, parent);
    if (iswzwarn(box->m_connected)) {
        // The code is copied first because it lives in the box that is about to be deleted. The
        // box has not been shown yet, so start still has to dispose of it.
        const int failed = box->m_connected;
        delete box;
        return failed;
    }
    const int shown = WZ_PASS_ON(WZWidgetMgrQt::show_dialog(*box));
    if (iswzwarn(shown))
        return shown;
    // Says only that the dialog was shown without a warning; the text itself arrives through the
    // connected slot.
    return WZErrC_ok;
}

int WZCompleterBoxQt::update_display()
{
    const std::string text = textField->get_text();
    // A completer that shows everything is asked with an empty text whatever was typed. Otherwise
    // an empty field or a single blank gives an empty list instead of a request.
    if (m_completer.get_showall())
        m_choices = m_completer.get_choices("");
    else if (!text.empty() && text != " ")
        m_choices = m_completer.get_choices(text);
    else
        m_choices.clear();
    list->start_refill();
    // The id of a row is its index in m_choices, which list_selected uses to find the text: the
    // second choice gets 1/-1/-1. The list and m_choices must therefore change together. No row
    // starts selected.
    for (size_t i = 0; i < m_choices.size(); ++i)
        list->add(WZId(static_cast<int>(i), -1, -1), /*selected=*/false, m_choices[i]);
    list->complete_refill();
    return WZErrC_ok;
}

bool WZCompleterBoxQt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel_pressed();
        // Returning true stops the key here, so the field does not handle it as well. Other events
        // go on to the base class.
        return true;
    }
    return WZDialogQt::eventFilter(watched, event);
}

void WZCompleterBoxQt::text_changed(const QString&)
{
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZCompleterBoxQt::list_selected()
{
    const int index = list->m_selected.first_id();
    // Without a selected row, or with an index outside the choices, the pick counts as OK and the
    // typed text is the answer. With two choices only 0 and 1 are taken from the list.
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
        ok_pressed();
        return;
    }
    answer(m_choices[index], WZErrC_ok);
}

void WZCompleterBoxQt::ok_pressed()
{
    answer(textField->get_text(), WZErrC_ok);
}

void WZCompleterBoxQt::cancel_pressed()
{
    // Hands back the text the dialog was opened with, so edits are dropped; the cancel code goes
    // to dialog_done.
    answer(m_initialText, WZErrC_okCancel);
}

void WZCompleterBoxQt::answer(const std::string& result, int code)
{
    // Several signals can ask for an answer, and only the first counts. The flag is set before the
    // emit, so a slot that triggers another answer cannot send a second result. The result goes
    // out before dialog_done, while the dialog has not been ended yet.
    if (m_answered)
        return;
    m_answered = true;
    emit selected(result);
    dialog_done(code, false);
}
