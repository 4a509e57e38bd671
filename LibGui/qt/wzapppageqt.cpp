/*
 * Turns one list of entries into a modal page of buttons and carries out what they ask. The
 * constructor lays out the empty form, add_entries composes the list from the open windows, the
 * caller's slot and menu, the built-in entries and the caller's own, and update_display makes
 * widgets from it. The widgets can be thrown away and made again, while the list stays as
 * composed. The window and menu slots find what was pressed through sender() and the button's
 * text, so the text shown must be the text compared later.
 */
#include "LibGui/qt/wzapppageqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzmenulistqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Each timer made by close_and_fire carries this one name, so a search by name among the main
// window's children finds the shots still waiting.
const char* const WZAppPageQt::C_DelayTimer = "WZAppPageQtDelay";

namespace {

// The caller's own file name for a document window ("" with no document).
std::string window_file(const WZMainWindowQt& window)
{
    // Serves add_entries, as the button's text, and switch_window, which compares it with the
    // pressed button's text. Both must derive the name the same way, or no window is found.
    return wz_filename(window.get_document_path());
}

WZAppPageQt::Button_T entry(const std::string& text, const std::string& icon, QObject* receiver,
                            const std::string& slot)
{
    // Fields not set below keep their defaults, so the entry has no action or menu, closes the
    // page (m_close is true) and has the id -1.
    WZAppPageQt::Button_T button;
    button.m_text = text;
    button.m_icon = icon;
    button.m_receiver = receiver;
    button.m_slot = slot;
    return button;
}

// An entry with nothing to show: a separator line, or a column break.
WZAppPageQt::Button_T divider(bool newColumn)
{
    // Text, icon, action and menu all stay empty, which is how update_display tells a divider from
    // a button; m_newColumn then picks between break and line.
    WZAppPageQt::Button_T button;
    button.m_newColumn = newColumn;
    return button;
}

// Empties a column, making its layout on first use.
QVBoxLayout* column_layout(QFrame* column)
{
    auto* layout = qobject_cast<QVBoxLayout*>(column->layout());
    if (layout == nullptr)
        return WZDialogQt::tight_column(column, "");
    // Taking index 0 until takeAt gives null empties the layout whatever its length. Buttons and
    // lines are widgets and go with their items; the closing stretch has no widget, and deleting
    // null does nothing. The layout itself stays on the column for the next build.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    return layout;
}

// Returns the scroll area and hands its content widget back through `widget`, so that the caller
// can put a layout in it. The content is made without a parent because setWidget gives it to the
// scroll area. As the area is resizable, the geometry set here is only a starting size.
QScrollArea* scroll_column(QWidget* parent, const char* name, const char* widgetName, int width, QWidget*& widget)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    // Only a frame round the entries: a Tab stop here framed nothing (the
    // entries inside are the stops).
    scroll->setFocusPolicy(Qt::NoFocus);
    widget = new QWidget();
    widget->setObjectName(widgetName);
    widget->setGeometry(0, 0, width, 332);
    scroll->setWidget(widget);
    return scroll;
}

QFrame* list_frame(QWidget* parent, const char* name)
{
    QFrame* frame = WZDialogQt::raised_panel(new QFrame(parent), name);
    frame->setMinimumSize(10, 0);
    return frame;
}

} // namespace

// setup_form comes first because everything after it uses the widgets it makes. add_entries reads
// m_mainWindow and m_menu, and the list has to be complete before update_display draws from it.
WZAppPageQt::WZAppPageQt(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QMenu* menu,
                         WZMainWindowQt* mainWindow, const std::string& text, QWidget* parent)
    : WZDialogQt(parent)
    , m_mainWindow(mainWindow)
    , m_extraText(text)
    , m_menu(menu)
{
    setup_form();
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZAppPageQt::close_pressed, "Close the dialog.", /*spacer=*/true);
    buttonBox->add_button(":/LibGui/images/32/Refresh.png", "Refresh the application state.", /*atStart=*/true,
                          /*spacer=*/false, this, &WZAppPageQt::refresh_pressed, "F5");
    add_entries(settingsSlot, buttons, parent);
    // Built once here; a failure to wire an entry shows again, and is
    // returned, when the page opens.
    (void)WZ_CATCH_VALUE(update_display());
}

WZAppPageQt::~WZAppPageQt() = default;

