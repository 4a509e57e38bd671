#include "app/qt/mathsmainqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/help/wzhelp.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/qt/wzcloudbuttonqt.h"
#include "LibDatabase/qt/wzdbsettingsformqt.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/base/wznotifyscheme.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzaboutboxqt.h"
#include "LibGui/qt/wzapppageqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzfeedbackqt.h"
#include "LibGui/qt/wzguideformqt.h"
#include "LibGui/qt/wzlocaleqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wznotifybarqt.h"
#include "LibGui/qt/wznotifylistqt.h"
#include "LibGui/qt/wzsettingsqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzquitshortcutqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageviewerqt.h"
#include "app/maths/mathsdb.h"
#include "app/qt/exerciseeditqt.h"
#include "app/qt/exerciselistqt.h"
#include "app/qt/goexerciseqt.h"
#include "app/qt/mathspreferencesqt.h"
#include "app/qt/sessionlistqt.h"
#include "app/qt/sessionviewqt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScreen>
#include <QScrollArea>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTimer>
#include <QTransform>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <cstdio>
#include <ostream>

const char* const MathsMainQt::C_PasteBuffer = "WazeloMathsBuffer";
const int MathsMainQt::C_ListPointSize = 12;
const int MathsMainQt::C_StatusPointSize = 16;

namespace {

const char* const C_TransparentWhite = "background-color: rgba(255, 255, 255, 150);";
// The height of the session list's rows, in pixels: the least it takes and
// the most it shows before its rows scroll.
const int C_MinListHeight = 50;
const int C_MaxListHeight = 500;
const char* const C_MenuIcon = ":/LibGui/images/32/Menu.png";

std::string seconds_text(const WZDuration& length)
{
    if (!(length > WZDuration(0)))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", length.get_as_dseconds());
    return text;
}

// "\n    Finished", "\n    1 Exercise to go" or "\n    %d Exercises to go".
std::string status_text(int remaining)
{
    if (remaining <= 0)
        return "\n    Finished";
    if (remaining == 1)
        return "\n    1 Exercise to go";
    char text[64];
    std::snprintf(text, sizeof text, "\n    %d Exercises to go", remaining);
    return text;
}

// Shows the text in the status, sized to it.
void show_status(QTextBrowser& shown, const QString& text)
{
    if (text != shown.toPlainText())
        shown.setPlainText(text);
    const QFontMetrics metrics(shown.document()->defaultFont());
    const QSize size = metrics.size(Qt::TextSingleLine, shown.toPlainText());
    shown.setMinimumSize(size.width() + 50, size.height() + 50);
    shown.setMaximumSize(size.width() + 50, size.height() + 50);
}

// The run the keys go home to: the first still to do, else the first run;
// -1 with no rows. Told by the runs as shown, not by the buttons' labels.
int home_run(const SessionListQt& list)
{
    const std::vector<SessionListQt::Row>& rows = list.rows();
    const auto todo = std::find_if(rows.begin(), rows.end(),
                                   [](const SessionListQt::Row& row) { return !row.complete; });
    if (todo != rows.end())
        return todo->goId;
    return rows.empty() ? -1 : rows.front().goId;
}

// Keeps the keys of a window where they belong while it is in front, for
// what the window's structure cannot give by itself (its tool buttons take
// no keys from a click; a click on a list's row frames the row's button):
// - The control that holds them can go away in many ways: deleted (a row
//   rebuilt or removed), hidden or disabled (a panel closing, a strip
//   changing), or any of these while another window was in front (a dialog
//   open over it, the update cycle running meanwhile). Each time, `home`
//   chooses where they go; a place Qt itself chose then (the next control
//   in the Tab chain, or any control at all when the window came to the
//   front again) counts as gone too. A control given the keys on purpose
//   (by Tab, or by the program) keeps them.
// - A click anywhere in the window leaves them only on a control `holds`
//   accepts: one reached by Tab earlier gives them back home.
// - Without a window manager nothing brings a window back to the front once
//   a dialog opened over it closes.
class FocusKeeper : public QObject
{
public:
    FocusKeeper(QWidget& window, std::function<bool(const QWidget&)> holds, std::function<void()> home)
        : QObject(&window)
        , m_window(window)
        , m_holds(std::move(holds))
        , m_home(std::move(home))
    {
        connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::changed);
        // Presses reach the window's controls, not the window.
        qApp->installEventFilter(this);
    }
    ~FocusKeeper() override { qApp->removeEventFilter(this); }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Back in front: Qt gives the keys to the control that had them,
        // or, when that one has gone, to the first control it finds.
        if (watched == &m_window && event->type() == QEvent::WindowActivate)
            queue_check();
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const auto* pressed = qobject_cast<const QWidget*>(watched);
            if (pressed != nullptr && pressed->window() == &m_window) {
                m_clicked = true;
                queue_check();
            }
        }
        return false;
    }

private:
    // A control of this window that can hold the keys. One that takes no
    // focus of its own got it from its parts (the picture's view from its
    // scene) and shows nothing.
    bool usable(const QWidget* widget) const
    {
        return widget != nullptr && widget != &m_window && widget->window() == &m_window && widget->isVisible()
               && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
    }

    void changed(QWidget* old, QWidget* now)
    {
        if (now == nullptr)
            front_after_close(old);
        if (now != nullptr && now->window() == &m_window) {
            // The control that had the keys has gone, and Qt moved them.
            const bool gone = m_holding && m_held != now && (m_held.isNull() || !usable(m_held));
            m_moved = gone ? now : nullptr;
            m_held = now;
            m_holding = true;
        } else if (now == nullptr && QApplication::activeWindow() == &m_window) {
            // The control with the keys was deleted while the window was in
            // front: nothing holds them, and the next control given them is
            // given them on purpose.
            m_held = nullptr;
            m_holding = false;
            m_moved = nullptr;
        }
        queue_check();
    }

    // A dialog opened over this window (or over a dialog of it) closed with
    // the keys, and no window is in front: without a window manager nothing
    // else brings the one it was opened from back, whose keys then went
    // nowhere. A window left for another program stays where it is.
    void front_after_close(const QWidget* old)
    {
        // The window that goes: the one the keys were in or, when they were
        // not in one yet (it closed as it came to the front), the one in
        // front. Still shown while it goes: looked at once it went.
        const QWidget* front = QApplication::activeWindow();
        const QWidget* closing = old != nullptr && old->window() != &m_window ? old->window() : front;
        if (closing == nullptr || closing == &m_window || (front != nullptr && front != closing))
            return;
        // One walk up the windows it was opened over: the first still shown
        // (or this one) takes the keys back, when this window is their top.
        QWidget* opener = nullptr;
        const QWidget* top = nullptr;
        for (QWidget* w = closing->parentWidget() != nullptr ? closing->parentWidget()->window() : nullptr;
             w != nullptr; w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr) {
            if (opener == nullptr && (w == &m_window || w->isVisible()))
                opener = w;
            top = w;
        }
        if (opener == nullptr || top != &m_window)
            return;
        QMetaObject::invokeMethod(
            this,
            [closed = QPointer<const QWidget>(closing), opener = QPointer<QWidget>(opener)] {
                const QWidget* now = QApplication::activeWindow();
                if ((closed.isNull() || !closed->isVisible()) && !opener.isNull() && opener->isVisible()
                    && !(opener->windowState() & Qt::WindowMinimized)
                    && (now == nullptr || !now->isVisible() || now == closed))
                    opener->activateWindow();
            },
            Qt::QueuedConnection);
    }

    // After the change that moved the keys has run its course: a rebuild
    // gives the keys to its new control itself.
    void queue_check()
    {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            this, [this] { check(); }, Qt::QueuedConnection);
    }

    void check()
    {
        m_queued = false;
        const bool clicked = m_clicked;
        m_clicked = false;
        if (!m_window.isActiveWindow())
            return;
        const QWidget* focus = QApplication::focusWidget();
        // A window of its own in front (a pop-up) keeps the keys.
        if (focus != nullptr && focus != &m_window && focus->window() != &m_window)
            return;
        if (usable(focus) && focus != m_moved && (!clicked || m_holds(*focus)))
            return;
        m_moved = nullptr;
        m_home();
    }

    QWidget& m_window;
    std::function<bool(const QWidget&)> m_holds;
    std::function<void()> m_home;
    QPointer<QWidget> m_held;  // the window's control that had the keys last
    bool m_holding = false;    // m_held was set: null now means deleted
    QPointer<QWidget> m_moved; // where Qt moved the keys when m_held went
    bool m_queued = false;
    bool m_clicked = false; // a press in the window since the last check
};

