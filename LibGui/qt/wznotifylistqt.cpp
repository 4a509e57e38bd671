/*
 * Carries the engine's notifications to the widgets and turns clicks on those widgets back into
 * signals. update() lets the base engine rebuild, refills the tree from m_notification, drains the
 * new and removed queues into the alert window and the tray, then picks the tray icon. In the
 * other direction a picked row opens a box whose answer arrives in list_action_selected, while the
 * alert window and a clicked balloon lead straight to select_list. m_selected holds what the user
 * last chose, and m_trayId ties a balloon click to its notification. Tree and tray clicks arrive
 * only after initialise() has connected them.
 */
#include "LibGui/qt/wznotifylistqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QTreeWidgetItem>

#include <memory>
#include <ostream>

namespace {

// A row's notification message as the engine knows it: the row shows the
// message cut and cleaned, a text that names no notification.
constexpr int C_NotifyMessageRole = Qt::UserRole + 1;

} // namespace

// The answer of the box is compared with these whole keys in list_action_selected, so the box must
// be started with the constants and not with plain labels.
const std::string WZNotifyListQt::C_Go = WZMessageBoxQt::construct_key("Go", false, false, "", "g");
const std::string WZNotifyListQt::C_Dismiss = WZMessageBoxQt::construct_key("Dismiss", false, false, "", "d");
const std::string WZNotifyListQt::C_Snooze = WZMessageBoxQt::construct_key("Snooze", false, false, "", "s");

WZNotifyListQt::WZNotifyListQt()
    : m_tree(nullptr)
    , m_mainwindow(nullptr)
    , m_dialog(nullptr)
    , m_trayId(-1)
    , m_badgeCount(0)
{
    set_defaults(false);
    connect(&m_dialog, &WZNotifyDialogQt::selected, this, &WZNotifyListQt::item_selected);
    connect(&m_dialog, &WZNotifyDialogQt::context_menu, this, &WZNotifyListQt::item_context);
}

WZNotifyListQt::~WZNotifyListQt() = default;

// The constructor passes false, as the base class has already been constructed by then; the alert
// window is reset in both cases. The application object must exist first, since its name and
// release go into the tool tip.
void WZNotifyListQt::set_defaults(bool withBase)
{
    if (withBase)
        WZNotifyList::set_defaults(true);
    m_dialog.set_defaults(true);
    m_trayId = -1;
    const WZApplication* app = wzapplication();
    m_systemTray.set_tool_tip(app->get_application() + " " + app->get_release());
}

// Meant to run once: Qt keeps duplicate connections, so a second call with the same tree would run
// the slots twice per click. A null tree is allowed, and the tray and the alert window work
// without it.
int WZNotifyListQt::initialise(WZTreeWidgetQt* tree, QMainWindow* window, const std::string& trayIcon)
{
    WZ_RETURN_ON_WARN(WZNotifyList::initialise());
    m_tree = tree;
    if (m_tree != nullptr) {
        connect(m_tree, &WZTreeWidgetQt::idSelected, this, &WZNotifyListQt::list_selection_changed);
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &WZNotifyListQt::list_activated);
        connect(m_tree, &QTreeWidget::itemActivated, this, &WZNotifyListQt::list_activated);
        connect(m_tree, &QWidget::customContextMenuRequested, this, &WZNotifyListQt::list_context);
    }
    m_mainwindow = window;
    connect(&m_systemTray, &WZSystemTrayQt::message_clicked, this, &WZNotifyListQt::message_clicked);
    m_dialog.set_mainwindow(window);
    set_tray_icon(trayIcon);
    return WZErrC_ok;
}