// Widgets stack in the order they are added: upper button box, white main frame, lower button box.
// Only the main frame has a stretch factor, so spare height goes to it. leftList and rightList get
// no layout here; column_layout makes it when update_display first runs.
void WZAppPageQt::setup_form()
{
    start_form("WZAppPageQt", 497, 419, "Application Menu");
    verticalLayout_2 = tight_column(this, "verticalLayout_2");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout_2->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    mainFrame->setStyleSheet("background:white");
    verticalLayout = tight_column(mainFrame, "verticalLayout");
    nameLayout = new QHBoxLayout();
    nameLayout->setObjectName("nameLayout");
    nameLayout->setSpacing(20);
    nameLayout->setContentsMargins(10, 10, 10, 10);
    appIcon = new QLabel(mainFrame);
    appIcon->setObjectName("appIcon");
    appIcon->setFixedSize(30, 30);
    nameLayout->addWidget(appIcon);
    appLabel = new QLabel("App Name", mainFrame);
    appLabel->setObjectName("appLabel");
    QFont font;
    font.setPointSize(20);
    appLabel->setFont(font);
    appLabel->setStyleSheet("color:magenta");
    appLabel->setAlignment(Qt::AlignCenter);
    nameLayout->addWidget(appLabel);
    verticalLayout->addLayout(nameLayout);
    extraButtons = raised_panel(new WZButtonBoxQt(mainFrame), "extraButtons");
    verticalLayout->addWidget(extraButtons);
    listLayout = new QHBoxLayout();
    listLayout->setObjectName("listLayout");
    listLayout->setSpacing(0);
    leftScroll = scroll_column(mainFrame, "leftScroll", "leftScrollWidget", 244, leftScrollWidget);
    verticalLayout_3 = tight_column(leftScrollWidget, "verticalLayout_3");
    leftList = list_frame(leftScrollWidget, "leftList");
    verticalLayout_3->addWidget(leftList);
    listLayout->addWidget(leftScroll);
    rightScroll = scroll_column(mainFrame, "rightScroll", "rightScrollWidget", 243, rightScrollWidget);
    verticalLayout_4 = tight_column(rightScrollWidget, "verticalLayout_4");
    rightList = list_frame(rightScrollWidget, "rightList");
    verticalLayout_4->addWidget(rightList);
    listLayout->addWidget(rightScroll);
    verticalLayout->addLayout(listLayout);
    verticalLayout_2->addWidget(mainFrame, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout_2->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
}

// Each optional group brings its own separator, so a group left out leaves no stray line. With
// three windows open the two others are listed and a line follows; with one window both the
// entries and the line are absent.
void WZAppPageQt::add_entries(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QWidget* parent)
{
    const std::string& logo = wzapplication()->get_logo();
    if (has_wzapplicationqt() && wzapplicationqt()->get_nwindows() > 1) {
        const WZApplicationQt* app = wzapplicationqt();
        for (int i = 0; i < app->get_nwindows(); ++i) {
            const WZMainWindowQt* window = app->get_window_no(i);
            if (window != m_mainWindow)
                m_buttons.push_back(entry(window_file(*window), logo, this, "1switch_window()"));
        }
        m_buttons.push_back(divider(false));
    }
    if (!settingsSlot.empty()) {
        // The receiver is the parent given to the constructor. Through start() that is the
        // caller's top-level window, so the Settings slot has to exist there, not on the widget
        // passed to start().
        m_buttons.push_back(entry("Settings", ":/LibGui/images/32/Settings.png", parent, settingsSlot));
        m_buttons.push_back(divider(false));
    }
    if (WZWindow::is_mobile() && m_menu != nullptr) {
        Button_T menuEntry;
        menuEntry.m_menu = m_menu;
        m_buttons.push_back(menuEntry);
        m_buttons.push_back(divider(false));
    }
    // The leading 1 is the mark Qt's SLOT macro puts before a signature, as the 2 in
    // update_display marks a signal. With this page as receiver, the slot has to close the page
    // itself.
    m_buttons.push_back(entry("About", "", this, "1about_pressed()"));
    m_buttons.push_back(entry("New Features", "", this, "1new_features_pressed()"));
    m_buttons.push_back(entry("Feedback", "", this, "1feedback_pressed()"));
    m_buttons.push_back(entry("User Manual", "", this, "1manual_pressed()"));
    // What follows goes to the second column. If the caller gives no entries, that column gets no
    // buttons and update_display hides it.
    m_buttons.push_back(divider(true));
    m_buttons.insert(m_buttons.end(), buttons.begin(), buttons.end());
}

void WZAppPageQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAppPageQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZAppPageQt& page)
{
    page.dump(os, 0);
    return os;
}