// Calls its function after each event that can change the size of a widget
// it watches.
class SizeWatch : public QObject
{
public:
    SizeWatch(QObject* parent, std::function<void()> changed)
        : QObject(parent)
        , m_changed(std::move(changed))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::LayoutRequest:
            m_changed();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

struct MathsMainQt::Impl
{
    explicit Impl(MathsDB& db)
        : m_db(db)
        , m_imageCache(WZImageQt::e_Pixmap)
    {
    }
    MathsDB& m_db;
    WZImageCacheQt m_imageCache;
    WZImageViewerQt m_imageViewer;
    QGraphicsView* m_imageView = nullptr;
    WZButtonQt* m_finishedButton = nullptr;
    int m_listHeight = 0;
    bool m_fitPending = false;        // a fit of the picture is queued
    QObject* m_listWatch = nullptr;   // sees the events that change the list's size
    QObject* m_focusKeeper = nullptr; // moves the keys home when their control goes
    bool m_sizePending = false;       // a sizing of the session list is queued
    // Pictures already reported as unreadable: the window asks for the
    // current picture at every refresh, and one notice is enough.
    std::set<std::string> m_unreadable;
    // The session list's rows, shown by m_sessionView.
    SessionListQt* m_list = nullptr;
    bool m_framePending = false; // a scroll to the framed row is queued
    bool m_userScroll = false;   // the user moves a scroll bar of the list
    // A refresh came while a panel covered the list: it is made again as it
    // shows.
    bool m_listStale = false;
};

void MathsMainQt::load_fonts()
{
    // A font is loaded when it is first measured; the first one also sets
    // up the process's font configuration, the largest part.
    QFont listFont = QApplication::font("QTreeView");
    listFont.setPointSize(C_ListPointSize);
    QFont statusFont = QApplication::font("QTextBrowser");
    statusFont.setPointSize(C_StatusPointSize);
    // A text measured in a font the first time also sets up that font's
    // shaping; the sample holds the window's letters and digits.
    const QString sample = QStringLiteral("Go Again Exercise Time Best 0123456789. to go Finished");
    for (const QFont& font : {QApplication::font(), listFont, statusFont})
        (void)QFontMetrics(font).size(Qt::TextSingleLine, sample);
}

void MathsMainQt::load_widgets()
{
    // Never shown: each kind's first widget in the process runs its code
    // for the first time and sets up what every later one shares (the
    // style's polish, the style sheet machinery, the text document and
    // header views), the larger part of building the window.
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    auto* tree = new SessionViewQt(&parent);
    tree->setModel(new SessionListQt(tree));
    tree->setStyleSheet(C_TransparentWhite);
    layout->addWidget(tree);
    auto* text = new QTextBrowser(&parent);
    text->setStyleSheet(C_TransparentWhite);
    text->setPlainText(QString::fromStdString(status_text(1)));
    layout->addWidget(text);
    layout->addWidget(new QPushButton("Go", &parent));
    auto* frame = new QFrame(&parent);
    frame->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(frame);
    layout->addWidget(new QScrollArea(&parent));
    layout->addWidget(new QGraphicsView(&parent));
    auto* bar = new QMenuBar(&parent);
    bar->addMenu("&File")->addAction("&New");
    layout->addWidget(bar);
    // Under a parent's style sheet, as in the notification bar, with an
    // icon button as in the tool strips.
    auto* styled = new QWidget(&parent);
    styled->setStyleSheet(C_TransparentWhite);
    auto* styledLayout = new QHBoxLayout(styled);
    styledLayout->addWidget(new QTreeWidget(styled));
    auto* icon = new QPushButton(styled);
    icon->setIcon(QIcon(C_MenuIcon));
    icon->setFlat(true);
    styledLayout->addWidget(icon);
    layout->addWidget(styled);
    for (QWidget* widget : parent.findChildren<QWidget*>())
        widget->ensurePolished();
    (void)parent.sizeHint();
}

void MathsMainQt::load_image_plugins()
{
    // Listing the formats asks each plugin what it reads.
    (void)QImageReader::supportedImageFormats();
}

MathsMainQt::MathsMainQt(MathsDB& database, QWidget* parent)
    : WZDBManagerQt(database, parent)
    , impl(std::make_unique<Impl>(database))
{
    build_form();
    set_defaults(false);
}

MathsMainQt::~MathsMainQt()
{
    // The filter reads impl, which goes before the children do.
    if (impl->m_imageView != nullptr)
        impl->m_imageView->viewport()->removeEventFilter(this);
    m_scrollAreaWidgetContents->removeEventFilter(this);
    m_sessionView->removeEventFilter(this);
    delete impl->m_listWatch;
    // Before the children go: deleting them moves the keys.
    delete impl->m_focusKeeper;
}

QAction* MathsMainQt::add_action(QMenu* menu, const char* name, const char* text, const char* shortcut,
                                 void (MathsMainQt::*slot)())
{
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setObjectName(name);
    if (shortcut != nullptr)
        action->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
    if (slot != nullptr)
        connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    return action;
}

void MathsMainQt::build_form()
{
    setObjectName("MathsMainQt");
    resize(895, 706);
    setWindowTitle("MainWindow");

    m_centralwidget = new WZWidgetMgrQt(this);
    m_centralwidget->setObjectName("centralwidget");
    auto* horizontalLayout = new QHBoxLayout(m_centralwidget);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_mainWidget = new WZWidgetQt(m_centralwidget);
    m_mainWidget->setObjectName("mainWidget");
    horizontalLayout->addWidget(m_mainWidget);
    auto* verticalLayout2 = new QVBoxLayout(m_mainWidget);
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(0, 0, 0, 0);
    auto* mainFrame = new QFrame(m_mainWidget);
    mainFrame->setObjectName("mainFrame");
    mainFrame->setFrameShape(QFrame::StyledPanel);
    mainFrame->setFrameShadow(QFrame::Raised);
    verticalLayout2->addWidget(mainFrame);
    auto* verticalLayout = new QVBoxLayout(mainFrame);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_buttonBox = new WZButtonBoxQt(mainFrame);
    m_buttonBox->setObjectName("buttonBox");
    m_buttonBox->setFrameShape(QFrame::StyledPanel);
    m_buttonBox->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(m_buttonBox);
    m_notifyBar = new WZNotifyBarQt(mainFrame);
    m_notifyBar->setObjectName("notifyBar");
    verticalLayout->addWidget(m_notifyBar);
    m_guideForm = new WZGuideFormQt(mainFrame);
    m_guideForm->setObjectName("guideForm");
    m_guideForm->setMinimumSize(0, 300);
    m_guideForm->setMaximumSize(100000, 300);
    verticalLayout->addWidget(m_guideForm);

    m_scrollArea = new QScrollArea(mainFrame);
    m_scrollArea->setObjectName("scrollArea");
    m_scrollArea->setWidgetResizable(true);
    // Only a frame around the list: a Tab stop here showed the focus
    // nowhere (the list and its buttons inside are the stops).
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollAreaWidgetContents = new QWidget();
    m_scrollAreaWidgetContents->setObjectName("scrollAreaWidgetContents");
    m_scrollAreaWidgetContents->setGeometry(0, 0, 890, 347);
    auto* verticalLayout4 = new QVBoxLayout(m_scrollAreaWidgetContents);
    auto* sessionLayout = new QHBoxLayout();
    sessionLayout->setSpacing(0);
    // The rows are a model shown by a view that draws each row's Go or
    // Again button: a refresh of thousands of rows is a reset of the model,
    // no widget is made per row.
    m_sessionView = new SessionViewQt(m_scrollAreaWidgetContents);
    m_sessionView->setObjectName("sessionTree");
    impl->m_list = new SessionListQt(m_sessionView);
    m_sessionView->setModel(impl->m_list);
    QFont listFont = m_sessionView->font();
    listFont.setPointSize(C_ListPointSize);
    m_sessionView->setFont(listFont);
    m_sessionView->header()->setDefaultSectionSize(40);
    m_sessionView->header()->setStretchLastSection(false);
    m_sessionView->setToolTip("This is the list of maths exercises, and the exercise results.");
    // The list holds the keys on a row (its current row, whose button is
    // drawn framed), where Space, Return and Enter start the run; with no
    // rows it is no stop (display_session). A click on a row frames its
    // button, one on its header or beside its rows sends the keys home
    // (eventFilter).
    m_sessionView->setFocusPolicy(Qt::NoFocus);
    // The list is sized to hold every column: it never scrolls sideways.
    m_sessionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sessionLayout->addWidget(m_sessionView);
    sessionLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    sessionLayout->setStretch(1, 1);
    verticalLayout4->addLayout(sessionLayout);
    verticalLayout4->addItem(new QSpacerItem(20, 103, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* statusLayout = new QHBoxLayout();
    statusLayout->setSpacing(0);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_sessionStatus = new QTextBrowser(m_scrollAreaWidgetContents);
    m_sessionStatus->setObjectName("sessionStatus");
    QFont statusFont = m_sessionStatus->font();
    statusFont.setPointSize(C_StatusPointSize);
    m_sessionStatus->setFont(statusFont);
    m_sessionStatus->setMaximumSize(100, 100);
    m_sessionStatus->setAutoFillBackground(false);
    m_sessionStatus->setToolTip("This tells you how many exercises you still need to finish.");
    // Read, never edited or scrolled: no Tab stop, which showed no focus.
    m_sessionStatus->setFocusPolicy(Qt::NoFocus);
    statusLayout->addWidget(m_sessionStatus);
    statusLayout->setStretch(0, 1);
    verticalLayout4->addLayout(statusLayout);
    m_scrollArea->setWidget(m_scrollAreaWidgetContents);
    verticalLayout->addWidget(m_scrollArea);
    verticalLayout->setStretch(3, 1);

    m_mButtonBox = new WZButtonBoxQt(mainFrame);
    m_mButtonBox->setObjectName("mButtonBox");
    m_mButtonBox->setFrameShape(QFrame::StyledPanel);
    m_mButtonBox->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(m_mButtonBox);
    setCentralWidget(m_centralwidget);

    // Menus; the slots are connected here, the two "Data Buffer" entries by
    // their names.
    QMenuBar* bar = menuBar();
    bar->setObjectName("menubar");
    m_menuFile = bar->addMenu("&File");
    m_menuFile->setObjectName("menuFile");
    add_action(m_menuFile, "actionNew", "&New", nullptr, &MathsMainQt::new_selected);
    add_action(m_menuFile, "actionOpen", "&Open", nullptr, &MathsMainQt::open_selected);
    m_menuRecent = m_menuFile->addMenu("&Recent");
    m_menuRecent->setObjectName("menuRecent");
    QMenu* menuImport = m_menuFile->addMenu("Import");
    menuImport->setObjectName("menuImport");
    add_action(menuImport, "actionImport", "Data File", nullptr, &MathsMainQt::import_selected);
    add_action(menuImport, "actionImportBuffer", "Data Buffer", nullptr, nullptr);
    m_menuFile->addSeparator();
    add_action(m_menuFile, "actionSave", "&Save", "Ctrl+S", &MathsMainQt::save_selected);
    add_action(m_menuFile, "actionSaveAs", "Save &As", nullptr, &MathsMainQt::saveas_selected);
    QMenu* menuExport = m_menuFile->addMenu("&Export");
    menuExport->setObjectName("menu_Export");
    add_action(menuExport, "actionExport", "Data File", nullptr, &MathsMainQt::export_selected);
    add_action(menuExport, "actionExportBuffer", "Data Buffer", nullptr, nullptr);
    // The application's Quit: it acts while document code runs too (the
    // script strip holds every other entry), ending the code first; its
    // shortcut is heard from every window and box of the program, whatever
    // has the keys there (an answer field, the tour, a panel sliding out).
    QAction* quit = add_action(m_menuFile, "actionQuit", "&Quit", "Ctrl+Q", &MathsMainQt::quit_selected);
    quit->setMenuRole(QAction::QuitRole);
    WZQuitShortcutQt::hear(*quit);
    QMenu* menuEdit = bar->addMenu("&Edit");
    menuEdit->setObjectName("menuEdit");
    m_actionUndo = add_action(menuEdit, "actionUndo", "&Undo", "Ctrl+Z", &MathsMainQt::undo_selected);
    m_actionRedo = add_action(menuEdit, "actionRedo", "&Redo", "Ctrl+Y", &MathsMainQt::redo_selected);
    connect(menuEdit, &QMenu::aboutToShow, this, &MathsMainQt::update_undo_entries);
    QMenu* menuView = bar->addMenu("View");
    menuView->setObjectName("menuView");
    add_action(menuView, "actionZoomIn", "Zoom In", "=", &MathsMainQt::zoom_in);
    add_action(menuView, "actionZoomOut", "Zoom Out", "-", &MathsMainQt::zoom_out);
    add_action(menuView, "actionZoomOutAll", "Zoom Out All", "0", &MathsMainQt::zoom_out_all);
    m_menuTools = bar->addMenu("&Tools");
    m_menuTools->setObjectName("menuTools");
    add_action(m_menuTools, "actionPreferences", "Preferences", nullptr, &MathsMainQt::preferences_selected);
    add_action(m_menuTools, "actionSetExercises", "Set Exercises", nullptr, &MathsMainQt::set_exercises);
    m_menuHelp = bar->addMenu("&Help");
    m_menuHelp->setObjectName("menuHelp");
    add_action(m_menuHelp, "actionAbout", "&About", nullptr, &MathsMainQt::about_selected);
    // No F1 here: F1 belongs to the Help button of the panel holding the
    // focus, and an ambiguous shortcut would run nothing at all.
    add_action(m_menuHelp, "actionUserManual", "User &Manual", nullptr, &MathsMainQt::manual_selected);
    QMetaObject::connectSlotsByName(this);
}

void MathsMainQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDBManagerQt::set_defaults(true);

    // The picture lies behind the list, outside every layout; resizeEvent
    // stretches it over the whole central area.
    auto* view = new QGraphicsView(m_scrollAreaWidgetContents);
    view->setObjectName("imageView");
    view->setToolTip("This area shows a different image (on rotation) after each exercise.   Use the Settings to "
                     "choose your own background images.");
    view->setGeometry(0, 0, 500, 500);
    view->setScene(&impl->m_imageViewer);
    // A background: the cover fit always overflows one side, and the
    // picture is dragged rather than scrolled.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->lower();
    // Zoomed by the strip's buttons and the View menu's keys: no Tab stop,
    // which showed no focus.
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->installEventFilter(this);
    m_scrollAreaWidgetContents->installEventFilter(this);
    // The list's sizes are only known once it is polished and laid out
    // (its fonts, its style, the Go buttons); each change of these sizes it
    // again afterwards.
    impl->m_listWatch = new SizeWatch(m_sessionView, [this] {
        if (impl->m_sizePending)
            return;
        impl->m_sizePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                impl->m_sizePending = false;
                handle_resize();
            },
            Qt::QueuedConnection);
    });
    m_sessionView->installEventFilter(impl->m_listWatch);
    m_sessionView->header()->installEventFilter(impl->m_listWatch);
    m_sessionView->viewport()->installEventFilter(this);
    m_sessionView->installEventFilter(this);
    // A header takes its presses on its viewport.
    m_sessionView->header()->viewport()->installEventFilter(this);
    impl->m_focusKeeper = new FocusKeeper(
        *this, [this](const QWidget& widget) { return holds_keys(widget); }, [this] { keys_back(); });
    impl->m_imageView = view;
    impl->m_listHeight = 0;

