#pragma once

#include <QFrame>

#include <string>

class QBoxLayout;
class QPushButton;
class WZWindow;

// The button strip of dialogs: a frame with a row of buttons. Slots are
// given in Qt's SLOT text form ("1" and the signature).
class WZButtonBoxQt : public QFrame
{
    Q_OBJECT

public:
    explicit WZButtonBoxQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WZButtonBoxQt() override;

    // A push button showing `text` (or the picture `icon` when the text is
    // empty), with the tool tip and the shortcut when not empty, its
    // clicked() connected to the receiver's slot when both are given;
    // before all items with atStart, else after them. An empty strip first
    // gets a stretch on that side; later a stretch is added there only with
    // `spacer` and when the end item is not one already.
    QPushButton* add_button(const std::string& text, const std::string& icon, const std::string& tooltip, bool atStart,
                            bool spacer, const std::string& slot, const std::string& shortcut, QObject* receiver);
    // "Ok" (the default button) and "Cancel".
    void add_okcancel(const std::string& okSlot, const std::string& cancelSlot, QWidget* receiver);
    // Records the manual page and summary on the window and adds "Help" (F1).
    QPushButton* add_help(WZWindow& window, const std::string& manual, const std::string& summary);
    // Links this strip to `other`; on the desktop `other` hides. Null
    // changes nothing. Returns this strip.
    WZButtonBoxQt* set_link(WZButtonBoxQt* other);
    WZButtonBoxQt* get_link() const { return m_link; }

    QPushButton* find_button(const std::string& text) const;

private:
    QBoxLayout* m_layout;
    WZButtonBoxQt* m_link;
};
