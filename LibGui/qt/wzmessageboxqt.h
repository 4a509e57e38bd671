#pragma once

#include "LibGui/base/wzmessagebox.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzmessageboxmqt.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <string>
#include <type_traits>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

// The modal message box of the desktop: a title, an icon, a message, hidden
// details and up to four buttons given by their keys (wzmessagebox.h). The
// first key's button stands rightmost. The box fits the screen it opens on:
// its message wraps to the screen's width (a path at its folders, a word
// too long for a line within itself), and its buttons stand one above the
// other when they do not fit side by side. The answer is the whole key of the
// pressed button; a button labelled "Details" shows or hides the details
// instead of answering.
//
// Preset answer, which a box closed without a press (Esc when no button
// holds it, the close control) keeps: the key marked "Escape" (the last one
// when several are); without one the first key; when the first key is
// empty, the first later key not marked "Default".
//
// The template forms hand the answer, with the ids or key they were given,
// to a member function of a receiver through a queued connection, so it
// runs once the box has closed; a box closed without a press sends nothing.
// On touch builds every form hands over to the overlay WZMessageBoxMQt.
class WZMessageBoxQt : public QDialog, public WZMessageBox
{
    Q_OBJECT

public:
    WZMessageBoxQt(const WZIdList& ids, const std::string& key, const std::string& title, const std::string& message,
                   const std::string& details, const std::string& button1, const std::string& button2,
                   const std::string& button3, const std::string& button4, const QIcon& icon, QWidget* parent);
    ~WZMessageBoxQt() override;
    void set_defaults(bool withBase = true);
    std::ostream& dump(std::ostream& os, int indent) const override;

    // Asks and waits; the pressed button's key, or the preset answer. Run as
    // a box of the window it is shown over (WZWindowHoldQt::Box), modal to
    // itself, and an end of the window (its Close, its Quit) closes it: ""
    // then, no answer.
    static std::string start(const std::string& title, const std::string& message, const std::string& details,
                             const std::string& button1, const std::string& button2, const std::string& button3,
                             const std::string& button4, const QIcon& icon, QWidget* parent);
    // start with the question icon, no details and no fourth button.
    static std::string question(const std::string& title, const std::string& message, const std::string& button1,
                                const std::string& button2, const std::string& button3, QWidget* parent);
    static std::string question(const std::string& title, const std::string& message, const std::string& button1,
                                const std::string& button2, QWidget* parent);
    static std::string question(const std::string& title, const std::string& message, const std::string& button1,
                                const std::string& button2, const std::string& button3, const std::string& button4,
                                QWidget* parent);
    // A notice with the single button C_Ok; returns once it is closed (on
    // touch builds at once).
    static void information(const std::string& title, const std::string& message, QWidget* parent);

    // The label, then "#Default", "#Escape", "#Tooltip:<tooltip>" and
    // "#Shortcut:<shortcut>" for those that are set, in that order.
    static std::string construct_key(const std::string& label, bool isDefault, bool isEscape,
                                     const std::string& tooltip, const std::string& shortcut);
    // The message and details of either box, shown as plain text: names
    // and messages come from documents, and markup in them (a picture of a
    // local file, a link) must neither be read nor followed.
    static void set_texts(QLabel& messageField, QTextBrowser& detailsField, const std::string& message,
                          const std::string& details);
    // Applies a key to a button. No label: hides the group, or the button
    // when there is no group. "Escape" makes the key the preset `result`;
    // a key without "Default" becomes it when `result` is still empty.
    static void setup_button(QPushButton& button, QWidget* group, const std::string& spec, std::string& result);

    // True (after toggling the details) when the button is a Details button.
    bool handle_details(QPushButton* button);
    // sig_complete_id when exactly one id is held, then the list and key
    // signals.
    void do_emit();
    int update_display();
    // The answer signals of either box, in their order.
    template <class Box>
    static void emit_answer(Box& box, const std::string& result, const WZIdList& ids, const std::string& key)
    {
        if (ids.size() == 1)
            emit box.sig_complete_id(result, ids[0]);
        emit box.sig_complete_idlist(result, ids);
        emit box.sig_complete_key(result, key);
    }

    const std::string& get_result() const { return m_result; }

    struct Form
    {
        QVBoxLayout* verticalLayout;
        QFrame* messageFrame;
        QHBoxLayout* horizontalLayout_6;
        QLabel* iconLabel;
        QLabel* messageField;
        QTextBrowser* detailsField;
        QFrame* buttonFrame;
        QHBoxLayout* horizontalLayout_2;
        QWidget* buttonGroup[4];
        QPushButton* button[4];
    };
    const Form& form() const { return m_form; }