    m_sessionView->raise();
    m_sessionView->setStyleSheet(C_TransparentWhite);
    connect(m_sessionView, &SessionViewQt::run_chosen, this, &MathsMainQt::go_exercise);
    // The framed row stays in sight: scrolled to as the keys move it. When
    // the user scrolls it away (the wheel, a bar), the frame comes along
    // with the rows shown, so that Space never starts a row out of sight.
    connect(m_sessionView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MathsMainQt::keep_frame_in_view);
    for (QScrollBar* bar : {m_scrollArea->verticalScrollBar(), m_sessionView->verticalScrollBar()}) {
        // An action of the user's moves the slider before the value
        // follows, at once; a scroll of the program's is no action.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar] { impl->m_userScroll = bar->sliderPosition() != bar->value(); });
        connect(bar, &QAbstractSlider::valueChanged, this, [this] {
            if (!impl->m_userScroll)
                return;
            impl->m_userScroll = false;
            frame_shown_row();
        });
    }
    m_scrollArea->viewport()->installEventFilter(this);
    m_sessionStatus->raise();
    m_sessionStatus->setStyleSheet(C_TransparentWhite);

    QTimer::singleShot(1000, this, &MathsMainQt::timer_expired);

    add_menus(*m_menuTools, *m_menuHelp);
    wzhandle_error(WZ_CATCH_VALUE(recent_menu(*m_menuRecent, this, SLOT(recent_seleted()))), 2);
    connect(m_centralwidget, &WZWidgetMgrQt::trigger_update, this, &MathsMainQt::update_needed);

