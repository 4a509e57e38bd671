#pragma once

#include "LibCore/fileutils/wzdirectory.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <functional>
#include <string>

class QFrame;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLabelQt;
class WZLineEditQt;
class WZTreeWidgetQt;

// The file chooser: every caller asks for a file or folder to open, or a
// name to save under, through get_open_file or get_save_file. The chosen
// path reaches the caller's slot (one std::string argument) through
// file_selected before the call returns; nothing arrives when the user
// cancels, and the call still returns WZErrC_ok.
//
// With inApp the chooser is this dialog: a caption, a name field (save mode
// only) and a one-level listing of one folder filtered by comma-separated
// patterns; picking a row chooses its path; Ok delivers, in save mode the
// folder, "/" and the name field. Otherwise the platform's dialog is shown
// and its path handed on.
class WZFileSelectQt : public WZDialogQt
{
    Q_OBJECT

public:
    // Stands in front of the platform's file dialogs: returns the path the
    // user chose, or "" when cancelled. Tests install a preset answer.
    enum E_PlatformKind { C_PlatformOpen, C_PlatformSave, C_PlatformDirectory };
    using PlatformDialog = std::function<QString(E_PlatformKind kind, QWidget* parent, const QString& caption,
                                                 const QString& start, const QString& filter)>;
    // An empty function puts Qt's own dialogs back.
    static void set_platform_dialog(PlatformDialog dialog);

    WZFileSelectQt(bool save, const std::string& caption, const std::string& directory, const std::string& name,
                   const std::string& filter, bool isDir, QWidget* parent);
    ~WZFileSelectQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    static int get_open_file(const std::string& caption, const std::string& start, const std::string& filter,
                             bool directory, bool inApp, WZSlotQt result, QWidget* parent);
    static int get_save_file(const std::string& caption, const std::string& start, const std::string& filter,
                             bool inApp, WZSlotQt result, QWidget* parent);
    // The folder and the name of a start path: the path itself and "" when
    // it is an existing folder (or empty); otherwise its folder part up to
    // and including the last separator, and the rest.
    static void split_start(const std::string& start, std::string& directory, std::string& name);

    void send_file(const std::string& path);
    // Lists the folder again; a listing failure is passed on.
    int update_display() override;
    // Takes the chosen path from the widgets; with deliver, emits it.
    int read_display(bool deliver) override;

    struct Form
    {
        QVBoxLayout* verticalLayout_2;
        WZButtonBoxQt* mButtonBox;
        QFrame* mainFrame;
        QVBoxLayout* verticalLayout;
        WZLabelQt* fileLabel;
        WZLineEditQt* nameField;
        WZTreeWidgetQt* fileList;
        WZButtonBoxQt* buttonBox;
    };
    const Form& form() const { return m_form; }
    const std::string& get_chosen() const { return m_chosen; }

    // Callers name the signal in Qt's text form, "2file_selected(string)":
    // the signature holds this name.
    using string = std::string;

signals:
    void file_selected(string fileName);

public slots:
    void ok_pressed();
    void cancel_pressed();
    void list_selected();

private:
    void setup_form();
    // With the flag, the platform's dialog of that kind, the chosen path
    // handed on through a chooser that is never shown.
    static int run_platform(E_PlatformKind kind, const std::string& caption, const std::string& start,
                            const std::string& filter, const WZSlotQt& result, QWidget* parent);
    static int run_in_app(bool save, const std::string& caption, const std::string& start, const std::string& filter,
                          bool isDir, const WZSlotQt& result, QWidget* parent);

    Form m_form;
    bool m_save;
    std::string m_directory;
    WZDirectory m_listing;
    std::string m_filter;
    bool m_isDir;
    std::string m_chosen;
};

std::ostream& operator<<(std::ostream& os, const WZFileSelectQt& chooser);