int WZAppPageQt::start(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QMenu* menu,
                       WZMainWindowQt* mainWindow, const std::string& text, QWidget* parent)
{
    auto* page = new WZAppPageQt(settingsSlot, buttons, menu, mainWindow, text,
                                 parent != nullptr ? parent->window() : nullptr);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*page));
    // Only a warning or worse is reported; a milder value from exec_dialog counts as success and
    // becomes WZErrC_ok.
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

// Empties the strip and both columns before adding anything, so a further call replaces the
// buttons instead of doubling them. m_buttons is only read, and a wiring failure is held in
// `failed` until the whole page is made.
int WZAppPageQt::update_display()
{
    const WZApplication* app = wzapplication();
    // The label is fixed at 30 by 30, so the logo is forced to that size; one that is not square
    // is distorted to fit.
    appIcon->setPixmap(QPixmap(QString::fromStdString(app->get_logo()))
                           .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    appLabel->setText(QString::fromStdString(app->get_application()));

    extraButtons->clear();
    QVBoxLayout* columns[] = {column_layout(leftList), column_layout(rightList)};
    QFrame* frames[] = {leftList, rightList};
    int counts[] = {0, 0};
    int failed = WZErrC_ok;
    // Index into the three arrays above, 0 for left and 1 for right. A column break sets it to 1
    // and does not add one, so a further break among the caller's entries stays inside the arrays.
    int column = 0;
    for (const Button_T& b : m_buttons) {
        const bool shown = !b.m_text.empty() || !b.m_icon.empty() || b.m_action != nullptr || b.m_menu != nullptr;
        if (!shown) {
            if (b.m_newColumn) {
                column = 1;
                continue;
            }
            auto* line = new QFrame(frames[column]);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            columns[column]->addWidget(line);
            continue;
        }
        // Tested before action and menu, so an entry with an icon and no text lands here whatever
        // else it holds. A window without a document is such a case: its file name is empty, and
        // the logo, if there is one, puts its button in the strip.
        if (b.m_text.empty() && !b.m_icon.empty()) {
            // An icon alone goes into the strip above the columns only.
            WZButtonQt* button = extraButtons->add_button("", b.m_icon, "", /*atStart=*/true, /*spacer=*/false,
                                                          b.m_slot, "", b.m_receiver);
            if (b.m_close)
                connect(button, &QPushButton::clicked, this, &WZAppPageQt::close_pressed);
            button->setProperty(WZButtonQt::C_IdProp, b.m_id);
            continue;
        }
        auto* button = new WZButtonQt(frames[column]);
        button->setFlat(true);
        button->setMinimumHeight(40);
        QFont font = button->font();
        font.setPointSize(14);
        button->setFont(font);
        columns[column]->addWidget(button);
        // Made again while the page shows (each refresh): shown at once, so
        // that the keys can start on it and Tab reaches it.
        button->show();
        // Lines and icon-only entries have already gone on to the next entry, so a second column
        // holding nothing but lines counts 0 and stays hidden.
        ++counts[column];
        if (b.m_action != nullptr) {
            button->setText(b.m_action->text());
            // Qt runs the slots of one signal in the order they were connected, so the page closes
            // before the action is triggered.
            if (b.m_close)
                connect(button, &QPushButton::clicked, this, &WZAppPageQt::close_pressed);
            // The pointer is copied because the lambda runs long after this loop. The action is
            // also the connection's context object, so the connection ends if the action is
            // deleted first.
            QAction* action = b.m_action;
            connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
        } else if (b.m_menu != nullptr) {
            // menu_pressed closes the page itself, after taking the parent.
            button->setText(b.m_menu->menuAction()->text());
            connect(button, &QPushButton::clicked, this, &WZAppPageQt::menu_pressed);
        } else {
            button->setText(QString::fromStdString(b.m_text));
            if (!b.m_icon.empty())
                button->setIcon(QIcon(QString::fromStdString(b.m_icon)));
            // Entries received by this page, such as About, close it in their own slot, and
            // connecting close_pressed too would close it twice. For other receivers this
            // connection is made first and so runs before the slot.
            if (b.m_close && b.m_receiver != this)
                connect(button, &QPushButton::clicked, this, &WZAppPageQt::close_pressed);
            // An entry that cannot be wired does not keep the others away.
            const int connected = WZ_PASS_ON(WZSlotQt(b.m_receiver, b.m_slot).connect(button, "2clicked()"));
            if (iswzwarn(connected) && !iswzwarn(failed))
                failed = connected;
        }
    }
    // The stretch takes the height left over and holds the entries at the top.
    for (QVBoxLayout* layout : columns)
        layout->addStretch(1);
    extraButtons->setVisible(!extraButtons->is_empty());
    rightScroll->setVisible(counts[1] > 0);
    return failed;
}

// Lines and the closing stretch give null in the cast and are passed over. isHidden() asks about
// the button's own state, not whether the page is on screen, so this works before the page
// appears. It relies on update_display having called show() on each button. If neither column has
// a button, the base class decides.
void WZAppPageQt::take_focus()
{
    // The keys start on the first entry, framed as after a Tab: a page
    // opened from the keyboard shows at once what Return presses.
    for (QFrame* list : {leftList, rightList})
        for (int i = 0; list->layout() != nullptr && i < list->layout()->count(); ++i)
            if (auto* entry = qobject_cast<QPushButton*>(list->layout()->itemAt(i)->widget());
                entry != nullptr && !entry->isHidden()) {
                entry->setFocus(Qt::TabFocusReason);
                // Marked as worked by the keyboard: the style draws the
                // frame before the page is in front, not only after a Tab.
                setAttribute(Qt::WA_KeyboardFocusChange);
                return;
            }
    WZDialogQt::take_focus();
}

void WZAppPageQt::close_pressed()
{
    dialog_done(0, false);
}

void WZAppPageQt::close_and_fire(const char* slot)
{
    close_pressed();
    // Without a main window there is nothing to fire at, so the press only closes the page.
    if (m_mainWindow == nullptr)
        return;
    // The timer belongs to the main window: it fires after this page has
    // been deleted, and goes with the window if that closes first.
    auto* timer = new QTimer(m_mainWindow);
    timer->setObjectName(C_DelayTimer);
    // Should the slot run an event loop of its own, a repeating timer would fire into it again.
    // deleteLater is connected after the slot and so runs once the slot has returned.
    timer->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, here 25 of the 500 ms.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(C_DelayMs);
    connect(timer, SIGNAL(timeout()), m_mainWindow, slot);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

void WZAppPageQt::manual_pressed()
{
    close_and_fire(SLOT(manual_selected()));
}

void WZAppPageQt::about_pressed()
{
    close_and_fire(SLOT(about_selected()));
}

void WZAppPageQt::new_features_pressed()
{
    close_and_fire(SLOT(features_selected()));
}

void WZAppPageQt::feedback_pressed()
{
    close_and_fire(SLOT(feedback_selected()));
}

void WZAppPageQt::menu_pressed()
{
    // Taken first: closing the page may take its parent link with it.
    QWidget* parent = parentWidget();
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button == nullptr)
        return;
    // The entry is found by the text that update_display copied from the menu's action. Of two
    // menus with the same title the first is opened, and a menu retitled since then no longer
    // matches.
    for (const Button_T& b : m_buttons) {
        if (b.m_menu == nullptr || b.m_menu->menuAction()->text() != button->text())
            continue;
        if (b.m_close)
            close_pressed();
        // A slot has no caller to return a failure to, so it ends at the error handler.
        wzhandle_error(WZ_CATCH_VALUE(WZMenuListQt::start(*b.m_menu, parent)), 2);
        return;
    }
}

void WZAppPageQt::switch_window()
{
    auto* button = qobject_cast<WZButtonQt*>(sender());
    if (button == nullptr || !has_wzapplicationqt())
        return;
    // The text was set through fromStdString, which reads UTF-8, so toUtf8 gives back the same
    // bytes to compare with window_file.
    const std::string text = button->text().toUtf8().toStdString();
    const WZApplicationQt* app = wzapplicationqt();
    // Every window is compared: two documents of the same file name are
    // both brought forward.
    for (int i = 0; i < app->get_nwindows(); ++i) {
        WZMainWindowQt* window = app->get_window_no(i);
        if (window_file(*window) != text)
            continue;
        dialog_done(0, false);
        // Clears the minimised bit alone, so a window that was also maximised comes back
        // maximised. raise() by itself would not restore a minimised window. When several windows
        // match, the last is activated last.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    }
}

void WZAppPageQt::refresh_pressed()
{
    if (!has_wzapplicationqt())
        return;
    const WZApplicationQt* app = wzapplicationqt();
    // The count is read each time: a refresh may close a window.
    for (int i = 0; i < app->get_nwindows(); ++i) {
        WZMainWindowQt* window = app->get_window_no(i);
        // A result of 1 or less lets the round go on to the next window.
        if (wzhandle_error(WZ_CATCH_VALUE(window->update_all_display()), 2) > 1)
            break;
    }
}
