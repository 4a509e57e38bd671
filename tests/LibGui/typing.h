// Typing into a field as a user does, for the widget tests.
#pragma once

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

} // namespace guitest