    m_buttonBox->set_button_width(70);
    auto* cloud = new WZCloudButtonQt(this, this);
    m_buttonBox->add_widget(cloud, "Push to iCloud.", false, false);
    m_buttonBox->add_button(":/WazeloMathsImages/images/32/SetExercise.png", "Set up the maths exercises.", false,
                            false, this, &MathsMainQt::set_exercises, "");
    // Pressed by a click only: its entries are the menu bar's too, and a
    // Space meant for a run must not open it.
    m_buttonBox
        ->add_button(C_MenuIcon, "The Wazelo Maths utility menu.\n(Settings, User Manual, About)", false, false, this,
                     &MathsMainQt::app_menu_pressed, "")
        ->setFocusPolicy(Qt::NoFocus);

    impl->m_finishedButton = m_mButtonBox->add_button(":/WazeloMathsImages/images/original/Finished.png",
                                                      "Closes this maths session.", true, false, this,
                                                      &MathsMainQt::exercise_finished, "");

    m_buttonBox->add_button(":/WazeloMathsImages/images/32/ZoomIn.png", "Zoom the background image in.", true, true,
                            this, &MathsMainQt::zoom_in, "");
    m_buttonBox->add_button(":/WazeloMathsImages/images/32/ZoomOut.png", "Zoom the background image out.", true, false,
                            this, &MathsMainQt::zoom_out, "");
    m_buttonBox->add_button(":/WazeloMathsImages/images/32/ZoomAll.png", "Zoom the background image all the way out.",
                            true, false, this, &MathsMainQt::zoom_out_all, "");
    m_buttonBox->add_help(*this, "WazeloMaths.html", "You can start running exercises from the main screen.");

    if (WZWindow::is_mobile()) {
        menuBar()->hide();
    } else {
        findChild<QAction*>("actionExportBuffer")->setVisible(false);
        findChild<QAction*>("actionImportBuffer")->setVisible(false);
    }
    m_centralwidget->set_maxcolumns(2);
    connect(m_centralwidget, &WZWidgetMgrQt::widgetmgr_enabled, this,
            [this](bool enabled, bool) { widgetmgr_enabled(enabled); });
    m_guideForm->hide();

