#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WZButtonBoxQt;
class WZDate;

// The invitation to write to the product's support: the logo, a line
// asking for feedback and an Email button that opens a new message to the
// application's contact address in the desktop's mail program. Opened on
// request (start) or on a schedule (check): five days after the first
// check, then every eight months.
class WZFeedbackQt : public WZDialogQt
{
    Q_OBJECT

public:
    // "FeedbackDate": the system value holding the day from which the next
    // scheduled invitation may show, written "10-Mar-2024" (date_text).
    static const std::string C_FeedbackParam;
    static constexpr int C_MinLogo = 10;
    static constexpr int C_MaxLogo = 256;

    explicit WZFeedbackQt(QWidget* parent);
    ~WZFeedbackQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Runs the dialog modally over parent; WZErrC_ok, or the value of a
    // failure to run it. The dialog deletes itself when it closes.
    static int start(QWidget* parent);
    // The schedule. A stored day that cannot be read (none yet, or text
    // that is no date_text) becomes today + 5 days and nothing shows.
    // Otherwise, unless firstOnly is set: once that day has begun, the
    // value moves 8 months ahead first (so that closing the dialog in any
    // way leaves the next invitation far off), then the dialog runs.
    static int check(QWidget* parent, bool firstOnly);

    // The stored form of a day: two-digit day, the English abbreviation of
    // the month and the year ("10-Mar-2024"), whatever the locale's names,
    // so that a change of language or of the locale's name setting cannot
    // make a stored value unreadable.
    static std::string date_text(const WZDate& date);
    // Reads date_text's form (the day may have one digit; the month's case
    // does not matter) as 00:00 of that day in the default zone. False, and
    // date untouched, for anything else.
    static bool read_date_text(const std::string& text, WZDate& date);

    QVBoxLayout* verticalLayout_4;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QVBoxLayout* verticalLayout_3;
    QHBoxLayout* iconLayout;
    QLabel* appIcon;
    QLabel* feedbackLabel;
    QFrame* emailFrame;
    QVBoxLayout* verticalLayout;
    QLabel* emailLabel;
    QHBoxLayout* horizontalLayout;
    QPushButton* emailButton;
    WZButtonBoxQt* buttonBox;

public slots:
    // A new message to the contact address with the subject "<application>
    // Feedback" and nothing else, then the dialog closes.
    void email_pressed();
    void close_pressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The logo fills the label's smaller side, within C_MinLogo..C_MaxLogo.
    void set_icon();
};

std::ostream& operator<<(std::ostream& os, const WZFeedbackQt& dialog);
