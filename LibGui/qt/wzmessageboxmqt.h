#pragma once

#include "LibGui/qt/wzwindowqt.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QIcon>
#include <QWidget>

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

// The message box of touch builds: a child widget laid over the whole
// window, a white veil with a green-bordered panel holding the icon, the
// message, the hidden details and up to four buttons stacked top to bottom
// (the first key's at the top). Keys, the preset answer, the Details toggle
// and the answer signals are those of WZMessageBoxQt. It never blocks its
// creator; a click on an answering button emits the answer, then the box
// closes and deletes itself. Closed any other way it emits nothing.
class WZMessageBoxMQt : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    WZMessageBoxMQt(const WZIdList& ids, const std::string& key, const std::string& message, const std::string& details,
                    const std::string& button1, const std::string& button2, const std::string& button3,
                    const std::string& button4, const QIcon& icon, QWidget* parent);
    ~WZMessageBoxMQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Builds a box over the window of `parent`, shows it sized to that
    // window and returns it at once.
    static WZMessageBoxMQt* show_over(const WZIdList& ids, const std::string& key, const std::string& message,
                                      const std::string& details, const std::string& button1,
                                      const std::string& button2, const std::string& button3,
                                      const std::string& button4, const QIcon& icon, QWidget* parent);
    // The blocking question: shows a box over the parent's window and waits
    // for a click; the pressed key, or the preset answer when the box is
    // closed or destroyed without one.
    static std::string start(const std::string& message, const std::string& details, const std::string& button1,
                             const std::string& button2, const std::string& button3, const std::string& button4,
                             const QIcon& icon, QWidget* parent);

    bool handle_details(QPushButton* button);
    void do_emit();
    // Gives the first button the keyboard focus.
    int update_display();

    const std::string& get_result() const { return m_result; }

    struct Form
    {
        QVBoxLayout* verticalLayout_3;
        QFrame* borderFrame;
        QVBoxLayout* verticalLayout_2;
        QHBoxLayout* horizontalLayout_3;
        QFrame* mainFrame;
        QVBoxLayout* verticalLayout;
        QHBoxLayout* horizontalLayout_2;
        QLabel* iconLabel;
        QLabel* messageField;
        QTextBrowser* detailsField;
        QVBoxLayout* buttonLayout;
        QPushButton* button[4];
    };
    const Form& form() const { return m_form; }

signals:
    void sig_complete_id(std::string result, WZId id);
    void sig_complete_idlist(std::string result, WZIdList id);
    void sig_complete_key(std::string result, std::string key);

private slots:
    void button1_pressed();
    void button2_pressed();
    void button3_pressed();
    void button4_pressed();

private:
    void setup_form();
    void button_pressed(int index);

    Form m_form;
    std::string m_button[4];
    std::string m_result;
    WZIdList m_ids;
    std::string m_key;
};