    wzhandle_error(WZ_CATCH_VALUE(initialise_notify(*m_notifyBar, "", "")), 2);
    // A click on a notification goes home with the keys, and so does the
    // box it opens when it closes, whatever it answered: the list's keys
    // (its rows and their box) are not a child's.
    m_notifyBar->get_tree()->viewport()->installEventFilter(this);
    connect(&get_notify_widget(), &WZNotifyListQt::box_closed, this, &MathsMainQt::focus_home);
    edit_notify().add_scheme(
        new WZNotifyScheme(MathsDB::C_NotifySession, "Next Session", 100, "", true, WZColour(100, 100, 0, 100)));
}

void MathsMainQt::dump(std::ostream& os, int indent) const
{
    const std::string pad(static_cast<size_t>(indent) * 2, ' ');
    os << pad << "MathsDesktopQt\n" << pad << "  Base Class\n";
    WZDBManagerQt::dump(os, indent + 2);
}

std::ostream& operator<<(std::ostream& os, const MathsMainQt& window)
{
    window.dump(os, 0);
    return os;
}

WZButtonQt* MathsMainQt::get_finished_button() const
{
    return impl->m_finishedButton;
}

QGraphicsView* MathsMainQt::get_image_view() const
{
    return impl->m_imageView;
}

int MathsMainQt::get_list_height() const
{
    return impl->m_listHeight;
}

int MathsMainQt::show_dialog()
{
    // The new session before the refresh and show: shown first, the list
    // held the last session's rows, their buttons live, until the next
    // refresh. A session that could not be started still leaves the window
    // shown, its failure returned after.
    const int started = WZ_PASS_ON(impl->m_db.start());
    // Autosave is on for this run; a settings file that cannot record it
    // (a full disk) is logged, and the window shows.
    if (!iswzwarn(started))
        (void)wzlog_error(WZ_CATCH_VALUE(impl->m_db.set_autosave(true)));
    WZ_RETURN_ON_WARN(WZMainWindowQt::show_dialog());
    // An end asked while the window was held in its show: the window goes,
    // shown no further.
    if (WZWindowHoldQt::ending(*this))
        return iswzwarn(started) ? started : WZErrC_ok;
    fit_screen(*this);
    raise();
    // And give it the keyboard: without a window manager nothing else makes
    // the window active, and no shortcut of its menus (Ctrl+Q) would work.
    activateWindow();
    // The keys start on the next run's Go, as after a panel closes.
    focus_home();
    if (iswzwarn(started))
        return started;
    m_menuRecent->clear();
    m_menuRecent->menuAction()->setVisible(true);
    WZ_RETURN_ON_WARN(recent_menu(*m_menuRecent, this, SLOT(recent_seleted())));
    std::string picture;
    WZ_RETURN_ON_WARN(impl->m_db.get_current_image(picture));
    WZ_RETURN_ON_WARN(display_image(picture));
    QCoreApplication::processEvents();
    return WZErrC_ok;
}

int MathsMainQt::update_display()
{
    WZ_RETURN_ON_WARN(WZDBManagerQt::update_display());
    const Session* session = impl->m_db.current_session();
    const bool noRuns = session == nullptr || session->get_ngos() == 0;
    if (session != nullptr && noRuns) {
        // Shown by the guide itself, which stays hidden without its page.
        (void)WZ_PASS_ON(m_guideForm->initialise("maths_welcome.html", false));
    } else {
        m_guideForm->hide();
    }
    // No runs (or no session yet, before the first load) means nothing is
    // finished: neither "Finished" nor the Finished button is shown, and
    // in a session the guide says what to do.
    m_sessionStatus->setVisible(!noRuns);
    const bool finished = !noRuns && impl->m_db.get_remaining_exercises() == 0;
    impl->m_finishedButton->setVisible(finished);
    m_mButtonBox->setVisible(finished);
    setWindowTitle(QString::fromStdString(wzapplication()->get_application()));
    update_undo_entries();
    WZ_RETURN_ON_WARN(display_session());
    return WZErrC_ok;
}

int MathsMainQt::display_session()
{
    // Covered by a panel (a run in front of it, its time moving at every
    // cycle): shown again as it shows (eventFilter), not made now.
    impl->m_listStale = !m_sessionView->isVisibleTo(this);
    if (impl->m_listStale)
        return WZErrC_ok;
    MathsDB& db = impl->m_db;
    std::vector<SessionListQt::Row> shown;
    if (const Session* session = db.current_session()) {
        // Every exercise's best in one pass over the runs, not one per row.
        const std::map<int, WZDuration> bestTimes = db.get_best_times();
        shown.reserve(static_cast<size_t>(std::max(0, session->get_ngos())));
        for (int i = 0; i < session->get_ngos(); ++i) {
            const int goId = session->get_go_no(i);
            const Go* go = db.get_go_id(goId);
            const Exercise* exercise = go != nullptr ? db.get_exercise_id(go->get_exercise()) : nullptr;
            if (exercise == nullptr)
                continue;
            const WZDateSlot& slot = go->get_time();
            const WZDuration length = slot.get_end() - slot.get_start();
            const auto found = bestTimes.find(exercise->get_id());
            const WZDuration best = found != bestTimes.end() ? found->second : WZDuration(0L);
            shown.push_back({goId, go->is_complete(), best > WZDuration(0) && length == best,
                             wz_short_text(exercise->get_name()), seconds_text(length), seconds_text(best)});
        }
    }
    // The same runs in the same order change only the rows that differ, the
    // keys and the selection where they are; other runs reset the rows.
    const int currentRun = m_sessionView->run_at(m_sessionView->currentIndex().row());
    const bool hadKeys = m_sessionView->hasFocus();
    if (impl->m_list->show_rows(std::move(shown)))
        restore_rows(currentRun, hadKeys);

    show_status(*m_sessionStatus, QString::fromStdString(status_text(db.get_remaining_exercises())));
    handle_resize();
    keep_frame_in_view();
    return WZErrC_ok;
}

