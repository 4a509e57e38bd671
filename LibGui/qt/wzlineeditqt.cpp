/*
 * Runs a one-line text field whose inline buttons, completer and touch bar depend on the platform
 * and the present text. Edits that emit textChanged, resizes and showing end in refresh_field,
 * which lays out the buttons again from the right edge. Cursor moves end in cursor_moved, whose
 * stored position lets quick_tap tell a tap that moved the cursor from one that did not. On mobile
 * the constructor adds a button that opens the completer's choices and answers into
 * completer_chosen; on the desktop the completer is attached to the field itself. Keys meant for
 * the parent go through send_to_parent.
 */
#include "LibGui/qt/wzlineeditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzcompleterboxqt.h"
#include "LibGui/qt/wzplatformmenuqt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <ostream>

WZLineEditQt::WZLineEditQt(QWidget* parent)
    : QLineEdit(parent)
    , WZGestureHandlerQt(true, this)
    , m_button(nullptr)
    , m_completerButton(nullptr)
    , m_clearButton(nullptr)
    , m_lastCursor(0)
    , m_focusSelect(false)
{
    set_defaults(false);
    if (WZWindow::is_mobile())
        add_completer_button();
    else
        setCompleter(&m_completer);
}

WZLineEditQt::~WZLineEditQt()
{
    // The completer is a member: Qt must not keep a pointer to it.
    setCompleter(nullptr);
}

void WZLineEditQt::set_defaults(bool)
{
    connect(this, &QLineEdit::textChanged, this, &WZLineEditQt::text_changed);
    connect(this, &QLineEdit::cursorPositionChanged, this, &WZLineEditQt::cursor_moved);
    set_platformmenu(false);
}

void WZLineEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLineEditQt", os, indent);
    std::ostream& out = d.write_heading("m_completer");
    m_completer.dump(out, d.get_indent() + 1);
    std::ostream& base = d.write_heading("Base Class");
    WZGestureHandlerQt::dump(base, d.get_indent() + 1);
}

bool WZLineEditQt::quick_tap(QPoint& point, bool)
{
    if (!get_platformmenu())
        return false;
    // m_lastCursor holds the position before the last move. If a tap takes the cursor from 3 to 7,
    // cursor_moved has stored 3, so 7 differs: 7 is stored and the tap is left to the field. A
    // second tap at 7 moves nothing, the two agree, and the bar is shown. With a selection the
    // comparison does not count.
    if (cursorPosition() != m_lastCursor && !hasSelectedText()) {
        m_lastCursor = cursorPosition();
        return false;
    }
    menu()->show_at(point, hasSelectedText());
    return true;
}

void WZLineEditQt::set_text(const std::string& text, bool block_signals)
{
    // Blocking also silences cursorPositionChanged, so m_lastCursor keeps its value from before
    // the new text.
    if (block_signals)
        blockSignals(true);
    setText(QString::fromStdString(text));
    if (block_signals)
        blockSignals(false);
}

std::string WZLineEditQt::get_text() const
{
    return text().toUtf8().toStdString();
}

void WZLineEditQt::set_readonly(bool readonly)
{
    setReadOnly(readonly);
    setFrame(!readonly);
    setStyleSheet(readonly ? "QLineEdit {background-color: transparent;}" : "QLineEdit {background-color: white;}");
    if (m_button != nullptr)
        m_button->setVisible(!readonly);
}

int WZLineEditQt::get_buttonwidth()
{
    return WZWindow::is_mobile() ? 25 : 20;
}

int WZLineEditQt::get_buttonheight()
{
    return WZWindow::is_mobile() ? 22 : 20;
}

