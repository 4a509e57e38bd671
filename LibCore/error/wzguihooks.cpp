/*
 * Holds one atomic function pointer for each user interface service. The setters swap a pointer
 * and hand back the previous one; the callers load it and give a fixed answer when it is null.
 */
#include "LibCore/error/wzguihooks.h"

#include "LibCore/error/wzerrcodes.h"

#include <atomic>

namespace {
// Constant-initialised, so an installer running from another file's static
// initialiser finds them ready whatever the order.
std::atomic<WZErrorDialogFn> s_errorDialog{nullptr};
std::atomic<WZQuestionFn> s_question{nullptr};
std::atomic<WZActiveWindowFn> s_activeWindow{nullptr};
} // namespace

WZErrorDialogFn wz_set_error_dialog(WZErrorDialogFn show)
{
    return s_errorDialog.exchange(show);
}

WZQuestionFn wz_set_question(WZQuestionFn ask)
{
    return s_question.exchange(ask);
}

WZActiveWindowFn wz_set_active_window(WZActiveWindowFn find)
{
    return s_activeWindow.exchange(find);
}

int wz_show_error_dialog(const WZErrDetails& record, WZErrSeverity severity)
{
    // Loaded once into a local: with a second load, another thread could install nullptr between
    // the test and the call.
    const WZErrorDialogFn show = s_errorDialog.load();
    return show != nullptr ? show(record, severity) : WZErrC_ok;
}

bool wz_ask_question(const std::string& title, const std::string& text)
{
    const WZQuestionFn ask = s_question.load();
    return ask != nullptr && ask(title, text);
}

bool wz_active_window_name(std::string& name)
{
    const WZActiveWindowFn find = s_activeWindow.load();
    return find != nullptr && find(name);
}