void MathsMainQt::restore_rows(int currentRun, bool hadKeys)
{
    SessionViewQt& view = *m_sessionView;
    const SessionListQt& list = *impl->m_list;
    // With no rows the list is no stop, and the keys go elsewhere. Rows
    // shown anew come last in the Tab order, after every control made
    // before them, as the buttons made in the rows did.
    view.setFocusPolicy(list.rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (QWidget* last = previousInFocusChain(); last != nullptr && last != &view)
        setTabOrder(last, &view);
    // The keys stay on their run's row, the one selected; a row gone sends
    // them home.
    if (view.make_current(currentRun))
        return;
    (void)view.make_current(home_run(list));
    if (hadKeys)
        focus_home();
}

void MathsMainQt::handle_resize()
{
    SessionViewQt* view = m_sessionView;
    // Measured as the list draws: its fonts and style sheet are applied at
    // polish, which a refresh made before the first show would miss.
    view->ensurePolished();
    QHeaderView* header = view->header();
    header->ensurePolished();
    for (int column = 0; column < SessionListQt::E_Columns; ++column)
        view->resizeColumnToContents(column);
    // The header, then the rows (all as high as a row's button), then the
    // frame around both. Rows past the most the list shows change nothing.
    const int rowCount = impl->m_list->rowCount();
    const int rowHeight = rowCount > 0 ? std::max(view->sizeHintForRow(0), view->button_size().height()) : 0;
    const int headerHeight = header->isHidden() ? 0 : header->sizeHint().height();
    const long long all = static_cast<long long>(rowHeight) * rowCount + headerHeight;
    const int rows = static_cast<int>(std::min<long long>(all, C_MaxListHeight + 1));
    impl->m_listHeight = std::clamp(rows, C_MinListHeight, C_MaxListHeight);
    const int frame = 2 * view->frameWidth();
    view->setMinimumHeight(impl->m_listHeight + frame);
    view->setMaximumHeight(impl->m_listHeight + frame);
    int width = frame;
    for (int column = 0; column < SessionListQt::E_Columns; ++column)
        width += std::max(view->columnWidth(column), header->sectionSizeHint(column));
    // Past the limit the rows scroll: room for the bar, so that no
    // column goes under it.
    if (rows > impl->m_listHeight)
        width += view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(width);
    view->setMaximumWidth(width);
}

// The picture covers the whole view with its aspect kept, cut off along
// the side that does not fit.
void MathsMainQt::fit_picture()
{
    const QGraphicsItem* item = impl->m_imageViewer.get_item();
    QGraphicsView* view = impl->m_imageView;
    const QRectF bounds = item != nullptr ? item->sceneBoundingRect() : QRectF();
    const QSize port = view->viewport()->size();
    if (bounds.width() <= 0 || bounds.height() <= 0 || port.width() <= 0 || port.height() <= 0)
        return;
    // The larger of the two scales: the picture reaches both edges of the
    // view, centred, and the side that does not fit is cut off.
    const double scale = std::max(port.width() / bounds.width(), port.height() / bounds.height());
    view->setTransform(QTransform::fromScale(scale, scale));
    view->centerOn(bounds.center());
}

void MathsMainQt::resizeEvent(QResizeEvent* event)
{
    place_picture();
    handle_resize();
    WZDBManagerQt::resizeEvent(event);
}

void MathsMainQt::showEvent(QShowEvent* event)
{
    // The application fits every window on its show, before it is first
    // laid out and painted; the fit after each load stays for the frame a
    // window manager adds on show.
    WZDBManagerQt::showEvent(event);
    handle_resize();
}

// The view lies in the scroll area's contents, behind the list and the
// status: it covers exactly that area. Larger, its lower part would hide
// under the window's bottom and the fit would be for a size not seen.
void MathsMainQt::place_picture()
{
    const QRect area = impl->m_imageView->parentWidget()->rect();
    if (impl->m_imageView->geometry() != area)
        impl->m_imageView->setGeometry(area);
}

bool MathsMainQt::eventFilter(QObject* watched, QEvent* event)
{
    // The list shows again (the panel over it closed) after refreshes it
    // missed: made from the database as it is, once the show is over.
    if (event->type() == QEvent::Show && watched == m_sessionView && impl->m_listStale)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (impl->m_listStale)
                    wzhandle_error(WZ_CATCH_VALUE(display_session()), 2);
            },
            Qt::QueuedConnection);
    // A press on the session list or the notification list, before the
    // list acts on it (selects, opens a notification's box): the keys go
    // to the clicked row's button, or home.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_sessionView->viewport()) {
            const QModelIndex row = m_sessionView->indexAt(static_cast<QMouseEvent*>(event)->pos());
            frame_row(m_sessionView->run_at(row.isValid() ? row.row() : -1));
        } else if (watched == m_sessionView->header()->viewport() || watched == m_notifyBar->get_tree()->viewport()) {
            focus_home();
        }
    }
    if (event->type() == QEvent::Resize) {
        // The area and the view get their real sizes only once the layouts
        // run, after the window's own resize and after the picture was
        // loaded: fit again then, or the picture keeps the fit of the
        // first size.
        if (watched == m_scrollAreaWidgetContents)
            place_picture();
        // A smaller area, or a list moved in it: the framed row in sight.
        if (watched == m_scrollAreaWidgetContents || watched == m_scrollArea->viewport())
            keep_frame_in_view();
        else if (impl->m_imageView != nullptr && watched == impl->m_imageView->viewport() && !impl->m_fitPending) {
            // After the view's own handling of its resize, which moves the
            // scene by its resize anchor and would undo a fit made now.
            impl->m_fitPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    impl->m_fitPending = false;
                    fit_picture();
                },
                Qt::QueuedConnection);
        }
    }
    return WZDBManagerQt::eventFilter(watched, event);
}

void MathsMainQt::timer_expired()
{
    impl->m_imageView->setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    impl->m_imageView->setDragMode(QGraphicsView::ScrollHandDrag);
}

void MathsMainQt::zoom_in()
{
    impl->m_imageViewer.zoom(1.2);
}

void MathsMainQt::zoom_out()
{
    impl->m_imageViewer.zoom(0.8);
}

void MathsMainQt::zoom_out_all()
{
    impl->m_imageViewer.zoom_out_all();
}

int MathsMainQt::display_image(const std::string& picture)
{
    if (picture.empty())
        return WZErrC_ok;
    // A picture that cannot be loaded leaves the previous one shown. It is
    // the user's to mend (a damaged file in the picture folder), not a fault
    // of the program: reported once per path for the user, never as a
    // warning that would end the program at every start.
    const int loaded = WZ_CATCH_VALUE(impl->m_imageViewer.load_image(picture, 0, &impl->m_imageCache, false));
    if (iswzwarn(loaded)) {
        get_wzerror()->clear_last_error(); // the loader's warning, replaced below
        if (!impl->m_unreadable.insert(picture).second)
            return WZErrC_ok;
        return wzwarnuser(WZErrC_FileOpen, WZ_HERE, "The picture %s could not be shown; the previous picture is kept.",
                          picture.c_str());
    }
    // The viewer's tip is the path, which for a built-in picture is where
    // the program keeps it: a child reads the picture's name instead.
    if (QGraphicsItem* item = impl->m_imageViewer.get_item())
        item->setToolTip(QString::fromStdString(wz_basename(wz_filename(picture))));
    fit_picture();
    return WZErrC_ok;
}

void MathsMainQt::keep_frame_in_view()
{
    // Once the rows and the layouts that place them are done: queued, once
    // for any number of moves.
    if (impl->m_framePending)
        return;
    impl->m_framePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            impl->m_framePending = false;
            scroll_to_frame();
        },
        Qt::QueuedConnection);
}

void MathsMainQt::scroll_to_frame()
{
    SessionViewQt& view = *m_sessionView;
    const QModelIndex current = view.currentIndex();
    if (!current.isValid() || !view.isVisible())
        return;
    // Placed where the pending layouts put the list and the area.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Among the list's own rows, then in the area that holds the list.
    view.scrollTo(current);
    const QRect button = view.button_rect(current.row());
    if (button.isEmpty())
        return;
    const QRect inArea(view.viewport()->mapTo(m_scrollAreaWidgetContents, button.topLeft()), button.size());
    m_scrollArea->ensureVisible(inArea.center().x(), inArea.center().y(), inArea.width() / 2 + 1,
                                inArea.height() / 2 + 1);
}

