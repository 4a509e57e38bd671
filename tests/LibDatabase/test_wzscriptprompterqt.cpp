// The standard input dialogs behind script prompts (offscreen).
//   WZScriptPrompterQt - text entry and choice list, answered and cancelled;
//                        labels shown as plain text; a script run through
//                        the real dialogs: Cancel ends it, the time the
//                        dialog is open does not count; a label of
//                        millions of characters shown cut, within the screen
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzscriptprompterqt.h"
#include "tests/LibDatabase/programprompter.h"
#include "tests/LibDatabase/shortlimits.h"

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Acts on the dialog once it is open, after the delay.
void when_open(const std::function<void(QInputDialog&)>& act, int delayMs = 0)
{
    QTimer::singleShot(delayMs, [act] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            act(*dialog);
    });
}

// The label the dialog shows.
const QLabel* label_of(const QInputDialog& dialog)
{
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == dialog.labelText())
            return label;
    return nullptr;
}

// Answers every input dialog that opens while it lives, one call each.
class Answerer
{
public:
    explicit Answerer(std::function<void(QInputDialog&)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible())
                m_act(*dialog);
        });
        m_poll.start(10);
    }

private:
    std::function<void(QInputDialog&)> m_act;
    QTimer m_poll;
};

} // namespace

TEST(WZScriptPrompterQt, TheTextEntryShowsTitleLabelAndText)
{
    WZScriptPrompterQt prompter;
    std::string seen;
    when_open([&](QInputDialog& dialog) {
        seen = (dialog.windowTitle() + "|" + dialog.labelText() + "|" + dialog.textValue()).toStdString();
        dialog.setTextValue("typed");
        dialog.accept();
    });
    std::string answer;
    EXPECT_TRUE(prompter.prompt_text("Go", "Name?", "x", answer));
    EXPECT_EQ(seen, "Go|Name?|x");
    EXPECT_EQ(answer, "typed");
    when_open([](QInputDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(prompter.prompt_text("Go", "Name?", "x", answer));
}

TEST(WZScriptPrompterQt, TheChoiceListPreselectsTheCurrentItem)
{
    WZScriptPrompterQt prompter;
    std::string seen;
    when_open([&](QInputDialog& dialog) {
        seen = (dialog.textValue() + (dialog.isComboBoxEditable() ? "|e" : "")).toStdString();
        dialog.accept();
    });
    std::string answer;
    EXPECT_TRUE(prompter.prompt_choice("Go", "Pick", {"a", "b"}, 1, true, answer));
    EXPECT_EQ(seen, "b|e");
    EXPECT_EQ(answer, "b");
}

// A label from the document was rendered as rich text: an image of a
// local file was read and shown.
TEST(WZScriptPrompterQt, LabelsArePlainText)
{
    const std::string markup = "<img src=\"/dev/zero\"> <b>bold</b>";
    WZScriptPrompterQt prompter;
    std::string answer;
    for (const bool choice : {false, true}) {
        SCOPED_TRACE(choice ? "choice" : "text");
        bool plain = false;
        QString shown;
        when_open([&](QInputDialog& dialog) {
            const QLabel* label = label_of(dialog);
            plain = label && label->textFormat() == Qt::PlainText;
            shown = label ? label->text() : QString();
            dialog.accept();
        });
        if (choice)
            prompter.prompt_choice(markup, markup, {"a"}, 0, false, answer);
        else
            prompter.prompt_text(markup, markup, "", answer);
        EXPECT_TRUE(plain);
        EXPECT_EQ(shown.toStdString(), markup);
    }
}

// Nothing installed the prompter: every prompt of a script came back at
// once as cancelled, and a cancel let the script go on.
TEST(WZScriptPrompterQt, AScriptAsksThroughTheRealDialogs)
{
    const dbtest::ProgramPrompter installed;
    WZDBObject object;
    WZDBScript script("Ask", "var n = 0;\nwhile (true) { WZPromptText('Name ' + n, ''); n++; }");
    int asked = 0;
    const Answerer answerer([&](QInputDialog& dialog) {
        if (++asked < 3)
            dialog.accept();
        else
            dialog.reject();
    });
    EXPECT_EQ(script.run(object, false), WZErrC_okCancel);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(script.get_error_text(), "Error: " + WZScriptWatch::C_CancelledMessage);
    EXPECT_EQ(script.get_error_line(), 2);
}

TEST(WZScriptPrompterQt, TheTimeADialogIsOpenDoesNotCount)
{
    // Open four times the limit; the limit holds the hand-over to the
    // script's worker on a loaded machine.
    const dbtest::ShortLimits limits(300, 300);
    const dbtest::ProgramPrompter installed;
    WZDBObject object;
    WZDBScript script("Ask", "WZPromptChoice('Pick', 'a,b', 'b');");
    bool open = false;
    when_open(
        [&](QInputDialog& dialog) {
            open = true;
            dialog.accept();
        },
        1200);
    EXPECT_EQ(script.run(object, false), WZErrC_ok);
    EXPECT_TRUE(open);
    EXPECT_EQ(script.get_error_text(), "");
}

// WZPromptText with a label of 3 M characters froze the window 19 s before
// the prompt showed, wider than the screen; a choice of a million items
// 11 s. What the dialog lays out is counted: a label of some lines, choices
// of one line each, and the dialog within the screen.
TEST(WZScriptPrompterQt, AHugeLabelIsShownCutWithinTheScreen)
{
    const dbtest::ProgramPrompter installed;
    WZDBObject object;
    const struct
    {
        const char* name;
        std::string code;
    } rows[] = {
        {"one line", "var s = 'x'; for (var i = 0; i < 21; i++) s += s; // 2 M\n"
                     "s += s.substring(0, 1000000);\nWZPromptText(s, s);"},
        {"words", "var s = 'a word '; for (var i = 0; i < 19; i++) s += s;\nWZPromptText(s, '');"},
        {"lines", "var s = 'line\\n'; for (var i = 0; i < 20; i++) s += s;\nWZPromptText(s, '');"},
        {"choices", "var s = 'x'; for (var i = 0; i < 11; i++) s += s; // 2 k\n"
                    "WZPromptChoice(s + s + s, new Array(1001).join(s + ','), s);"},
    };
    const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool shown = false;
        int labelChars = -1;
        int widest = -1;
        int itemChars = 0;
        int items = 0;
        // Until it shows, in the processor time of the program and the
        // worker that made the texts, which a loaded machine does not
        // stretch.
        EXPECT_TRUE(WZScriptWorker::start());
        const dbtest::CodeTime time;
        long long shownMs = -1;
        const Answerer answerer([&](QInputDialog& dialog) {
            if (shown)
                return;
            shown = true;
            shownMs = time.both();
            const QLabel* label = label_of(dialog);
            labelChars = label != nullptr ? label->text().size() : -1;
            widest = dialog.sizeHint().width();
            if (const QComboBox* box = dialog.findChild<QComboBox*>()) {
                items = box->count();
                for (int i = 0; i < box->count(); ++i)
                    itemChars = std::max(itemChars, static_cast<int>(box->itemText(i).size()));
            }
            dialog.reject();
        });
        WZDBScript script("Ask", row.code);
        (void)script.run(object, false);
        ASSERT_TRUE(shown) << script.get_error_text();
        EXPECT_LT(shownMs, 5000) << "the prompt showed at once (a bound generous for the sanitizers)";
        EXPECT_GT(labelChars, 0);
        EXPECT_LE(labelChars, 20 * 81) << "at most 20 lines of 80 characters";
        EXPECT_LE(widest, screenWidth) << "the dialog fits the screen";
        EXPECT_LE(items, 1000);
        EXPECT_LE(itemChars, 81);
    }
}
