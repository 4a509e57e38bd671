#pragma once

#include "LibCore/error/wzerrortypes.h"

#include <string>

class WZErrDetails;

// What the core asks of the user interface, without depending on it: the
// GUI library installs these functions from static initialisers at start-up
// (it is linked whole-archive, so its installers always run), as classes and
// error codes register themselves. With none installed the core behaves as
// it does without a widget application: no dialog is shown, a question is
// answered no, and no window is active.

// Shows an error record modally; severity is the threshold from which the
// record counts as an error rather than a warning. Returns WZErrC_ok once
// the dialog is closed.
using WZErrorDialogFn = int (*)(const WZErrDetails& record, WZErrSeverity severity);
// Asks the user a yes-or-no question; true for yes.
using WZQuestionFn = bool (*)(const std::string& title, const std::string& text);
// Sets name to the object name of the program's active window; false when
// there is none or it cannot be asked from the calling thread.
using WZActiveWindowFn = bool (*)(std::string& name);

// Each installs its function (nullptr removes it) and returns the one it
// replaces, so that a test can put that back.
WZErrorDialogFn wz_set_error_dialog(WZErrorDialogFn show);
WZQuestionFn wz_set_question(WZQuestionFn ask);
WZActiveWindowFn wz_set_active_window(WZActiveWindowFn find);

// Each calls the installed function; safe from any thread.
// Without one: shows nothing and returns WZErrC_ok.
int wz_show_error_dialog(const WZErrDetails& record, WZErrSeverity severity);
// Without one: false, the answer of a question the user dismissed.
bool wz_ask_question(const std::string& title, const std::string& text);
// Without one: false, name unchanged.
bool wz_active_window_name(std::string& name);