void MathsMainQt::frame_shown_row()
{
    SessionViewQt& view = *m_sessionView;
    const int current = view.currentIndex().row();
    if (current < 0)
        return;
    // What is seen of the rows: the list's viewport as far as the area
    // shows it.
    QWidget* rows = view.viewport();
    const QWidget* area = m_scrollArea->viewport();
    const QRect seen = rows->rect() & QRect(rows->mapFrom(area, QPoint(0, 0)), area->size());
    const auto whole = [&](int row) {
        const QRect rect = view.visualRect(impl->m_list->index(row, SessionListQt::E_Button));
        return rect.top() >= seen.top() && rect.bottom() <= seen.bottom();
    };
    if (seen.isEmpty() || whole(current))
        return;
    // The frame goes to the row shown whole nearest to where it was.
    const int x = view.visualRect(impl->m_list->index(current, SessionListQt::E_Button)).center().x();
    int first = view.indexAt(QPoint(x, seen.top())).row();
    if (first >= 0 && !whole(first))
        ++first;
    int last = view.indexAt(QPoint(x, seen.bottom())).row();
    if (last < 0)
        last = impl->m_list->rowCount() - 1; // below the last row
    else if (!whole(last))
        --last;
    if (first < 0 || first > last || !whole(first))
        return; // no row whole in sight
    (void)view.make_current(view.run_at(current < first ? first : last));
}

void MathsMainQt::go_exercise(int goId)
{
    wzhandle_error(WZ_CATCH_VALUE(start_exercise(goId)), 2);
}

bool MathsMainQt::pull_allowed() const
{
    return findChild<GoExerciseQt*>() == nullptr && findChild<ExerciseListQt*>() == nullptr
           && findChild<ExerciseEditQt*>() == nullptr;
}

int MathsMainQt::start_exercise(int goId)
{
    const Go* go = impl->m_db.get_go_id(goId);
    if (go == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: go != nullptr");
    if (go->is_complete())
        WZ_RETURN_ON_WARN(impl->m_db.add_go(go->get_exercise(), goId));
    WZ_RETURN_ON_WARN(GoExerciseQt::start_exercise(impl->m_db, goId, this));
    return WZErrC_ok;
}

void MathsMainQt::frame_row(int goId)
{
    if (m_sessionView->make_current(goId))
        m_sessionView->setFocus(Qt::OtherFocusReason);
    else
        focus_home();
}

bool MathsMainQt::panel_takes_keys()
{
    // A panel open over the list keeps the keys in it; one sliding out is
    // gone already.
    for (int i = m_centralwidget->count(); i-- > 0;) {
        auto* panel = dynamic_cast<WZDialogQt*>(m_centralwidget->panel(i));
        if (panel == nullptr)
            break; // the window's own panels, below every embedded one
        if (!panel->is_closing()) {
            panel->take_focus();
            return true;
        }
    }
    return false;
}

void MathsMainQt::focus_home()
{
    if (panel_takes_keys())
        return;
    // The first run still to do, else the first run.
    if (m_sessionView->make_current(home_run(*impl->m_list))) {
        m_sessionView->setFocus(Qt::OtherFocusReason);
        return;
    }
    // No rows: the first control of the Tab chain (a part that hands its
    // focus on, as a view's viewport does, is none).
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain())
        if (w->window() == this && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && w->focusProxy() == nullptr) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

bool MathsMainQt::holds_keys(const QWidget& widget) const
{
    // Outside the window's own panel (an embedded panel, the tour over the
    // window, the menu bar) the keys are that place's own.
    if (!m_mainWidget->isAncestorOf(&widget))
        return true;
    // In it only the session list on a row: the window's own panel has no
    // text field, and no other list of it takes keys from a click.
    return &widget == m_sessionView && m_sessionView->currentIndex().isValid();
}

void MathsMainQt::exercise_finished()
{
    // The new session is shown before the window goes down: a minimised
    // window skips its refreshes, so it would come back showing the old one.
    if (wzhandle_error(WZ_CATCH_VALUE(impl->m_db.start()), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(on_db_changed()), 2) >= 2)
        return;
    if (!WZWindow::is_mobile())
        setWindowState(windowState() | Qt::WindowMinimized);
}

void MathsMainQt::set_exercises()
{
    if (wzhandle_error(WZ_CATCH_VALUE(ExerciseListQt::start_edit(impl->m_db, this)), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(impl->m_db.recalculate(WZDatabase::E_RecalcPartial)), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(update_display()), 2) >= 2)
        return;
    std::string picture;
    if (wzhandle_error(WZ_CATCH_VALUE(impl->m_db.get_current_image(picture)), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(display_image(picture)), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(WZFeedbackQt::check(this, /*firstOnly=*/false)), 2);
}

void MathsMainQt::update_needed()
{
    std::string picture;
    if (wzhandle_error(WZ_CATCH_VALUE(impl->m_db.get_current_image(picture)), 2) < 2
        && wzhandle_error(WZ_CATCH_VALUE(display_image(picture)), 2) < 2)
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
    // A panel has closed, and the keys were in it: on the refreshed rows
    // (a finished run's row reads Again only now).
    keys_back();
}

void MathsMainQt::keys_back()
{
    // Back to the row the parent left them on while its run is still to
    // do (an exercise added or deleted beside the list moves no frame);
    // else home.
    if (panel_takes_keys())
        return;
    const SessionListQt& list = *impl->m_list;
    const int row = m_sessionView->currentIndex().row();
    if (row >= 0 && row < list.rowCount() && !list.rows()[static_cast<size_t>(row)].complete)
        frame_row(list.run_at(row));
    else
        focus_home();
}

int MathsMainQt::generate_notify(WZNotifyList& list)
{
    const Session* session = impl->m_db.current_session();
    // Without a session (after an undo of the start) nothing is due.
    const WZDate start = session != nullptr ? impl->m_db.session_start(*session) : WZDate();
    const WZDate now = WZDateUtils::now();
    const WZDate today = WZDateUtils::start_day(now);
    const std::vector<WZDuration>& reminders = impl->m_db.get_reminders();
    const auto message = [](const WZDate& at) { return "Reminder: " + at.to_string("%t") + " Maths Session"; };

    if (start.is_ok()) {
        bool found = false;
        WZDate due;
        for (const WZDuration& r : reminders) {
            const WZDate t = today + r;
            if (t <= now && start < t && (!found || due < t)) {
                due = t;
                found = true;
            }
        }
        if (found)
            list.add(WZNotifyItem(message(due), WZId(MathsDB::C_NotifySession, -1, -1), MathsDB::C_NotifySession, 50.0,
                                  WZDate(WZDate::E_Blank)));
    }
    bool found = false;
    WZDate next;
    for (const WZDuration& r : reminders) {
        WZDate t = today + r;
        if (t <= now)
            t += WZDuration(WZDate::C_DaySecs);
        if (!found || t < next) {
            next = t;
            found = true;
        }
    }
    if (found)
        list.add(
            WZNotifyItem(message(next), WZId(MathsDB::C_NotifySession, -1, -1), MathsDB::C_NotifySession, 50.0, next));
    return WZErrC_ok;
}

int MathsMainQt::select_notify(const WZIdList&)
{
    // Without a session there is nothing to finish.
    Session* session = impl->m_db.current_session();
    if (session != nullptr && impl->m_db.get_remaining_exercises() == 0) {
        session->set_complete(true);
        WZ_RETURN_ON_WARN(impl->m_db.start());
        WZ_RETURN_ON_WARN(update_display());
    }
    if (WZTreeWidgetQt* tree = m_notifyBar->get_tree())
        tree->clearSelection();
    return WZErrC_ok;
}

void MathsMainQt::refresh_after(int value)
{
    if (wzhandle_error(value, 2) < 2)
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void MathsMainQt::new_selected()
{
    const std::string filter = "*" + MathsDB::C_FileExtension;
    refresh_after(
        WZ_CATCH_VALUE(user_create("New Maths File", filter, WZDBManager::get_default_filename("maths"), true)));
}

void MathsMainQt::open_selected()
{
    refresh_after(WZ_CATCH_VALUE(user_open("Open Maths File", "*" + MathsDB::C_FileExtension, true)));
}

void MathsMainQt::recent_seleted()
{
    const auto* action = qobject_cast<const QAction*>(sender());
    const std::string name = action != nullptr ? action->text().toUtf8().toStdString() : std::string();
    if (name.empty())
        return;
    const int value = WZ_CATCH_VALUE(do_load(name, impl->m_db.get_filename(), false, true));
    if (wzhandle_error(value, 2) < 2 && value == WZErrC_ok)
        wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

void MathsMainQt::import_selected()
{
    refresh_after(WZ_CATCH_VALUE(user_import("Maths File to import", "*" + MathsDB::C_FileExtension, true, false)));
}

void MathsMainQt::on_actionImportBuffer_triggered()
{
    // An import that failed leaves the document as it was: told, and only a
    // fatal error ends the program.
    const int imported = WZ_CATCH_VALUE(import_paste_buffer(C_PasteBuffer, false));
    wzhandle_error(imported, WZErrSeverityFatal);
    if (!iswzwarn(imported))
        WZMessageBoxQt::information("Import", "Database import complete", this);
}

void MathsMainQt::save_selected()
{
    (void)tell_failure(WZ_CATCH_VALUE(user_save()));
}

void MathsMainQt::saveas_selected()
{
    // The chooser has handed a chosen name on by the time it returns. A
    // cancelled one, or a Save As that failed (told, and the program goes
    // on), leaves the document where it was, and the title too: it showed
    // the old full path until the next refresh.
    const std::string before = impl->m_db.get_filename();
    wzhandle_error(WZ_CATCH_VALUE(user_save_as()), WZErrSeverityFatal);
    if (impl->m_db.get_filename() != before)
        setWindowTitle(QString::fromStdString(impl->m_db.get_filename()));
}

void MathsMainQt::export_selected()
{
    // An export that failed leaves the document as it was: told, and only a
    // fatal error ends the program.
    wzhandle_error(WZ_CATCH_VALUE(user_export("", "")), WZErrSeverityFatal);
}

void MathsMainQt::on_actionExportBuffer_triggered()
{
    const int exported = WZ_CATCH_VALUE(export_paste_buffer(C_PasteBuffer));
    wzhandle_error(exported, WZErrSeverityFatal); // as export_selected
    if (iswzwarn(exported))
        return;
    WZMessageBoxQt::information("Export", "Export of database complete.\nYou can now load this data into another app",
                                this);
}

void MathsMainQt::quit_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(user_quit(false)), 2);
}

void MathsMainQt::undo_selected()
{
    refresh_after(WZ_CATCH_VALUE(impl->m_db.undo_step(false)));
}

void MathsMainQt::redo_selected()
{
    refresh_after(WZ_CATCH_VALUE(impl->m_db.undo_step(true)));
}

void MathsMainQt::update_undo_entries()
{
    const MathsDB& db = impl->m_db;
    const bool loaded = db.is_loaded();
    const bool canUndo = loaded && db.can_undo();
    const bool canRedo = loaded && db.can_redo();
    m_actionUndo->setEnabled(canUndo);
    m_actionRedo->setEnabled(canRedo);
    m_actionUndo->setText(QString::fromStdString(canUndo ? "&Undo " + db.get_undo_operation() : "&Undo"));
    m_actionRedo->setText(QString::fromStdString(canRedo ? "&Redo " + db.get_redo_operation() : "&Redo"));
}

void MathsMainQt::about_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(WZAboutBoxQt::start(this)), 2);
}