QPushButton* WZLineEditQt::create_button()
{
    auto* button = new QPushButton(QString(), this);
    button->setFixedHeight(get_buttonheight());
    button->setFixedWidth(get_buttonwidth());
    // On the desktop a click on the button leaves the keyboard focus where it was, so typing can
    // go on in the field.
    if (!WZWindow::is_mobile())
        button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    // In a dialog, Return would otherwise press an auto-default button instead of serving the
    // field.
    button->setDefault(false);
    button->setAutoDefault(false);
    button->setStyleSheet(button->styleSheet() + "\nQPushButton {\npadding: 0px\n}");
    return button;
}

QPushButton* WZLineEditQt::make_icon_button(const char* icon)
{
    QPushButton* button = create_button();
    button->setIcon(QIcon(QString::fromUtf8(icon)));
    return button;
}

void WZLineEditQt::add_button(QPushButton* button)
{
    // The old button is deleted first, so `button` must not be the one already held. Null just
    // removes the present button, as the other methods test m_button before using it.
    delete m_button;
    m_button = button;
}

QPushButton* WZLineEditQt::add_icon_button(const std::string& icon, const std::string& slot, QWidget* receiver)
{
    QPushButton* button = make_icon_button(icon.c_str());
    add_button(button);
    // The slot name must have the form that SLOT() produces, with its leading code digit, because
    // it goes straight to the string-based connect. An empty name or a null receiver gives a
    // button without a connection.
    if (!slot.empty() && receiver != nullptr)
        connect(button, SIGNAL(clicked()), receiver, slot.c_str());
    return button;
}

void WZLineEditQt::add_completer_button()
{
    if (m_completerButton != nullptr)
        return;
    m_completerButton = make_icon_button(":/LibGui/images/32/Expand.png");
    connect(m_completerButton, &QPushButton::clicked, this, &WZLineEditQt::completer_button);
}

void WZLineEditQt::add_clear_button()
{
    m_clearButton = make_icon_button(":/LibGui/images/16/Close.png");
    if (text().isEmpty())
        m_clearButton->hide();
    connect(m_clearButton, &QPushButton::clicked, this, &WZLineEditQt::clear_pressed);
    refresh_field();
}

void WZLineEditQt::refresh_field()
{
    // For a field 200 pixels wide with three buttons of 20, the custom one goes to x = 200 - 20 -
    // 2 = 178 and offset becomes 24. The completer button goes to 154 with offset 48, and the
    // clear button to 130. The padding is then 48 + 20 = 68. A button that is absent or hidden for
    // want of choices or text adds nothing, so those after it move right.
    const int w = width();
    const int h = height();
    int offset = 0;
    // Each shown button sits left of those already placed.
    auto place = [&](QPushButton* button) {
        button->move(w - button->width() - 2 - offset, 0);
        button->show();
        if (h > 5)
            button->setMaximumHeight(h);
    };
    if (m_button != nullptr) {
        place(m_button);
        offset += m_button->width() + 4;
    }
    if (m_completerButton != nullptr) {
        if (m_completer.get_nchoices() < 1) {
            m_completerButton->hide();
        } else {
            place(m_completerButton);
            offset += m_completerButton->width() + 4;
        }
    }
    if (m_clearButton != nullptr) {
        if (text().isEmpty()) {
            m_clearButton->hide();
        } else {
            place(m_clearButton);
            offset += m_clearButton->width();
        }
    }
    setStyleSheet(QString("QLineEdit { padding-right: %1px; } ").arg(offset));
}

void WZLineEditQt::text_changed(QString)
{
    refresh_field();
}

void WZLineEditQt::cut_pressed()
{
    cut();
}

void WZLineEditQt::copy_pressed()
{
    copy();
}

void WZLineEditQt::paste_pressed()
{
    paste();
}

void WZLineEditQt::select_all_pressed()
{
    selectAll();
}

// Keeps the position that was left, not the new one; quick_tap depends on that to notice that the
// cursor has moved.
void WZLineEditQt::cursor_moved(int oldLoc, int)
{
    m_lastCursor = oldLoc;
}

