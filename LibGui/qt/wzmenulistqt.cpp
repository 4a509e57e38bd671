/*
 * Turns a QMenu into a modal list with one large button for each usable action, and carries out an
 * action when its button is clicked. start creates the list and runs it, and update_display builds
 * the rows from the menu. Every button carries its action's index in the menu's full action list,
 * by which list_selected finds the action again. An action with a submenu leads back to start, so
 * lists can nest as deep as the menus do. The refresh timer rebuilds the rows once and must not
 * fire while a nested list is running.
 */
#include "LibGui/qt/wzmenulistqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Takes a copy because QString::remove edits in place: "&File" becomes "File", and the menu's own
// text stays as it was.
QString without_ampersands(QString text)
{
    return text.remove('&');
}

// Used for both the count and the rows in update_display, so the row height matches the number of
// buttons actually made.
bool usable(const QAction* action)
{
    return !action->isSeparator() && action->isVisible() && action->isEnabled();
}

} // namespace

WZMenuListQt::WZMenuListQt(QMenu& menu, QWidget* parent)
    : WZDialogQt(parent)
    , m_menu(&menu)
{
    start_form("WZMenuListQt", 238, 375, "Dialog");
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    mainFrame->setStyleSheet("QFrame\n{\nbackground: white;\n}");
    horizontalLayout = new QHBoxLayout(mainFrame);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 10, 0, 10);
    menuList = new WZTreeWidgetQt(mainFrame);
    menuList->setObjectName("menuList");
    menuList->setFrameShape(QFrame::NoFrame);
    menuList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    menuList->setTextElideMode(Qt::ElideLeft);
    menuList->setIndentation(0);
    menuList->setRootIsDecorated(false);
    menuList->setAllColumnsShowFocus(true);
    menuList->setWordWrap(true);
    menuList->setHeaderLabels({"1", "--"});
    menuList->header()->setVisible(false);
    horizontalLayout->addWidget(menuList);
    verticalLayout->addWidget(mainFrame, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    // Needs the button boxes and menuList, so it runs after the whole form is built.
    set_defaults(false);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(C_RefreshMs);
    // The slots are connected by member pointer because the class declares no Q_OBJECT; a lookup
    // by name would not find them. do_update is used since a timer has nobody to return an error
    // to.
    connect(&m_refreshTimer, &QTimer::timeout, this, &WZMenuListQt::do_update);
    m_refreshTimer.start();
}

WZMenuListQt::~WZMenuListQt() = default;

void WZMenuListQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZMenuListQt::close_pressed, "Close this menu.", /*spacer=*/true);
    WZColumnSpec& spec = menuList->m_colSpec;
    // Cleared first, so a repeated call does not pile up columns.
    spec.clear();
    spec.set_fill_mode(WZColumnSpec::C_SizeContents);
    spec.add(/*resize=*/true, /*fill=*/false, 0, 10000);
    spec.add(/*resize=*/true, /*fill=*/true, 0, 10000);
}

void WZMenuListQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMenuListQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZMenuListQt& list)
{
    list.dump(os, 0);
    return os;
}

int WZMenuListQt::start(QMenu& menu, QWidget* parent)
{
    auto* list = new WZMenuListQt(menu, parent);
    // The submenu case in list_selected calls this again from inside a running list, so several of
    // these calls can be active at once.
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*list));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

int WZMenuListQt::update_display()
{
    setWindowTitle(without_ampersands(m_menu->menuAction()->text()));
    const QList<QAction*> actions = m_menu->actions();
    // The list's height is shared by whole-number division: 300 pixels give 5 entries 60 each,
    // while 20 entries would get 15 and are raised to 30. A count of 0 must not reach the
    // division.
    const int count = static_cast<int>(std::count_if(actions.begin(), actions.end(), usable));
    // A menu with no usable entry shows an empty list.
    const int rowHeight = count > 0 ? std::max(menuList->height() / count, C_MinRowHeight) : C_MinRowHeight;
    menuList->setColumnCount(1);
    menuList->start_refill();
    // The number also counts skipped entries. For Open, a separator and Save the buttons carry 0
    // and 2, which are the positions list_selected looks up.
    for (int number = 0; number < actions.size(); ++number) {
        QAction* action = actions[number];
        if (!usable(action))
            continue;
        QTreeWidgetItem* row = menuList->add(WZId(number, -1, -1), " ");
        auto* button = new WZButtonQt(without_ampersands(action->text()).toStdString(), nullptr);
        button->setFixedHeight(rowHeight);
        button->setProperty(WZButtonQt::C_IdProp, number);
        if (!action->icon().isNull())
            button->setIcon(action->icon());
        // The tree takes ownership of the button, which was created without a parent, and deletes
        // it along with its row.
        menuList->setItemWidget(row, 0, button);
        connect(button, &QPushButton::clicked, this, &WZMenuListQt::list_selected);
    }
    menuList->complete_refill();
    return WZErrC_ok;
}

void WZMenuListQt::do_update()
{
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void WZMenuListQt::close_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}

void WZMenuListQt::list_selected()
{
    // sender() is null when this is called directly and not through a signal; nothing happens
    // then.
    auto* button = qobject_cast<WZButtonQt*>(sender());
    if (button == nullptr)
        return;
    const int number = button->property(WZButtonQt::C_IdProp).toInt();
    const QList<QAction*> actions = m_menu->actions();
    // The actions are fetched afresh, so the index is checked in case the menu has become shorter
    // since the rows were built.
    if (number < 0 || number >= actions.size())
        return;
    QAction* action = actions[number];
    if (QMenu* submenu = action->menu()) {
        // The submenu's list runs modally inside this button's click: the
        // refresh must not rebuild the rows (deleting this button) meanwhile.
        // This list closes after that one, however that one ended, unless
        // showing it failed past a warning.
        m_refreshTimer.stop();
        // The nested list gets this list's parent, not this list, so it does not depend on this
        // one's lifetime.
        if (wzhandle_error(WZ_CATCH_VALUE(start(*submenu, parentWidget())), 2) >= 2)
            return;
    } else {
        // Triggers the action while this list is still open; directly connected slots have run
        // before the list closes.
        action->activate(QAction::Trigger);
    }
    dialog_done(WZErrC_ok, false);
}
