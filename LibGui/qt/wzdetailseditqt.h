#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QVBoxLayout;
class WZButtonBoxQt;
class WZTextEditQt;

// The full-window editor of one multi-line plain text on a phone or
// tablet, which a text field opens instead of editing in place when the
// on-screen keyboard would leave too little of it in view. It answers
// through `details_finished`, at most once: the field's plain text after
// Ok, the starting text after Cancel; closing it otherwise answers nothing.
class WZDetailsEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The signal's argument type by the name the slot texts use.
    using string = std::string;

    WZDetailsEditQt(const std::string& text, const std::string& placeholder, QWidget* parent);
    ~WZDetailsEditQt() override;
    // Empties the texts (not the placeholder) and wires the buttons; the
    // editor's own field never opens another editor.
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // The text into the field; the placeholder only when it is empty.
    int update_display() override;

    // Opens the editor on `text` (showing `placeholder` while it is empty)
    // over `parent`; the answer goes to the receiver's slot ("1" and the
    // signature, taking a std::string). On the desktop it returns once the
    // editor has closed; WZErrC_ok, or the value of a failure to run it.
    static int start(const std::string& text, const std::string& placeholder, QWidget* parent, const std::string& slot,
                     QWidget* receiver);

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    WZTextEditQt* detailsField;
    WZButtonBoxQt* buttonBox;

signals:
    void details_finished(string text);

public slots:
    void ok_pressed();
    void cancel_pressed();

protected:
    // An editor of this kind under another form name, size and title.
    struct Form
    {
        const char* name;
        int width;
        int height;
        const char* title;
    };
    WZDetailsEditQt(const std::string& text, const std::string& placeholder, QWidget* parent, const Form& form);
    // Wires an editor's answer to the receiver's slot and runs it modally;
    // an editor nothing can hear is not shown.
    static int run(WZDetailsEditQt* editor, const std::string& slot, QWidget* receiver);
    // Sends one text and keeps the editor open.
    void hand_over(const std::string& text);

    // The starting text, and the text last taken from the field.
    std::string m_original;
    std::string m_modified;

private:
    // Sends the answer unless one was sent, then ends the editor.
    void finish(const std::string& text, int code);

    std::string m_placeholder;
    bool m_answered;
};

std::ostream& operator<<(std::ostream& os, const WZDetailsEditQt& editor);