void WZLineEditQt::completer_button()
{
    // The leading 1 is the code that SLOT() puts before a slot's name. A slot has no caller to
    // return an error to, so a failure to start the chooser is handled here.
    wzhandle_error(WZ_CATCH_VALUE(WZCompleterBoxQt::start("", get_text(), m_completer,
                                                          "1completer_chosen( const string& )", this)),
                   2);
}

void WZLineEditQt::completer_chosen(const string& value)
{
    // An empty answer leaves the field as it was. Otherwise the signal follows setText, so a
    // receiver that calls get_text already finds the chosen value.
    if (value.empty())
        return;
    setText(QString::fromStdString(value));
    emit completer_was_chosen();
}

void WZLineEditQt::clear_pressed()
{
    // On mobile the button may have taken the focus with the tap, so the field asks for it back;
    // if it had lost it, focusInEvent runs and emits focused() again.
    clear();
    if (m_clearButton != nullptr)
        m_clearButton->hide();
    setFocus(Qt::OtherFocusReason);
}

void WZLineEditQt::highlight_word()
{
    // The index i walks along with the cursor. In "x=42+y" with the cursor at 2 and nothing
    // selected, it passes 4 and 2 and stops at the plus sign, leaving "42" selected. On a blank or
    // at the end of the text neither branch runs and the selection stays as it is.
    const QString t = text();
    const int n = t.length();
    int i = cursorPosition();
    if (i < n && t.at(i).isLetterOrNumber()) {
        while (i < n && t.at(i).isLetterOrNumber()) {
            cursorForward(true, 1);
            ++i;
        }
    } else if (i < n && !t.at(i).isSpace()) {
        while (i < n && !t.at(i).isLetterOrNumber() && !t.at(i).isSpace()) {
            cursorForward(true, 1);
            ++i;
        }
    }
}

bool WZLineEditQt::event(QEvent* event)
{
    // Every key reaches the field as a key press: no window shortcut fires
    // while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (handle_event(event, pos(), hasFocus(), hasSelectedText()))
        return true;
    return QLineEdit::event(event);
}

void WZLineEditQt::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so that hasSelectedText() tells of the selection as the release
    // leaves it.
    QLineEdit::mouseReleaseEvent(event);
    if (WZWindow::is_mobile() && hasSelectedText() && get_platformmenu())
        menu()->show_at(mapToGlobal(QPoint(0, 0)), true);
}

void WZLineEditQt::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // With the field as the timer's context, the call is dropped if the field is destroyed within
    // the 100 milliseconds.
    QTimer::singleShot(100, this, &WZLineEditQt::highlight_word);
}

bool WZLineEditQt::send_to_parent(QKeyEvent* event)
{
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return false;
    event->ignore();
    QCoreApplication::sendEvent(parent, event);
    // Delivered once: Qt must not pass it to the parent again.
    event->accept();
    return true;
}

void WZLineEditQt::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        // Here both act, the field first and then the parent. Escape differs: once a parent has
        // been sent it, the field does not handle it.
        QLineEdit::keyPressEvent(event);
        send_to_parent(event);
        return;
    }
    // A field without a parent keeps Escape for itself.
    if (key == Qt::Key_Escape && send_to_parent(event))
        return;
    QLineEdit::keyPressEvent(event);
}

void WZLineEditQt::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus coming back from the completion popup neither selects nor
    // reports.
    if (!WZWindow::is_mobile() && event->reason() == Qt::PopupFocusReason)
        return;
    // The selection is made before focused() goes out, so receivers of the signal already see it.
    if (m_focusSelect)
        selectAll();
    emit focused();
}

void WZLineEditQt::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    refresh_field();
}

void WZLineEditQt::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // Choices put in through get_completer() do not refresh the field by themselves. Showing it
    // counts them anew, which can bring up the completer button or hide it.
    refresh_field();
}

std::ostream& operator<<(std::ostream& os, const WZLineEditQt& edit)
{
    edit.dump(os, 0);
    return os;
}
