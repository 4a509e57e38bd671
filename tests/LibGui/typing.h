// Typing into a field as a user does, for the widget tests.
#pragma once

#include <QCoreApplication>
#include <QInputEvent>
#include <QLineEdit>
#include <QTest>

namespace guitest {

// Into the field with all its text selected, then the keys: the first key
// replaces the selection, each key is one edit; no keys clear the field
// with one Backspace.
inline void type_over(QLineEdit* field, const char* keys)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    if (*keys == '\0')
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, keys);
}

// The input event, made at `stamp` milliseconds of the window system's
// clock (0: none), handed to `to` at once as the window system hands input
// over: spontaneous, carrying its own stamp (Qt's test typing stamps a key
// with the moment it is handed over).
inline void hand_over(QObject& to, QInputEvent& event, unsigned long stamp)
{
    event.setTimestamp(stamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(&to, &event);
}

} // namespace guitest
