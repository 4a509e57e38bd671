#pragma once

#include "LibGui/qt/wzcompleterqt.h"
#include "LibGui/qt/wzdialogqt.h"

#include <string>
#include <vector>

class QFrame;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLabelQt;
class WZLineEditQt;
class WZTreeWidgetQt;

// The type-ahead chooser of touch builds: a text field over the list of
// the completer's choices that contain what is typed (case ignored), or all
// of them with the completer's show-all flag. It answers exactly once
// through `selected`, then closes: a picked row answers its choice, Ok the
// typed text (whether or not it is a choice), Cancel the text it was opened
// with. The desktop's line edits use Qt's own pop-up instead.
class WZCompleterBoxQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The signal's argument type by the name the slot texts use.
    using string = std::string;

    // `slot` names a slot of parent taking a const std::string reference
    // ("1completer_chosen( const string& )"), connected to `selected`; an
    // empty one connects nothing. The dialog parent is the nearest dialog
    // at or above parent, if any; the completer is copied.
    WZCompleterBoxQt(const std::string& title, const std::string& text, const WZCompleterQt& completer,
                     const std::string& slot, QWidget* parent);
    ~WZCompleterBoxQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // Lists the choices for the field's text.
    int update_display() override;

    // Shows the box without waiting; the answer comes through the slot.
    // WZErrC_ok, or, when the slot cannot be connected, the warning "Could
    // not connect ..." and no box (an answer could reach no one).
    static int start(const std::string& title, const std::string& text, const WZCompleterQt& completer,
                     const std::string& slot, QWidget* parent);

    // The choices listed now; row i shows element i.
    const std::vector<std::string>& get_choices() const { return m_choices; }

    QVBoxLayout* verticalLayout_2;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QVBoxLayout* verticalLayout;
    WZLabelQt* titleLabel;
    WZLineEditQt* textField;
    WZTreeWidgetQt* list;
    WZButtonBoxQt* buttonBox;

signals:
    void selected(const string& result);

public slots:
    void list_selected();
    void ok_pressed();
    void cancel_pressed();
    void text_changed(const QString& text);

protected:
    // Escape in the text field answers as Cancel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sends the answer unless one was sent, then ends the box.
    void answer(const std::string& result, int code);

    std::string m_initialText;
    WZCompleterQt m_completer;
    std::vector<std::string> m_choices;
    bool m_answered;
    // The connection of `selected` to the caller's slot.
    int m_connected;
};

std::ostream& operator<<(std::ostream& os, const WZCompleterBoxQt& box);
