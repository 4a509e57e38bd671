#pragma once

#include "LibProcess/process/wzprocess.h"

#include <QtGui/QIcon>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QTextBrowser;
class QVBoxLayout;

// A runner that is its own progress window: the elapsed time, the child's
// log (shown as plain text, following new lines unless the user holds the
// scroll bar up), a progress bar, a line whose text goes to the child's
// input, and Hide and Cancel. Questions of the child are asked in a choice
// box; a failure is reported in a "Process Error" box and leaves the dialog
// open with a Close button. Modal, embedded in another window, or hidden
// (until the run has lasted a given time).
class WZProcessQt : public WZProcess
{
    Q_OBJECT

public:
    struct Form
    {
        QVBoxLayout* vboxLayout;
        QLabel* elapsedTime;
        QTextBrowser* logField;
        QLineEdit* inputField;
        QProgressBar* progressBar;
        QHBoxLayout* hboxLayout;
        QPushButton* hideButton;
        QSpacerItem* spacerItem;
        QPushButton* cancelButton;
    };

    WZProcessQt(E_CloseType closeType, bool embedded, QWidget* parent);
    WZProcessQt(const WZProcessQt& other);
    ~WZProcessQt() override;
    WZProcessQt& operator=(const WZProcessQt& other);
    bool operator==(const WZProcessQt& other) const;
    bool operator!=(const WZProcessQt& other) const { return !(*this == other); }
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    void set_hidden(bool hidden);
    // Hidden until a report after the run has lasted longer than seconds.
    void set_maximise_time(int seconds);
    QIcon get_icon() const;
    const Form& form() const { return m_form; }

signals:
    void processClosed();
    void processState();

public slots:
    void on_cancelButton_pressed();
    void on_hideButton_pressed();
    void on_inputField_returnPressed();
    void sliderPressed();

protected:
    void start_blocking() override;
    void on_progress_changed(double percent, const WZDuration& elapsed, const std::string& text) override;
    int on_complete(E_ProcessStatus status) override;
    std::string on_prompt() override;

private:
    void setup_form();
    void show_restored();
    void close_dialog();
    void show_log(const std::string& text);

    Form m_form;
    bool m_embedded;
    E_CloseType m_closeType;
    bool m_hideDialog;
    bool m_restored;
    bool m_sliderPressed;
    int m_maximiseTime;
    // How much of the log (get_log_total) the log field shows: only what
    // came since is added at a report.
    size_t m_shownTotal;
    QIcon m_commandIcon;
    QIcon m_alertIcon;
};
