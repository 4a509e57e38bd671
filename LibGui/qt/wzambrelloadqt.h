#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzlabelqt.h"

#include <QTimer>

#include <iosfwd>
#include <string>
#include <vector>

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;
class WZCloudService;
class WZMainWindowQt;
class WZTreeWidgetQt;

// The first-run set-up wizard ("Database Load") of a document window, for a
// user who has no data yet. It offers three ways: create the default file,
// import a file another version of the application exported, or fetch the
// copy of the database that another device keeps on the web drive (through
// its local mirror folder) or in a shared folder.
//
// It never loads a file itself: it hands the action to the window's file
// operations and ends with WZErrC_okCreate (a file operation was started,
// the opener's own file step ends) or WZErrC_okCancel (nothing was done).
//
// Waiting for a cloud copy polls the folder service's index once a second
// on the dialog's own single-shot timer: Back stops it, and closing the
// dialog drops it.
//
// The window's class lives in the database library, above this one: beyond
// its slot file_new_selected, the wizard reaches the window's import, cloud
// open and paste buffer through WindowOps, which that library installs at
// start-up. Without them those actions refuse with a warning.
class WZAmbrelLoadQt : public WZDialogQt
{
    Q_OBJECT

public:
    using string = std::string;

    enum E_StartMode { E_FirstRun = 0, E_ICloud = 1, E_GoogleDrive = 2, E_ShareFolder = 3 };

    // The labels' dots stop growing at this length; the next step shows the
    // text without dots again.
    static constexpr int C_MaxWaitText = 40;
    static constexpr int C_WaitMs = 1000;
    static const char* const C_NoWebDrive;

    struct WindowOps
    {
        // user_import(title, filter, ask merge/replace/open, replace)
        int (*userImport)(WZMainWindowQt& window, const std::string& title, const std::string& filter, bool ask,
                          bool replace);
        // open_cloud_file(path): copies the file into the data folder and
        // starts loading it.
        int (*openCloudFile)(WZMainWindowQt& window, const std::string& path);
        bool (*pasteBufferAvailable)(WZMainWindowQt& window, const std::string& buffer);
        int (*importPasteBuffer)(WZMainWindowQt& window, const std::string& buffer, bool replace);
    };
    // Installs the window's operations; returns those installed before.
    static WindowOps set_window_ops(const WindowOps& ops);

    // Mode 0 shows nothing when the recent-file list has a file, or when the
    // default file exists (then recorded at the front of the list); other
    // modes always open. Runs the wizard modally (deleted when it closes);
    // WZErrC_ok, or the warning of the run with this location added. The
    // wizard's own result reaches finished_closing only.
    static int start(WZMainWindowQt& window, int mode, QWidget* parent);

    WZAmbrelLoadQt(WZMainWindowQt& window, int mode, QWidget* parent);
    ~WZAmbrelLoadQt() override;
    void set_defaults(bool defaults = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    // Scales the application's logo to a square on appIcon.
    void set_icon();

    // The distinct data-file names in the service's index, in index order.
    // Another host wrote the index: a name whose file-name part is not a
    // file with the application's extension is left out.
    static std::vector<std::string> data_files(WZCloudService& service);

    // The file "Create a new file" hands to the window: the data folder, the
    // application identifier and the data-file extension.
    static std::string default_file();

    int get_start_mode() const { return m_startMode; }
    const std::string& get_cloud_file() const { return m_cloudFile; }
    WZCloudService* get_cloud_service() const { return m_cloudService; }
    // The one-second poll of the waiting pages, for tests that fire it
    // without waiting.
    QTimer& wait_timer() { return m_waitTimer; }

    struct Form
    {
        QHBoxLayout* horizontalLayout_4;
        QStackedWidget* stackedWidget;
        // introPage
        QWidget* introPage;
        QFrame* introFrame;
        QLabel* appIcon;
        WZLabelQt* welcomeLabel;
        QLabel* label;
        QPushButton* initNewButton;
        QPushButton* initQuarlButton;
        QPushButton* initCloudButton;
        // cloudPage1
        QWidget* cloudPage1;
        QFrame* cloudFrame1;
        QLabel* cloudLabel1;
        QPushButton* cloudBackButton1;
        QPushButton* cloudNextButton1;
        // cloudPage2
        QWidget* cloudPage2;
        QFrame* cloudFrame2;
        QLabel* cloudLabel2;
        QPushButton* iCloudButton;
        QPushButton* googleButton;
        QLabel* googleUnavailableLabel;
        QPushButton* cloudShareButton;
        QPushButton* cloudBackButton2;
        // fileListPage
        QWidget* fileListPage;
        WZTreeWidgetQt* fileList;
        QPushButton* fileListBack;
        // cloudPage3
        QWidget* cloudPage3;
        QFrame* cloudFrame3;
        QLabel* cloudWaitLabel;
        QPushButton* cloudBackButton3;
        // waitListPage
        QWidget* waitListPage;
        QFrame* cloudFrame4;
        QLabel* cloudWaitLabel4;
        QPushButton* cloudBackButton4;
        // filePage
        QWidget* filePage;
        QGroupBox* step1Group;
        WZLabelQt* openAppLabel;
        QGroupBox* step2Group;
        QLabel* fileMenuLabel;
        WZLabelQt* subMenuLabel;
        QGroupBox* documentsLabel;
        QLabel* label_4;
        QGroupBox* step4Group;
        QLabel* importLabel_2;
        QPushButton* cancelFileButton;
        QPushButton* importFileButton;
        // iosPage
        QWidget* iosPage;
        QGroupBox* step1Group_2;
        WZLabelQt* openIOSLabel;
        QGroupBox* step2Group_2;
        QLabel* fileMenuLabel_3;
        QGroupBox* step4Group_2;
        QLabel* importLabel_4;
        QPushButton* cancelIOSButton;
        QPushButton* importIOSButton;
    };
    const Form& form() const { return m_form; }

public slots:
    void dialog_started();
    void load_quarl_button();
    void import_file_pressed();
    void import_buffer_pressed();
    void new_pressed();
    void go_initial();
    void go_cloud1();
    void go_cloud2();
    void cloud_share();
    void complete_cloud_setup();
    void confirm_transfer_file(string fileName);
    void icloud_drive();
    void google_drive();
    void go_waitlist();
    void file_selected();
    void go_selectfile();
    void refresh_wait();
    void wait_back();
    void cancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setup_form();
    // Shows the waiting text with one dot more, or without dots once it
    // would pass C_MaxWaitText.
    static void add_dot(QLabel& label, const char* base);
    // Ends a slot's chain: a warning or worse gets the location appended and
    // is shown; true when the slot may go on (severity below 2).
    static bool handled(int result, const std::string& location);
    // The window's operations, or a warning that they are missing.
    static const WindowOps* window_ops(const std::string& location);
    // Runs go_waitlist (forList) or refresh_wait again after C_WaitMs.
    void wait_again(bool forList);

    WZMainWindowQt& m_window;
    int m_startMode;
    std::string m_importFilter;
    std::string m_bufferName;
    std::string m_cloudFile;
    WZCloudService* m_cloudService;
    QTimer m_waitTimer;
    bool m_waitForList;
    Form m_form;
};

std::ostream& operator<<(std::ostream& os, const WZAmbrelLoadQt& dialog);
