#include "LibGui/qt/wzpageintroqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/help/wzhelp.h"
#include "LibGui/qt/wzdialogqt.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <ostream>
#include <vector>

WZDatabase* WZPageIntroQt::m_database = nullptr;

namespace {

WZPageIntroQt::UndoHooks& undo_hooks()
{
    static WZPageIntroQt::UndoHooks hooks{nullptr, nullptr, nullptr};
    return hooks;
}

bool hooks_ready()
{
    const WZPageIntroQt::UndoHooks& hooks = undo_hooks();
    return hooks.can != nullptr && hooks.operation != nullptr && hooks.run != nullptr;
}

QPushButton* add_button(QWidget* parent, QVBoxLayout* layout, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(text);
    layout->addWidget(button);
    return button;
}

} // namespace

WZPageIntroQt::WZPageIntroQt(QWidget* parent, QWidget* page)
    : QWidget(parent)
    , WZWindowQt()
    , m_form()
    , m_current(nullptr)
    , m_page(page)
{
    setup_form();
    QMetaObject::connectSlotsByName(this);
    setAttribute(Qt::WA_DeleteOnClose, true);

    const WZWindowQt* source = WZWindowQt::parent_dialog(parent);
    if (source == nullptr)
        source = dynamic_cast<const WZWindowQt*>(page);
    if (source == nullptr)
        source = dynamic_cast<const WZWindowQt*>(parent);
    if (source != nullptr) {
        m_manual = source->get_manual();
        m_summary = source->get_summary();
    }
    if (m_manual.empty())
        m_form.manualButton->hide();

    QString text = "A quick tour.";
    if (!m_summary.empty())
        text = QString::fromStdString(m_summary);
    else if (page != nullptr && !page->windowTitle().isEmpty())
        text = "A quick tour of " + page->windowTitle();
    else if (parent != nullptr && !parent->windowTitle().isEmpty())
        text = "A quick tour of " + parent->windowTitle();
    m_form.tourLabel->setText(text);

    const bool offered = m_database != nullptr && hooks_ready();
    const UndoHooks& hooks = undo_hooks();
    if (offered && hooks.can(*m_database, false))
        m_form.undoButton->setText(QString::fromStdString("Undo " + hooks.operation(*m_database, false)));
    else
        m_form.undoButton->hide();
    if (offered && hooks.can(*m_database, true))
        m_form.redoButton->setText(QString::fromStdString("Redo " + hooks.operation(*m_database, true)));
    else
        m_form.redoButton->hide();
    set_defaults();
}

WZPageIntroQt::~WZPageIntroQt() = default;

void WZPageIntroQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZPageIntroQt");
    resize(400, 232);
    setWindowTitle("Dialog");
    Form& f = m_form;
    f.verticalLayout_3 = new QVBoxLayout(this);
    f.verticalLayout_3->setObjectName("verticalLayout_3");
    f.verticalLayout_3->setSpacing(0);
    f.verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    f.frame = new QFrame(this);
    f.frame->setObjectName("frame");
    f.frame->setFrameShape(QFrame::StyledPanel);
    f.frame->setFrameShadow(QFrame::Raised);
    f.frame->setStyleSheet("QFrame\n{\n  background: rgba(255,255,255,120)\n}");
    f.verticalLayout_3->addWidget(f.frame);
    f.verticalLayout_2 = new QVBoxLayout(f.frame);
    f.verticalLayout_2->setObjectName("verticalLayout_2");
    f.verticalLayout_2->setSpacing(0);
    f.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout_2->addItem(new QSpacerItem(20, 87, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setObjectName("horizontalLayout");
    f.horizontalLayout->setSpacing(0);
    f.verticalLayout_2->addLayout(f.horizontalLayout);
    f.verticalLayout_2->addItem(new QSpacerItem(20, 86, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.verticalLayout_2->setStretch(0, 1);
    f.verticalLayout_2->setStretch(2, 1);
    f.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.verticalLayout = new QVBoxLayout();
    f.verticalLayout->setObjectName("verticalLayout");
    f.verticalLayout->setSpacing(5);
    f.horizontalLayout->addLayout(f.verticalLayout);
    f.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.horizontalLayout->setStretch(0, 1);
    f.horizontalLayout->setStretch(2, 1);
    f.undoButton = add_button(f.frame, f.verticalLayout, "undoButton", "Undo");
    f.redoButton = add_button(f.frame, f.verticalLayout, "redoButton", "Redo");
    f.verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    f.tourLabel = new QLabel(f.frame);
    f.tourLabel->setObjectName("tourLabel");
    f.tourLabel->setAutoFillBackground(false);
    f.tourLabel->setStyleSheet("QLabel\n{\n  background: white\n}");
    f.tourLabel->setFrameShape(QFrame::Box);
    f.tourLabel->setWordWrap(true);
    f.tourLabel->setText("Quick Tour");
    f.verticalLayout->addWidget(f.tourLabel);
    f.nextButton = add_button(f.frame, f.verticalLayout, "nextButton", "Next Tip");
    f.manualButton = add_button(f.frame, f.verticalLayout, "manualButton", "User Manual");
    f.closeButton = add_button(f.frame, f.verticalLayout, "closeButton", "Done");
    f.closeButton->setShortcut(QKeySequence("Esc"));
    // The tip is part of the tour rather than a desktop tool tip: a tool tip
    // goes at the release of the very press that asked for it, and it is
    // not shown at all without a window manager. Presses pass through it to
    // what lies below.
    f.tipLabel = new QLabel(this);
    f.tipLabel->setObjectName("tipLabel");
    f.tipLabel->setStyleSheet("QLabel\n{\n  background: rgb(255,255,220);\n  color: black;\n  padding: 4px\n}");
    f.tipLabel->setFrameShape(QFrame::Box);
    f.tipLabel->setWordWrap(true);
    f.tipLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    f.tipLabel->hide();
}

void WZPageIntroQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZPageIntroQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZPageIntroQt& intro)
{
    intro.dump(os, 0);
    return os;
}

int WZPageIntroQt::start(QWidget* page, const std::string& updateSlot)
{
    QWidget* window = page->window();
    auto* intro = new WZPageIntroQt(window, page);
    intro->m_returnFocus = QApplication::focusWidget();
    // Over the window, but the page's: it closes once the page has gone.
    page->installEventFilter(intro);
    intro->show();
    intro->setGeometry(0, 0, window->width(), window->height());
    intro->raise();
    // The keyboard works the tour, not the controls under its veil; the
    // window is marked as worked by the keyboard, so that the style draws
    // the focused button's frame at once, not only after a first Tab.
    intro->m_form.nextButton->setFocus(Qt::OtherFocusReason);
    intro->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    if (!updateSlot.empty()) {
        QWidget* target = WZWindowQt::parent_dialog(page);
        if (target == nullptr)
            target = window;
        // A page whose window has no such slot (a widget shown on its own)
        // is simply not asked to update when the tour ends.
        const QByteArray slot = QMetaObject::normalizedSignature(updateSlot.c_str() + 1);
        if (target->metaObject()->indexOfSlot(slot.constData()) >= 0)
            connect(intro, SIGNAL(do_parent_update()), target, updateSlot.c_str());
    }
    return WZErrC_ok;
}

void WZPageIntroQt::set_database(WZDatabase* database)
{
    m_database = database;
}

WZPageIntroQt::UndoHooks WZPageIntroQt::set_undo_hooks(const UndoHooks& hooks)
{
    const UndoHooks old = undo_hooks();
    undo_hooks() = hooks;
    return old;
}

void WZPageIntroQt::child_objects(QObject* object, WZPtrArray<QObject>& list)
{
    list.push_back(object);
    for (QObject* child : object->children())
        child_objects(child, list);
}

void WZPageIntroQt::next_widget()
{
    WZPtrArray<QObject> list(false);
    if (m_page != nullptr)
        child_objects(m_page.data(), list);
    int from = 0;
    if (m_current != nullptr) {
        const int at = list.empty() ? -1 : list.find_ptr(m_current.data(), 0);
        if (at >= 0)
            from = at + 1;
    }
    m_current = nullptr;
    for (int i = from; i < list.size(); ++i) {
        auto* widget = qobject_cast<QWidget*>(list[i]);
        if (widget != nullptr && widget->isVisible() && !widget->toolTip().isEmpty()) {
            m_current = widget;
            return;
        }
    }
}

void WZPageIntroQt::on_nextButton_pressed()
{
    m_form.tipLabel->hide();
    next_widget();
    if (m_current != nullptr && m_current->isVisible()) {
        show_tip();
        return;
    }
    close();
}

void WZPageIntroQt::show_tip()
{
    QLabel* tip = m_form.tipLabel;
    tip->setText(m_current->toolTip());
    const int tipWidth = std::max(120, std::min(360, width() - 8));
    tip->setFixedWidth(tipWidth);
    tip->setFixedHeight(tip->heightForWidth(tipWidth));
    // Just below the widget's top-left corner, kept whole inside the tour;
    // above the widget when there is no room below it.
    const QPoint corner = m_current->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    const int below = corner.y() + std::min(m_current->height(), 24);
    int y = below + tip->height() <= height() ? below : corner.y() - tip->height();
    y = std::max(0, std::min(y, height() - tip->height()));
    const int x = std::max(0, std::min(corner.x(), width() - tip->width()));
    tip->move(x, y);
    tip->show();
    tip->raise();
}

void WZPageIntroQt::on_manualButton_pressed()
{
    if (m_manual.empty())
        return;
    QWidget* parent = parentWidget();
    const std::string manual = m_manual;
    close();
    wzhandle_error(WZ_CATCH_VALUE(wzhelp()->start(manual, parent)), 2);
}

void WZPageIntroQt::on_closeButton_pressed()
{
    close();
}

void WZPageIntroQt::undo_redo(bool redo)
{
    if (m_database == nullptr || !hooks_ready())
        return;
    const int value = WZ_CATCH_VALUE(undo_hooks().run(*m_database, redo));
    if (wzhandle_error(value, 2) >= 2)
        return;
    close();
    emit do_parent_update();
}

void WZPageIntroQt::on_undoButton_pressed()
{
    undo_redo(false);
}

void WZPageIntroQt::on_redoButton_pressed()
{
    undo_redo(true);
}

bool WZPageIntroQt::focusNextPrevChild(bool next)
{
    // Once hidden (closing), the focus goes back to where it was before
    // the tour, or on through the window.
    if (!isVisible()) {
        if (m_returnFocus != nullptr && m_returnFocus->isVisible() && !isAncestorOf(m_returnFocus)) {
            m_returnFocus->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }
    // Tab and Backtab go round the tour's own shown buttons.
    std::vector<QPushButton*> buttons;
    for (QPushButton* button :
         {m_form.undoButton, m_form.redoButton, m_form.nextButton, m_form.manualButton, m_form.closeButton})
        if (!button->isHidden())
            buttons.push_back(button);
    const int n = static_cast<int>(buttons.size());
    if (n == 0)
        return false;
    const auto at = std::find(buttons.begin(), buttons.end(), QApplication::focusWidget());
    int k = next ? 0 : n - 1;
    if (at != buttons.end())
        k = (static_cast<int>(at - buttons.begin()) + (next ? 1 : n - 1)) % n;
    buttons[k]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WZPageIntroQt::keyPressEvent(QKeyEvent* event)
{
    // Space presses the focused button by itself; Return and Enter, which
    // a button outside a dialog passes on, press it here.
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && button != nullptr && isAncestorOf(button)) {
        button->animateClick();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // The tour lies in front of the page: a key it does not take goes
    // nowhere (a digit typed at it was an answer of the run behind).
    event->accept();
}

bool WZPageIntroQt::event(QEvent* event)
{
    // The keys of the window behind are not the tour's either: its
    // shortcuts (the page's Esc among them, which made the tour's own Esc
    // ambiguous, so that neither ran) wait until the tour has closed.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool WZPageIntroQt::eventFilter(QObject* watched, QEvent* event)
{
    // The tour of a page goes with it.
    if (watched == m_page.data() && event->type() == QEvent::Hide)
        close();
    return QWidget::eventFilter(watched, event);
}

void WZPageIntroQt::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    // The buttons lie in the frame; their geometries are the frame's, which
    // fills the tour.
    const QPoint inFrame = m_form.frame->mapFrom(this, at);
    // A hidden button (User Manual without a page) keeps a stale geometry
    // that must not shield the veil.
    bool onButton = false;
    for (const QPushButton* button : {m_form.closeButton, m_form.nextButton, m_form.manualButton})
        onButton = onButton || (!button->isHidden() && button->geometry().contains(inFrame));
    if (!onButton)
        close();
    QWidget::mousePressEvent(event);
}
