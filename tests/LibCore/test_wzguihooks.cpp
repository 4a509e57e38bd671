// The core's hooks to the user interface, with fakes in place of the GUI's.
//
//   WithoutHooks...   the error chain ends quietly, a record names no window,
//                     a question is answered no (the self-test copies
//                     nothing);
//   Installed...      the dialog gets the newest record and the threshold
//                     (not when the registry's dialog is off) with no record
//                     left pending while it runs, a record names
//                     the active window, the self-test copies a missing
//                     expected file only on yes.
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/selftest/wzselftest.h"
#include "tests/LibCore/test_wzerror_support.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the fakes were given, and how the question fake answers. The hooks
// are plain function pointers, so the fakes keep this in one static place.
struct Seen
{
    std::vector<std::string> dialogs; // system text of each record shown
    WZErrSeverity dialogSeverity = WZErrSeverityLog;
    bool pendingWhileShown = false;     // a record was pending while a dialog ran
    std::vector<std::string> questions; // title, "|", text
    bool answer = false;
};
Seen s_seen;

int fake_dialog(const WZErrDetails& record, WZErrSeverity severity)
{
    s_seen.dialogs.push_back(record.get_details(WZErrAspectSystem));
    s_seen.dialogSeverity = severity;
    s_seen.pendingWhileShown = s_seen.pendingWhileShown || get_wzerror()->is_error();
    return WZErrC_ok;
}

bool fake_question(const std::string& title, const std::string& text)
{
    s_seen.questions.push_back(title + "|" + text);
    return s_seen.answer;
}

bool fake_window(std::string& name)
{
    name = "practice";
    return true;
}

// Puts the given hooks (nullptr for none) in place of the installed ones for
// its lifetime, with a clean record of what they saw.
class HookGuard
{
public:
    HookGuard(WZErrorDialogFn dialog, WZQuestionFn question, WZActiveWindowFn window)
        : m_dialog(wz_set_error_dialog(dialog))
        , m_question(wz_set_question(question))
        , m_window(wz_set_active_window(window))
    {
        s_seen = Seen();
    }
    ~HookGuard()
    {
        wz_set_error_dialog(m_dialog);
        wz_set_question(m_question);
        wz_set_active_window(m_window);
    }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    WZErrorDialogFn m_dialog;
    WZQuestionFn m_question;
    WZActiveWindowFn m_window;
};

// Runs the self-test's comparison step in dir with the expected listing
// missing; true when the harness created it from the result.
bool selftest_copies_missing_expected_file(const std::string& dir)
{
    wztest::write_file(dir + "/test.str", "result\n");
    wztest::write_file(dir + "/test.fhn", "checks\n");
    wztest::write_file(dir + "/gold.fhn", "checks\n");
    setenv("DIFFER", "true", 1);
    WZSelftest harness(dir, true);
    EXPECT_EQ(harness.diff(), 0);
    unsetenv("DIFFER");
    return QFile::exists(QString::fromStdString(dir + "/gold.str"));
}

} // namespace

TEST(WZGuiHooks, WithoutHooksTheCoreAsksNothingOfTheUser)
{
    CapturedErrors errors;
    HookGuard none(nullptr, nullptr, nullptr);

    const int value = wzwarning(WZErrC_Error, "h.cpp:1", "quiet");
    ASSERT_TRUE(get_wzerror()->is_error());
    EXPECT_EQ(get_wzerror()->error_details()->get_extra(), "");
    EXPECT_EQ(wzhandle_error(value, WZErrSeverityError), WZErrSeverityWarning);
    EXPECT_FALSE(get_wzerror()->is_error());

    std::string name = "unchanged";
    EXPECT_FALSE(wz_active_window_name(name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(wz_ask_question("Title", "Text?"));
    EXPECT_FALSE(selftest_copies_missing_expected_file(wztest::temp_dir()));
}

TEST(WZGuiHooks, InstalledDialogGetsTheNewestRecordAndTheThreshold)
{
    CapturedErrors errors;
    HookGuard fakes(&fake_dialog, &fake_question, &fake_window);

    wzwarning(WZErrC_Error, "h.cpp:1", "older");
    const int value = wzwarning(WZErrC_Error, "h.cpp:2", "newest");
    EXPECT_EQ(get_wzerror()->error_details()->get_extra(), "Active Window: practice");
    EXPECT_EQ(wzhandle_error(value, WZErrSeverityFatal), WZErrSeverityWarning);
    EXPECT_EQ(s_seen.dialogs, std::vector<std::string>{"newest"});
    EXPECT_EQ(s_seen.dialogSeverity, WZErrSeverityFatal);
    EXPECT_FALSE(get_wzerror()->is_error());
    // The dialog's own event loop runs other code (a window's timers): none
    // of it finds the record pending, as a failure of its own to act on.
    EXPECT_FALSE(s_seen.pendingWhileShown) << "the record was still pending while the dialog ran";

    // With the registry's dialog turned off the chain ends without it.
    get_wzerror()->set_errorui(false);
    wzhandle_error(wzwarning(WZErrC_Error, "h.cpp:3", "unseen"), WZErrSeverityError);
    get_wzerror()->set_errorui(true);
    EXPECT_EQ(s_seen.dialogs.size(), 1u);
}

TEST(WZGuiHooks, SelftestCopiesAMissingExpectedFileOnlyOnYes)
{
    const struct
    {
        const char* name;
        WZQuestionFn question;
        bool answer;
        size_t asked;
        bool copied;
    } rows[] = {
        {"no question installed", nullptr, false, 0, false},
        {"answered no", &fake_question, false, 1, false},
        {"answered yes", &fake_question, true, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HookGuard hooks(nullptr, row.question, nullptr);
        s_seen.answer = row.answer;
        const std::string dir = wztest::temp_dir();
        EXPECT_EQ(selftest_copies_missing_expected_file(dir), row.copied);
        ASSERT_EQ(s_seen.questions.size(), row.asked);
        if (row.asked > 0) {
            EXPECT_EQ(s_seen.questions[0], "Missing File|" + dir + "/gold.str is missing.   Copy?");
        }
    }
}
