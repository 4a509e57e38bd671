#pragma once

#include "LibGui/qt/wzsettingsformqt.h"

#include <iosfwd>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WZCloudService;
class WZDatabase;
class WZDBManagerQt;

// The cloud page of the preferences dialog: where the open database stays
// in step with other devices. Each target (iCloud 'i', the web drive 'g',
// a shared folder 'l') is one external copy of the database: ticking a
// target adds a copy, which pulls from the target at once; unticking
// removes every copy of that type. One tick, "Automatic Save", is every
// copy's push mode (ticked: pushed automatically, not manual).
//
// Ticks apply at once (and again on the dialog's Ok through read_form); a
// change of "Automatic Save" alone waits for the next tick or Ok. The page
// also signs in to and out of the web drive, opens the set-up wizard to
// pick a target's file, and shows the details of the last merges.
//
// Without the web drive's client identity its group says so and offers
// nothing; a copy of that type that exists stays as it is.
class WZCloudSettingsFormQt : public WZSettingsFormQt
{
    Q_OBJECT

public:
    explicit WZCloudSettingsFormQt(QWidget* parent);
    ~WZCloudSettingsFormQt() override;

    // Must run before the page is shown or applied; always WZErrC_ok.
    int initialise(WZDatabase& db, WZDBManagerQt& window);
    void set_defaults(bool all = true);
    void dump(std::ostream& os, int indent) const override;

    int update_display() override;
    // Applies the ticks to the database's copies, in the order iCloud, web
    // drive, shared folder; a failed add stops there with its error.
    int read_form() const override;

    struct Form
    {
        QVBoxLayout* verticalLayout;
        QGroupBox* iCloudGroup;
        QCheckBox* icloudCheck;
        QPushButton* iCloudBrowse;
        QGroupBox* googleGroup;
        QCheckBox* googleCheck;
        QPushButton* googleInit;
        QPushButton* googleBrowse;
        QLabel* googleUnavailableLabel;
        QGroupBox* cloudShareGroup;
        QCheckBox* shareCheck;
        QPushButton* shareBrowse;
        QGroupBox* infoGroup;
        QCheckBox* cloudAutoCheck;
        QPushButton* infoButton;
        QLabel* privacyLabel;
    };
    const Form& form() const { return m_form; }

public slots:
    void info_pressed();
    void cloud_share_toggled();
    void icloud_browse();
    void google_init();
    void google_browse();
    void share_browse();
    void do_update_display();

private:
    void setup_form();
    // The web drive can be used: the platform has it and the client
    // identity is configured.
    static bool web_drive_ready();
    // More than one data file in the service's index: there is a choice.
    static bool has_choice(WZCloudService& service);
    // One target's tick applied to the database's copies of its type.
    int apply_target(int typeCode, bool ticked, bool manual, WZCloudService& service) const;
    void browse(int mode);

    WZDatabase* m_db;
    WZDBManagerQt* m_window;
    Form m_form;
};

std::ostream& operator<<(std::ostream& os, const WZCloudSettingsFormQt& page);
