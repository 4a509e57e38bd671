#include "LibDatabase/qt/wzscriptstripqt.h"

#include "LibDatabase/db/wzscriptworker.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

const char* const WZScriptStripQt::C_RunningText = "A script is running.";

namespace {
WZScriptStripQt::Stopper& stopper()
{
    static WZScriptStripQt::Stopper* installed = new WZScriptStripQt::Stopper(&WZScriptWorker::stop);
    return *installed;
}

// The events by which the user acts on a widget.
bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
} // namespace

WZScriptStripQt::WZScriptStripQt(QWidget* parent)
    : QToolBar(parent)
    , m_label(new QLabel(tr(C_RunningText), this))
    , m_stop(new QPushButton(tr("Stop"), this))
{
    setObjectName("scriptStrip");
    setWindowTitle(tr("Running script"));
    setMovable(false);
    setFloatable(false);
    // Not offered in the window's list of bars: it comes and goes by itself.
    toggleViewAction()->setVisible(false);
    m_label->setContentsMargins(8, 0, 8, 0);
    m_stop->setFocusPolicy(Qt::StrongFocus);
    m_stop->setToolTip(tr("Stops the script (Esc)"));
    // Stop first: a narrow window hides the bar's last items.
    addWidget(m_stop);
    addWidget(m_label);
    connect(m_stop, &QPushButton::clicked, this, [this] { stop_if_waiting(); });
    hide();
}

WZScriptStripQt::~WZScriptStripQt()
{
    if (m_waiting)
        qApp->removeEventFilter(this);
}

void WZScriptStripQt::set_waiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    if (waiting) {
        m_focusBefore = QApplication::focusWidget();
        qApp->installEventFilter(this);
        show();
        // Once shown, as the window lays the strip out.
        QTimer::singleShot(0, m_stop, [this] {
            if (m_waiting)
                m_stop->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    qApp->removeEventFilter(this);
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

bool WZScriptStripQt::stop_if_waiting()
{
    if (!m_waiting)
        return false;
    const Stopper stop = stopper();
    if (stop)
        stop();
    return true;
}

WZScriptStripQt::Stopper WZScriptStripQt::set_stopper(Stopper replacement)
{
    Stopper previous = std::move(stopper());
    stopper() = std::move(replacement);
    return previous;
}

bool WZScriptStripQt::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_waiting || !is_user_input(event->type()))
        return false;
    QWidget* target = qobject_cast<QWidget*>(watched);
    // Input of other windows, and of objects that are no widgets of this
    // window (its actions' shortcuts are), is judged by its own target.
    if (target == nullptr) {
        const bool shortcut = event->type() == QEvent::Shortcut;
        return shortcut && qobject_cast<QAction*>(watched) != nullptr;
    }
    if (target->window() != window())
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                stop_if_waiting();
            return true;
        }
        // Tab and Backtab only move the focus, towards Stop too.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
    }
    return target != this && !isAncestorOf(target);
}
