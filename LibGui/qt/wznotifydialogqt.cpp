/*
 * Queues copies of notifications and presents the first one in a dialog that stays on top. add and
 * remove change m_notification and leave it to update_state to show the window, hide it or drop
 * the queue. The button slots use up the queue directly: one entry for Close, all of them for
 * Close All and Go. The window works on element 0 throughout, so the queue must be sorted before
 * it is displayed.
 */
#include "LibGui/qt/wznotifydialogqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibGui/base/wzdesktop.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <ostream>

namespace {

// Looks the text up in the "WZNotifyDialogQt" context, so the literals passed in here are also the
// translation keys.
QString tr_notify(const char* text)
{
    return QCoreApplication::translate("WZNotifyDialogQt", text);
}

// The object name is more than a label: connectSlotsByName pairs it with the slot called
// on_<name>_pressed, so renaming a button disconnects it. A null tip leaves the button without
// tool tip and status tip.
QPushButton* make_notify_button(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(tr_notify(text));
    if (tip != nullptr) {
        button->setToolTip(tr_notify(tip));
        button->setStatusTip(tr_notify(tip));
    }
    return button;
}

} // namespace

void WZNotifyDialogQt::restore_window(QWidget* window)
{
    // Null is accepted, so Go works even when no main window has been set.
    if (window == nullptr || !window->isMinimized())
        return;
    window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

WZNotifyDialogQt::WZNotifyDialogQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_notification(true)
    , m_mainwindow(nullptr)
{
    setup_form();
    set_defaults(false);
}

WZNotifyDialogQt::~WZNotifyDialogQt() = default;

void WZNotifyDialogQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZNotifyDialogQt");
    resize(411, 99);
    setStyleSheet("");
    m_ui.verticalLayout = new QVBoxLayout(this);
    m_ui.verticalLayout->setObjectName("verticalLayout");
    m_ui.verticalLayout->setSpacing(2);
    m_ui.verticalLayout->setContentsMargins(5, 5, 5, 5);

    m_ui.horizontalLayout_2 = new QHBoxLayout();
    m_ui.horizontalLayout_2->setObjectName("horizontalLayout_2");
    m_ui.notificationMessage = new QLabel(this);
    m_ui.notificationMessage->setObjectName("notificationMessage");
    m_ui.notificationMessage->setMinimumSize(0, 50);
    m_ui.notificationMessage->setWordWrap(true);
    // Notifications carry names and texts of documents: never markup.
    m_ui.notificationMessage->setTextFormat(Qt::PlainText);
    m_ui.notificationMessage->setText(tr_notify("The notification..."));
    m_ui.horizontalLayout_2->addWidget(m_ui.notificationMessage, 1);
    m_ui.logoLabel = new QLabel(this);
    m_ui.logoLabel->setObjectName("logoLabel");
    m_ui.logoLabel->setMinimumSize(48, 48);
    m_ui.logoLabel->setMaximumSize(48, 48);
    m_ui.horizontalLayout_2->addWidget(m_ui.logoLabel, 0);
    m_ui.verticalLayout->addLayout(m_ui.horizontalLayout_2);

    m_ui.verticalLayout->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_ui.horizontalLayout = new QHBoxLayout();
    m_ui.horizontalLayout->setObjectName("horizontalLayout");
    m_ui.closeButton = make_notify_button(this, "closeButton", "Close", "Closes this notification.");
    m_ui.closeButton->setStyleSheet("");
    m_ui.closeAllButton = make_notify_button(this, "closeAllButton", "Close All", nullptr);
    m_ui.optionsButton = make_notify_button(this, "optionsButton", "Options", "Other options for this notification...");
    m_ui.optionsButton->setFlat(false);
    m_ui.goButton = make_notify_button(this, "goButton", "Go", "Views the entry that triggered the notification.");
    m_ui.goButton->setStyleSheet("");
    m_ui.goButton->setDefault(true);
    for (QPushButton* button : {m_ui.closeButton, m_ui.closeAllButton, m_ui.optionsButton, m_ui.goButton})
        m_ui.horizontalLayout->addWidget(button);
    m_ui.verticalLayout->addLayout(m_ui.horizontalLayout);

    setWindowTitle(tr_notify("Notification..."));
    // Has to come after the buttons exist and are named, because it searches the children by
    // object name. The slots are tied to pressed, so they run when the button goes down, not when
    // it is released.
    QMetaObject::connectSlotsByName(this);
}

void WZNotifyDialogQt::set_defaults(bool withBase)
{
    // Qt hides a visible window when its flags change, so this belongs before the first show.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (withBase)
        WZDialogQt::set_defaults(true);
}

