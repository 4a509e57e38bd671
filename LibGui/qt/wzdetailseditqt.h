#pragma once

#include <string>

class QWidget;

// The full-window editor of one multi-line text on a phone or tablet, which
// a text field opens instead of editing in place when the on-screen
// keyboard would leave too little of it in view.
//
// Least form: the editor itself is not built yet. start opens nothing and
// answers WZErrC_okCancel, a plain no (no error record), so that the field
// goes on to edit in place. The desktop build never calls it.
class WZDetailsEditQt
{
public:
    // Opens the editor on `text` (showing `placeholder` while it is empty)
    // over `parent`; the edited text goes to the receiver's slot ("1" and
    // the signature, taking a std::string).
    static int start(const std::string& text, const std::string& placeholder, QWidget* parent, const std::string& slot,
                     QWidget* receiver);
};
