// The standard input dialogs behind script prompts (offscreen).
//   WZScriptPrompterQt - text entry and choice list, answered and cancelled
#include "LibDatabase/qt/wzscriptprompterqt.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the dialog once it is open.
void when_open(const std::function<void(QInputDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            act(*dialog);
    });
}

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
