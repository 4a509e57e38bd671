/*
 * Extends QTextEdit with plain UTF-8 text access, touch handling and a corner button. Events enter
 * through event(), where the gesture handler is asked first and QTextEdit gets what it leaves. On
 * a mobile build a tap may instead hand the text to the details editor, which brings it back
 * through details_finished. The corner button belongs to no layout, so the resize and show events
 * place it by hand.
 */
#include "LibGui/qt/wztexteditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibGui/qt/wzdetailseditqt.h"
#include "LibGui/qt/wzdialogqt.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <ostream>

WZTextEditQt::WZTextEditQt(QWidget* parent)
    : QTextEdit(parent)
    , WZGestureHandlerQt(true, this)
    , m_cornerButton(nullptr)
    , m_detailsWindow(true)
{
    set_defaults(false);
}

WZTextEditQt::~WZTextEditQt() = default;

void WZTextEditQt::set_defaults(bool)
{
    m_detailsWindow = true;
    if (WZWindow::is_mobile())
        set_touch_scrolling(this);
    set_platformmenu(false);
}

void WZTextEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTextEditQt", os, indent);
    d.add_entry("m_detailsWindow", wz_bool_to_string(m_detailsWindow));
    d.write_heading("Base Class");
    WZGestureHandlerQt::dump(os, indent + 1);
}

void WZTextEditQt::set_text(const std::string& text)
{
    setPlainText(QString::fromStdString(text));
}

std::string WZTextEditQt::get_text() const
{
    return toPlainText().toUtf8().toStdString();
}

QPushButton* WZTextEditQt::add_button(const std::string& icon, const std::string& slot, QWidget* receiver)
{
    auto* button = new QPushButton(QIcon(QString::fromStdString(icon)), QString(), this);
    button->setMaximumWidth(24);
    // A click on the button leaves the caret and the keyboard with the text.
    button->setFocusPolicy(Qt::NoFocus);
    if (!slot.empty() && receiver != nullptr)
        connect(button, SIGNAL(clicked()), receiver, slot.c_str());
    // Deleting null does nothing, so the first button needs no test. A child created after its
    // parent was shown stays hidden until show(), so a late button appears with the next
    // refresh_field.
    delete m_cornerButton;
    m_cornerButton = button;
    return button;
}

void WZTextEditQt::refresh_field()
{
    if (m_cornerButton == nullptr)
        return;
    // In a field of 300 by 100, a button of 24 by 20 goes to x = 300 - 24 - 2 = 274 and y = 100 -
    // 20 - 2 = 78.
    m_cornerButton->move(width() - m_cornerButton->width() - 2, height() - m_cornerButton->height() - 2);
    m_cornerButton->show();
}

bool WZTextEditQt::handle_swipe(const WZSwipeGesture& gesture)
{
    // QObject::receivers is protected, so the shared rule gets the test as a callback made here.
    return follow_swipe_rule(this, gesture, [this](const char* signal) { return receivers(signal) > 0; });
}

void WZTextEditQt::cut_pressed()
{
    cut();
}

void WZTextEditQt::copy_pressed()
{
    copy();
}

void WZTextEditQt::paste_pressed()
{
    paste();
}

void WZTextEditQt::select_all_pressed()
{
    selectAll();
}

void WZTextEditQt::details_finished(string text)
{
    // The text goes in before the dialog reads its display, or it would read the old one.
    set_text(text);
    clearFocus();
    WZDialogQt* dialog = parent_dialog(this);
    if (dialog == nullptr)
        return;
    wzhandle_error(WZ_CATCH_VALUE(dialog->read_display(false)), 2);
}

void WZTextEditQt::set_focus()
{
    setFocus(Qt::OtherFocusReason);
}

void WZTextEditQt::clean_text()
{
    QTextCursor cursor = textCursor();
    if (cursor.selectionStart() == cursor.selectionEnd()) {
        set_text(wz_clean_paragraphs(get_text()));
        return;
    }
    const std::string selected = cursor.selectedText().toUtf8().toStdString();
    // The cursor is a copy but works on the same document, and insertText replaces what it has
    // selected, so no separate delete is needed.
    cursor.insertText(QString::fromStdString(wz_clean_paragraphs(selected)));
}

bool WZTextEditQt::event(QEvent* event)
{
    if (handle_event(event, pos(), hasFocus(), !textCursor().selectedText().isEmpty()))
        return true;
    if (event->type() == QEvent::ScrollPrepare || event->type() == QEvent::Scroll)
        event->accept();
    return QTextEdit::event(event);
}

void WZTextEditQt::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_M && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        clean_text();
    QTextEdit::keyPressEvent(event);
}

void WZTextEditQt::focusInEvent(QFocusEvent* event)
{
    // Only a tap takes this path: set_focus uses OtherFocusReason and so does not arm the timer
    // again.
    if (WZWindow::is_mobile() && event->reason() == Qt::MouseFocusReason) {
        const int fieldHeight = height() > 0 ? height() : 1;
        // A keyboard 300 high over a field 400 high gives 75 and opens the details editor; over a
        // field of 800 it gives 37 and the timer runs instead.
        const int keyboardPercent = static_cast<int>(QGuiApplication::inputMethod()->keyboardRectangle().height()) * 100
                                    / fieldHeight;
        if (m_detailsWindow && keyboardPercent > 50) {
            event->accept();
            const int value = WZ_CATCH_VALUE(
                WZDetailsEditQt::start(get_text(), placeholderText().toUtf8().toStdString(), parent_window(this),
                                       "1details_finished(string)", this));
            // Above 1 the base class never sees the event; otherwise the field takes the focus as
            // usual.
            if (wzhandle_error(value, 2) > 1)
                return;
        } else {
            // The keyboard is still coming up; take the focus once it is.
            QTimer::singleShot(50, this, SLOT(set_focus()));
        }
    }
    QTextEdit::focusInEvent(event);
}

void WZTextEditQt::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    refresh_field();
}

void WZTextEditQt::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    refresh_field();
}

std::ostream& operator<<(std::ostream& os, const WZTextEditQt& edit)
{
    edit.dump(os, 0);
    return os;
}