// The base rebuild comes first because the later steps read m_notification and the queues. A
// warning from a step returns at once, so the steps after it, updated() included, are skipped for
// this cycle.
int WZNotifyListQt::update()
{
    WZ_RETURN_ON_WARN(WZNotifyList::update());
    WZ_RETURN_ON_WARN(update_tree());

    // The loop owns the popped item and frees it at the end of the pass; the alert window and the
    // tray get a reference. One scheme can ask for both an alert and a balloon, and an item whose
    // scheme is not found is dropped without being shown.
    while (WZNotifyItem* raw = pop_new()) {
        const std::unique_ptr<WZNotifyItem> item(raw);
        if (const WZNotifyScheme* scheme = get_scheme_id(item->get_scheme())) {
            // The alert window decides itself whether it shows; it cannot fail.
            if (scheme->get_prompt())
                m_dialog.add(*item);
            if (scheme->get_popup())
                report_system_tray(*item);
        }
    }
    // Runs after the new items: a notification found in both queues is added to the alert window
    // and then taken out, where the opposite order would leave it there. Only prompt schemes
    // matter, since no others were added to that window.
    while (WZNotifyItem* raw = pop_removed()) {
        const std::unique_ptr<WZNotifyItem> item(raw);
        const WZNotifyScheme* scheme = get_scheme_id(item->get_scheme());
        if (scheme != nullptr && scheme->get_prompt())
            m_dialog.remove(*item);
    }
    WZ_RETURN_ON_WARN(m_dialog.update_display());
    if (m_notification.empty())
        clear_system_tray();
    // Also recounts m_badgeCount, so it comes before the badge is displayed.
    choose_tray_icon();
    WZ_RETURN_ON_WARN(wzapplicationqt()->display_badge_count());
    emit updated();
    return WZErrC_ok;
}

// Counts the badge and finds the highest scheme id in one pass. With notifications of schemes 2, 5
// and 3 the icon comes from scheme 5; if that one is unknown or has no icon, m_trayIcon is used,
// not the icon of scheme 3. The badge counts notifications, not schemes: two of the same badge
// scheme add 2, even with m_useTray off.
void WZNotifyListQt::choose_tray_icon()
{
    m_badgeCount = 0;
    int highest = -1;
    for (int i = 0; i < m_notification.size(); ++i) {
        const WZNotifyItem& item = *m_notification[i];
        highest = std::max(highest, item.get_scheme());
        const WZNotifyScheme* scheme = get_scheme_id(item.get_scheme());
        if (scheme != nullptr && scheme->get_badge())
            ++m_badgeCount;
    }
    // An empty list leaves highest at -1, so no scheme is looked up and the default icon is used.
    const WZNotifyScheme* scheme = m_notification.empty() ? nullptr : get_scheme_id(highest);
    std::string path;
    if (m_useTray)
        path = scheme != nullptr && !scheme->get_icon().empty() ? scheme->get_icon() : m_trayIcon;
    // The path is empty when m_useTray is off or when neither the scheme nor the default gives an
    // icon. The old icon is then left set, and the tray hides after the delay.
    if (!path.empty())
        m_systemTray.set_icon(path);
    m_systemTray.set_visible_later(!path.empty(), C_TrayDelayMs);
}

int WZNotifyListQt::update_tree()
{
    if (m_tree == nullptr)
        return WZErrC_ok;
    m_tree->start_refill();
    int rows = 0;
    for (int i = 0; i < m_notification.size(); ++i) {
        const WZNotifyItem& item = *m_notification[i];
        const WZNotifyScheme* scheme = get_scheme_id(item.get_scheme());
        if (scheme == nullptr || !scheme->get_list())
            continue;
        QTreeWidgetItem* row = m_tree->add(item.get_object_id(), wz_short_text(item.get_message()), "", "", "", "", "",
                                           "", "");
        // Read back by list_selection_changed as the box key, which ends up as the message passed
        // to snooze().
        row->setData(0, C_NotifyMessageRole, QByteArray::fromStdString(item.get_message()));
        ++rows;
        // The row shows the colour fully opaque whatever its opacity.
        const WZColour& colour = scheme->get_colour();
        const QColor background = WZQtUtils::to_qcolor(
            WZColour(colour.get_red(), colour.get_green(), colour.get_blue(), 100));
        row->setBackground(0, QBrush(background));
        row->setForeground(0, QBrush(WZQtUtils::get_foreground(background)));
    }
    // The refill keeps what it can of the rows' state; what it cannot keep
    // is redrawn at the next cycle.
    (void)WZ_CATCH_VALUE(m_tree->complete_refill());
    // Rows are counted rather than notifications: three notifications whose schemes are all
    // unlisted leave rows at 0, and the tree hides.
    m_tree->setVisible(rows > 0);
    return WZErrC_ok;
}

void WZNotifyListQt::report_system_tray(const WZNotifyItem& item)
{
    m_systemTray.show_message(wzapplication()->get_application(), wz_short_text(item.get_message()),
                              QSystemTrayIcon::Warning, C_BalloonMs);
    // One id is kept, that of the latest balloon: after balloons for 7 and then 9, a click selects
    // 9.
    m_trayId = item.get_object_id().m_id;
}