void MathsMainQt::manual_selected()
{
    wzhandle_error(WZ_CATCH_VALUE(wzhelp()->start("", this)), 2);
}

void MathsMainQt::preferences_selected()
{
    // The dialog deletes itself when it closes, and its pages with it.
    auto* dialog = new WZSettingsQt(this);
    // Until it has run, a failure below leaves it to this scope.
    std::unique_ptr<WZSettingsQt> unstarted(dialog);
    if (!WZWindow::is_mobile()) {
        auto* page = new MathsPreferencesQt(dialog);
        if (wzhandle_error(WZ_CATCH_VALUE(page->initialise(&impl->m_db)), 2) >= 2)
            return;
        if (wzhandle_error(WZ_CATCH_VALUE(dialog->add_form(page, ":/WazeloMathsImages/images/32/WazeloMaths.png")), 2)
            >= 2)
            return;
    }
    if (wzhandle_error(WZ_CATCH_VALUE(dialog->add_notify(edit_notify())), 2) >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(dialog->add_form(new WZLocaleQt(dialog), ":/LibGui/images/32/Clock.png")), 2)
        >= 2)
        return;
    if (wzhandle_error(WZ_CATCH_VALUE(WZDBSettingsFormQt::add_settings(*dialog, impl->m_db, this, true)), 2) >= 2)
        return;
    dialog->set_help("Preferences.html");
    const int done = WZ_CATCH_VALUE(unstarted.release()->start(1));
    if (wzhandle_error(done, 2) >= 2)
        return;
    // A new picture folder or picture shows at once.
    std::string picture;
    if (wzhandle_error(WZ_CATCH_VALUE(impl->m_db.get_current_image(picture)), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(display_image(picture)), 2);
}

void MathsMainQt::app_menu_pressed()
{
    wzhandle_error(
        WZ_CATCH_VALUE(WZAppPageQt::start("1preferences_selected()", {}, m_menuHelp, this, C_PasteBuffer, this)), 2);
}

void MathsMainQt::widgetmgr_enabled(bool enabled)
{
    menuBar()->setEnabled(enabled);
}

void MathsMainQt::closeEvent(QCloseEvent* event)
{
    const int value = WZ_CATCH_VALUE(user_quit(false));
    if (wzhandle_error(value, 2) < 2 && value != WZErrC_ok) {
        // The close overlay asks first; Cancel keeps the window open.
        event->ignore();
        return;
    }
    WZMainWindowQt::closeEvent(event);
}