    // The answer forms: a member function of `receiver` gets the answer and
    // the id, the id list or the key.
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void start(const WZId& id, R* receiver, F slot, const std::string& title, const std::string& message,
                      const std::string& details, const std::string& button1, const std::string& button2,
                      const std::string& button3, const std::string& button4, const QIcon& icon, QWidget* parent)
    {
        WZIdList ids;
        ids.add(id);
        run_answering(ids, "", receiver, slot, &WZMessageBoxQt::sig_complete_id, &WZMessageBoxMQt::sig_complete_id,
                      title, message, details, button1, button2, button3, button4, icon, parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void start(const WZIdList& ids, R* receiver, F slot, const std::string& title, const std::string& message,
                      const std::string& details, const std::string& button1, const std::string& button2,
                      const std::string& button3, const std::string& button4, const QIcon& icon, QWidget* parent)
    {
        run_answering(ids, "", receiver, slot, &WZMessageBoxQt::sig_complete_idlist,
                      &WZMessageBoxMQt::sig_complete_idlist, title, message, details, button1, button2, button3,
                      button4, icon, parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void start(const std::string& key, R* receiver, F slot, const std::string& title, const std::string& message,
                      const std::string& details, const std::string& button1, const std::string& button2,
                      const std::string& button3, const std::string& button4, const QIcon& icon, QWidget* parent)
    {
        run_answering(WZIdList(), key, receiver, slot, &WZMessageBoxQt::sig_complete_key,
                      &WZMessageBoxMQt::sig_complete_key, title, message, details, button1, button2, button3, button4,
                      icon, parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void question(const WZId& id, R* receiver, F slot, const std::string& title, const std::string& message,
                         const std::string& button1, const std::string& button2, QWidget* parent)
    {
        start(id, receiver, slot, title, message, "", button1, button2, "", "", question_icon(), parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void question(const WZIdList& ids, R* receiver, F slot, const std::string& title, const std::string& message,
                         const std::string& button1, const std::string& button2, QWidget* parent)
    {
        start(ids, receiver, slot, title, message, "", button1, button2, "", "", question_icon(), parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void question(R* receiver, F slot, const std::string& title, const std::string& message,
                         const std::string& button1, const std::string& button2, const std::string& button3,
                         QWidget* parent)
    {
        start(WZId(), receiver, slot, title, message, "", button1, button2, button3, "", question_icon(), parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void question(R* receiver, F slot, const std::string& title, const std::string& message,
                         const std::string& button1, const std::string& button2, QWidget* parent)
    {
        start(WZId(), receiver, slot, title, message, "", button1, button2, "", "", question_icon(), parent);
    }
    template <class R, class F, class = std::enable_if_t<std::is_member_function_pointer<F>::value>>
    static void information(R* receiver, F slot, const std::string& title, const std::string& message, QWidget* parent)
    {
        start(WZId(), receiver, slot, title, message, "", C_Ok, "", "", "", question_icon(), parent);
    }

signals:
    void sig_complete_id(std::string result, WZId id);
    void sig_complete_idlist(std::string result, WZIdList id);
    void sig_complete_key(std::string result, std::string key);

private slots:
    void on_button1_pressed();
    void on_button2_pressed();
    void on_button3_pressed();
    void on_button4_pressed();

protected:
    // The framed button takes the keys again once the box is shown: the
    // window system's activation may give them to another button first.
    void showEvent(QShowEvent* event) override;

private:
    static QIcon question_icon();
    void setup_form();
    // Gives the keys to the button the box frames first.
    void frame_default();
    // Sizes the box to its content within the free area of its screen.
    void fit_to_screen();
    void button_pressed(int index);

    // Runs the box modally, as a box of the window it is shown over
    // (WZWindowHoldQt::Box): modal to itself, and an end of the window
    // closes it without an answer.
    static void run(QDialog& box);
    // Desktop: a box on the heap, run modally, released once closed. Touch:
    // an overlay over the parent's window, left to answer on its own.
    template <class R, class F, class Signal, class MSignal>
    static void run_answering(const WZIdList& ids, const std::string& key, R* receiver, F slot, Signal signal,
                              MSignal touchSignal, const std::string& title, const std::string& message,
                              const std::string& details, const std::string& button1, const std::string& button2,
                              const std::string& button3, const std::string& button4, const QIcon& icon,
                              QWidget* parent)
    {
        if (WZWindow::is_mobile()) {
            WZMessageBoxMQt* box = WZMessageBoxMQt::show_over(ids, key, message, details, button1, button2, button3,
                                                              button4, icon, parent);
            QObject::connect(box, touchSignal, receiver, slot, Qt::QueuedConnection);
            return;
        }
        QPointer<WZMessageBoxQt> box(
            new WZMessageBoxQt(ids, key, title, message, details, button1, button2, button3, button4, icon, parent));
        QObject::connect(box.data(), signal, receiver, slot, Qt::QueuedConnection);
        box->update_display();
        run(*box);
        // The answer is already queued with its own copies of the texts.
        delete box.data();
    }

    Form m_form;
    std::string m_button[4];
    std::string m_result;
    WZIdList m_ids;
    std::string m_key;
};