int WZNotifyListQt::set_selected(const WZIdList& selected)
{
    m_selected = selected;
    WZ_RETURN_ON_WARN(update_tree());
    return WZErrC_ok;
}

void WZNotifyListQt::list_selection_changed()
{
    if (m_tree == nullptr)
        return;
    // Copied before the checks below, so m_selected follows the tree even when no row is selected
    // and no box opens.
    m_selected = m_tree->m_selected;
    const QList<QTreeWidgetItem*> rows = m_tree->selectedItems();
    if (rows.isEmpty())
        return;
    // With several rows selected the box is about the first one, while Go sends the whole of
    // m_selected. A row with an empty message has no key and opens no box.
    const std::string key = rows.first()->data(0, C_NotifyMessageRole).toByteArray().toStdString();
    if (key.empty())
        return;
    // The notification's own message is the box key, so the answer names
    // the notification to snooze even if the rows have been refilled
    // meanwhile; the box shows the row's text.
    QWidget* parent = m_tree->parentWidget();
    const QStyle* style = parent != nullptr ? parent->style() : QApplication::style();
    const QPointer<WZNotifyListQt> self(this);
    WZMessageBoxQt::start(key, this, &WZNotifyListQt::list_action_selected, "Notification",
                          rows.first()->text(0).toStdString(), "", C_Go, C_Dismiss, C_Snooze, WZMessageBox::C_Cancel,
                          style->standardIcon(QStyle::SP_MessageBoxQuestion), parent);
    // The desktop's box has been run and has closed (its window may have
    // gone meanwhile, and this list with it); a touch build's lies over the
    // window until it answers.
    if (self && !WZWindow::is_mobile())
        emit box_closed();
}

void WZNotifyListQt::list_action_selected(std::string option, std::string message)
{
    if (option == C_Go) {
        emit select_list(m_selected);
        return;
    }
    // At 14:30 Snooze lasts until 15:30 and Dismiss until the day ends; at 23:30 Snooze reaches
    // 00:30 of the next day and outlasts Dismiss. Cancel, like any other key, returns with nothing
    // changed.
    WZDate until;
    const WZDate now = WZDateUtils::now();
    if (option == C_Snooze)
        until = now + WZDuration(WZDate::C_HourSecs);
    else if (option == C_Dismiss)
        until = WZDateUtils::end_day(now);
    else
        return;
    // The snooze is recorded before anything can fail; a failure of the
    // display update it runs has been reported by the update itself.
    (void)WZ_CATCH_VALUE(snooze(message, m_selected.first(), until));
    emit updated();
}

void WZNotifyListQt::list_activated(QTreeWidgetItem* item, int)
{
    if (m_tree == nullptr || item == nullptr)
        return;
    // Passes on only the row's m_id, with -1 in the other two parts, the same form message_clicked
    // builds.
    emit activate_item(WZId(m_tree->get_item_id(item).m_id, -1, -1));
}

void WZNotifyListQt::list_context(QPoint point)
{
    emit context_required(point, m_selected.first());
}

// A choice in the alert window acts like Go: this id replaces the selection and no box opens.
void WZNotifyListQt::item_selected(WZId id)
{
    m_selected.clear();
    m_selected.add(id);
    emit select_list(m_selected);
}

// The point comes in screen coordinates and is converted to those of the tree's window. Without a
// tree the selection still changes, but no signal goes out.
void WZNotifyListQt::item_context(WZId id, QPoint point)
{
    m_selected.clear();
    m_selected.add(id);
    if (m_tree != nullptr)
        emit context_required(m_tree->window()->mapFromGlobal(point), id);
}

void WZNotifyListQt::message_clicked()
{
    // Restoring the window does not depend on m_trayId; the selection does, as the id is -1 until
    // a balloon has been shown.
    WZNotifyDialogQt::restore_window(m_mainwindow);
    if (m_trayId < 0)
        return;
    m_selected.clear();
    m_selected.add(WZId(m_trayId, -1, -1));
    emit select_list(m_selected);
}

void WZNotifyListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyListQt", os, indent);
    WZNotifyList::dump(d.write_heading("Base Class"), indent + 1);
    m_selected.dump(d.write_heading("m_selected"), indent + 1);
    m_dialog.dump(d.write_heading("m_dialog"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZNotifyListQt& list)
{
    list.dump(os, 0);
    return os;
}
