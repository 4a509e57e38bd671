#pragma once

#include "LibGui/qt/wzsettingsformqt.h"

#include <iosfwd>
#include <string>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class WZDatabase;
class WZDBManagerQt;
class WZLineEditQt;
class WZSettingsQt;
class WZTextBrowserQt;

// The preferences page of the open database file.
//  - update_display shows the autosave switch, the number of snapshots
//    (rotating backups) kept, the notes URL, the file name, and whether the
//    open files are re-opened at start-up;
//  - read_form stores the snapshot count ("Backups"; an emptied field keeps
//    the count, and only 0 to 10 can be typed, the backups ".bk0" to
//    ".bk9"), the autosave switch ("AutoSave") and the notes URL (the
//    document's "NoteURL"), and the start-up choice ("LastSession",
//    "NumLastFiles") when it differs from what the page showed;
//  - its buttons act at once, whatever the dialog's answer: take a
//    snapshot, restore one (asked first; the current data is kept aside as
//    a snapshot of its own, listed first, so any restore can be taken
//    back), clean the file of entries no class recognised, show the error
//    log.
class WZDBSettingsFormQt : public WZSettingsFormQt
{
    Q_OBJECT

public:
    explicit WZDBSettingsFormQt(QWidget* parent);
    ~WZDBSettingsFormQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Adds this page for the database to the dialog and, with withCloud, the
    // cloud page after it. A page that cannot be set up is passed on and no
    // further page is added.
    static int add_settings(WZSettingsQt& dialog, WZDatabase& db, WZDBManagerQt* window, bool withCloud);

    // The database the page edits (not owned).
    int initialise(WZDatabase& db);
    int update_display() override;
    int read_form() const override;

    // The largest number of snapshots the field takes.
    static const int C_MaxBackups = 10;

    struct Form
    {
        QGridLayout* gridLayout_2;
        QLabel* autosaveLabel;
        QCheckBox* autosaveCheckbox;
        QLabel* backupsLabel;
        WZLineEditQt* backupsField;
        QGridLayout* gridLayout;
        QPushButton* takeSnapshotButton;
        QPushButton* restoreSnapshotButton;
        QPushButton* cleanButton;
        QPushButton* errorLogButton;
        QLabel* filenameLabel;
        WZTextBrowserQt* filenameField;
        QLabel* noteLabel;
        WZLineEditQt* noteField;
        QGroupBox* sessionGroup;
        QVBoxLayout* verticalLayout;
        QRadioButton* lastFilesRadio;
        QRadioButton* sessionRadio;
    };
    const Form& form() const { return m_form; }

    // The slots name their argument type in Qt's text form "string".
    using string = std::string;

public slots:
    void on_takeSnapshotButton_pressed();
    void on_restoreSnapshotButton_pressed();
    void restore_selected(string fileName);
    void clean_pressed();
    void confirm_clean(string option);
    // Applies the start-up choice of the radio buttons now.
    void save_session();
    void show_error_log();

private:
    void setup_form();
    // Keeps the open windows' files for the next start, or forgets them.
    int apply_session(bool keepOpenFiles) const;
    // The answer of the list of snapshots: the one offered by that label
    // is chosen, to be restored once the user confirms it; "" (cancelled)
    // chooses none.
    void snapshot_chosen(std::string label);

    Form m_form;
    WZDatabase* m_db;
    // A snapshot Restore Snapshot offers: its label in the list, its path
    // and the date and time its text was saved.
    struct Choice
    {
        std::string label;
        std::string path;
        std::string taken;
    };
    std::vector<Choice> m_snapshots;
    // The index of the snapshot the list's answer chose; -1 for none.
    int m_chosen;
    // The start-up choice the page showed, so OK applies only a change.
    bool m_shownSession;
};

std::ostream& operator<<(std::ostream& os, const WZDBSettingsFormQt& page);
