#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QFrame;
class WZMainWindowQt;

// The first-run set-up dialog of a document window, for a user who has no
// data yet. For now it offers one way: "Create a new file" hands the
// application's default file to the window's file_new_selected(string)
// slot and ends with WZErrC_okCreate (a file operation was started);
// Escape or closing it ends with WZErrC_okCancel. It never loads a file
// itself. The window is a document window; only its slot is used, so that
// this dialog needs nothing of the database library.
class WZAmbrelLoadQt : public WZDialogQt
{
    Q_OBJECT

public:
    using string = std::string;

    enum E_StartMode { E_FirstRun = 0, E_ICloud = 1, E_GoogleDrive = 2, E_ShareFolder = 3 };

    // Creates the dialog over parent and runs it modally; WZErrC_ok, or
    // the warning of the run. Its result reaches finished_closing only.
    static int start(WZMainWindowQt& window, int mode, QWidget* parent);

    WZAmbrelLoadQt(WZMainWindowQt& window, int mode, QWidget* parent);
    ~WZAmbrelLoadQt() override;
    void set_defaults(bool defaults = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;

    // The file "Create a new file" hands to the window: the data folder, the
    // application identifier and the data-file extension.
    static std::string default_file();

    struct Form
    {
        QHBoxLayout* horizontalLayout_4;
        QFrame* introFrame;
        QVBoxLayout* introLayout;
        QLabel* welcomeLabel;
        QLabel* label;
        QPushButton* initNewButton;
    };
    const Form& form() const { return m_form; }

public slots:
    void new_pressed();
    void cancelled();

private:
    void setup_form();

    WZMainWindowQt& m_window;
    int m_startMode;
    Form m_form;
};

std::ostream& operator<<(std::ostream& os, const WZAmbrelLoadQt& dialog);
