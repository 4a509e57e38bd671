#pragma once

#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerrortypes.h"
#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class WZTextBrowserQt;
class WZTextEditQt;
class WZWrappedTextQt;

// The error dialog that ends an error chain in the user interface: the
// application's logo and name, a title and icon by the record's severity
// ("Error" for an error, "Fatal Error" for a fatal one, "Warning"
// otherwise), the user's message and, on demand, the system details with
// the trail of locations. Report turns to a page where the user adds text
// and Send hands an error report to the desktop's mail program.
//
// Message, details and the report are shown as plain text: they carry file
// names, server replies and text from other machines, which must not turn
// into markup or links. The message wraps (a path at its folders) and can
// be selected with the mouse.
//
// The dialog fits the screen it opens on, as a message box does: its usual
// width or the screen's, whichever is less; the buttons one above the
// other when a row of them is wider than that; as high as the page shown
// (the message, its details when open, or the report page) takes, and no
// higher than the screen, a message too tall for it scrolling down in its
// place with the buttons in view. On a phone or tablet the window's panel
// gives it its place.
//
// When the record's severity reaches the threshold given to start, OK and
// Send also end the event loop (queued, so the caller's chain unwinds
// first) with the record's value, which the entry turns into a failure
// status. Escape and the window's close control only close the dialog.
class WZErrorQt : public WZDialogQt
{
    Q_OBJECT

public:
    WZErrorQt(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent);
    ~WZErrorQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    // OK, framed as the default, has the keys as the dialog opens: Return
    // closes it, and the report form opens only by Report's own frame or a
    // click.
    void take_focus() override;

    // Shows the record modally; WZErrC_ok once the dialog has closed. Run
    // as a box of the window it is shown over (WZWindowHoldQt::Box), modal
    // to itself: an end of the window (its Close, its Quit) closes it (no
    // OK, so it ends nothing itself), and one known before keeps it from
    // showing.
    static int start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent);

    // The report's subject and body for the text the user typed.
    std::string report_subject() const;
    std::string report_body(const std::string& typed) const;

    struct Form
    {
        QVBoxLayout* verticalLayout_3;
        QFrame* frame;
        QHBoxLayout* horizontalLayout_4;
        QLabel* appIcon;
        QLabel* appLabel;
        QStackedWidget* stack;
        QWidget* mainPage;
        QVBoxLayout* verticalLayout_2;
        QHBoxLayout* horizontalLayout_2;
        QLabel* iconLabel;
        QVBoxLayout* verticalLayout;
        WZWrappedTextQt* errorField;
        WZTextBrowserQt* detailsField;
        QHBoxLayout* horizontalLayout;
        QPushButton* reportButton;
        QPushButton* detailsButton;
        QPushButton* okButton;
        QWidget* reportPage;
        QVBoxLayout* verticalLayout_5;
        QVBoxLayout* verticalLayout_4;
        QLabel* reportLabel;
        WZTextEditQt* reportField;
        QHBoxLayout* horizontalLayout_3;
        QPushButton* sendButton;
        QPushButton* reportCancelButton;
    };
    const Form& form() const { return m_form; }

signals:
    // OK or Send on a record that reaches the threshold.
    void end_requested();

public slots:
    void ok_pressed();
    void details_pressed();
    void report_pressed();
    void send_pressed();
    void cancel_pressed();

protected:
    // The error dialog keeps no geometry: storing it can fail (a settings
    // file that cannot be written is just what start-up reports here), and
    // that failure would open this dialog again from inside itself.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setup_form();
    // Sizes the dialog to its page and the screen (see above), and keeps it
    // inside the screen once shown.
    void fit_to_screen();

    Form m_form;
    WZErrDetails m_details;
    WZErrSeverity m_exitSeverity;
    // The message is in a place of its own that scrolls down.
    bool m_messageScrolls = false;
};
