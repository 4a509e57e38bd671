#pragma once

#include <QDialog>

#include <string>

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;

// The question before a script opens a further address (its text from
// WZUrlCheck::question), modal, titled with the script's name; accepted
// only for Yes. WZScriptPrompterQt asks it, without a parent window.
//
// A document asks it, maybe while a child types answers into a practice
// run, so no stray key may answer it Yes: No is the default button and
// has the focus; Return, Enter, Escape, "n" (with any modifier) and
// closing the window answer No, wherever the focus is. Yes has no mnemonic
// and no shortcut and is never the default: it answers only to a click,
// or to Space once Tab has taken the focus to it. The two buttons are the
// only Tab stops, and the arrow keys move the focus nowhere (on a dialog's
// buttons they would take it from No to Yes, and Space there answered
// Yes). This one question so leaves the shared Yes/No box, whose Return
// and "y" answer Yes.
//
// The text is shown whole, as plain text: the box grows to all its lines,
// and scrolls only where the screen is too small for them.
class WZAddressQuestionQt : public QDialog
{
    Q_OBJECT

public:
    WZAddressQuestionQt(const std::string& title, const std::string& question, QWidget* parent = nullptr);
    ~WZAddressQuestionQt() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Holds the arrow keys on the buttons, which would move the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the text all the room its lines take, within the screen.
    void fit_to_screen();

    QLabel* m_text = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_yes = nullptr;
};