void WZNotifyDialogQt::showEvent(QShowEvent* event)
{
    // The logo is decoded and scaled when the window first shows, once per
    // logo: every main window builds this window, and most never show it.
    const std::string& logo = wzapplication()->get_logo();
    // The path is compared, not the picture: a new path loads again, while a changed image under
    // the same path is not noticed. The logo is stretched to 48 by 48 whatever its proportions.
    if (!logo.empty() && logo != m_logoShown) {
        const QPixmap image(QString::fromStdString(logo));
        m_ui.logoLabel->setPixmap(image.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_logoShown = logo;
    }
    WZDialogQt::showEvent(event);
}

int WZNotifyDialogQt::add(const WZNotifyItem& item)
{
    // The queue gets its own copy, so the caller's item need not outlive the call.
    m_notification.push_back(new WZNotifyItem(item));
    // Sorting comes before update_state, which displays element 0. A more urgent arrival therefore
    // replaces the message on show, and the earlier one waits behind it.
    m_notification.sort(&WZNotifyItem::compare_priority);
    WZ_RETURN_ON_WARN(update_state());
    return WZErrC_ok;
}

int WZNotifyDialogQt::remove(const WZNotifyItem& item)
{
    const int index = m_notification.find(&item);
    if (index >= 0)
        m_notification.remove(index);
    // Runs even when nothing matched, so a call that removes nothing can still drop the queue if
    // the program is active.
    WZ_RETURN_ON_WARN(update_state());
    return WZErrC_ok;
}

int WZNotifyDialogQt::update_state()
{
    // With an empty queue the old message stays in the label, as the window is hidden further down
    // anyway.
    if (m_notification.empty()) {
        m_ui.closeAllButton->hide();
    } else {
        m_ui.notificationMessage->setText(QString::fromStdString(wz_short_text(m_notification[0]->get_message())));
        m_ui.closeAllButton->setVisible(m_notification.size() > 1);
    }
    // There are three outcomes. An active program or an empty queue clears and hides; a background
    // program with alerts shows the window if it is hidden; if it is already visible, only the
    // text and the Close All button set above have changed.
    if (WZDesktop::application_active() || m_notification.empty()) {
        m_notification.clear();
        // The window's geometry is only kept; a failure to keep it leaves
        // the window as it is, which is no reason to stop the update.
        if (isVisible())
            (void)WZ_CATCH_VALUE(hide_dialog());
    } else if (!isVisible()) {
        (void)WZ_CATCH_VALUE(show_dialog());
    }
    return WZErrC_ok;
}

// Hides the window whether or not the program is active, without asking update_state.
void WZNotifyDialogQt::drop_queue_and_hide()
{
    m_notification.clear();
    (void)WZ_CATCH_VALUE(hide_dialog()); // its geometry is only kept, as in the update
}

// Serves both the Close button and the window's own close request. With two alerts queued, the
// first call shows the second message and the next call hides the window and lowers the main
// window. It does not go through update_state, which would drop the remaining alerts if the
// program is active.
void WZNotifyDialogQt::close_single()
{
    if (!m_notification.empty())
        m_notification.remove(0);
    if (m_notification.empty()) {
        (void)WZ_CATCH_VALUE(hide_dialog());
        if (m_mainwindow != nullptr)
            m_mainwindow->lower();
    } else {
        m_ui.notificationMessage->setText(QString::fromStdString(wz_short_text(m_notification[0]->get_message())));
    }
}

void WZNotifyDialogQt::closeEvent(QCloseEvent* event)
{
    close_single();
    // Ignoring the event keeps Qt from closing the window while alerts remain; close_single has
    // already hidden it if that was the last one.
    event->ignore();
}

void WZNotifyDialogQt::on_closeButton_pressed()
{
    close_single();
}

void WZNotifyDialogQt::on_closeAllButton_pressed()
{
    drop_queue_and_hide();
    if (m_mainwindow != nullptr)
        m_mainwindow->lower();
}

void WZNotifyDialogQt::on_goButton_pressed()
{
    restore_window(m_mainwindow);
    // The id is read from the first alert, so the signal must go out before the queue is dropped.
    if (!m_notification.empty())
        emit selected(m_notification[0]->get_object_id());
    drop_queue_and_hide();
}

void WZNotifyDialogQt::on_optionsButton_pressed()
{
    if (m_notification.empty())
        return;
    // The button's position is relative to this dialog, its parent, so the dialog does the
    // mapping; the point is the button's top left corner on the screen. The queue stays as it is.
    emit context_menu(m_notification[0]->get_object_id(), mapToGlobal(m_ui.optionsButton->pos()));
}

void WZNotifyDialogQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyDialogQt", os, indent);
    // Entries are written in queue order, so number 0 is the alert on display.
    for (int i = 0; i < m_notification.size(); ++i)
        m_notification[i]->dump(d.write_heading("m_notification", i), indent + 1);
    WZDialogQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZNotifyDialogQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
