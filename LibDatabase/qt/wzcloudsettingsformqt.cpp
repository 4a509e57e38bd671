/*
 * Shows which cloud targets hold a copy of a database, and changes them as soon as a target's box
 * is toggled. Data runs both ways: update_display() sets boxes and buttons from the database's
 * external copies, and read_form() turns the boxes back into added, removed or adjusted copies
 * through apply_target(). Both need the database that initialise() stores, so that call comes
 * first. As a toggled box writes to the database, code that sets one goes through set_ticked(),
 * which holds the signal back. The slots hand results to wzhandle_error(), since a signal drops
 * return values.
 */
#include "LibDatabase/qt/wzcloudsettingsformqt.h"

#include "LibComms/cloud/wzexternaldb.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzicloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzambrelloadqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <ostream>

namespace {

// A tick followed by a spacer, then the group's buttons at the right.
QCheckBox* tick_row(QVBoxLayout& group, const QString& text, const char* name, QWidget* parent)
{
    // Called on a still empty group layout, so the row becomes item 0; setup_form() relies on that
    // index when it fetches the row again to append the buttons after the spacer.
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    auto* row = new QHBoxLayout();
    row->addWidget(check);
    row->addStretch(1);
    group.addLayout(row);
    return check;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(name);
    return made;
}

// Sets a box without emitting toggled. Otherwise update_display() would start read_form() halfway
// through: with the Google box just set and the share box still unticked from before, an existing
// shared folder copy would be removed.
void set_ticked(QCheckBox& check, bool ticked)
{
    const QSignalBlocker blocker(&check);
    check.setChecked(ticked);
}

} // namespace

// The widgets have to exist before set_defaults() connects their signals. The database and window
// stay null until initialise().
WZCloudSettingsFormQt::WZCloudSettingsFormQt(QWidget* parent)
    : WZSettingsFormQt(parent)
    , m_db(nullptr)
    , m_window(nullptr)
    , m_form()
{
    setup_form();
    set_defaults(false);
}

WZCloudSettingsFormQt::~WZCloudSettingsFormQt() = default;

// Creates the controls once, with fixed texts and no state; update_display() later decides which
// groups are visible and what is enabled. Each widget gets a parent here, so Qt deletes them with
// the page and the pointers in m_form own nothing.
void WZCloudSettingsFormQt::setup_form()
{
    setObjectName("WZCloudSettingsFormQt");
    setWindowTitle(tr("Form"));
    resize(400, 489);
    Form& f = m_form;
    f.verticalLayout = new QVBoxLayout(this);

    f.iCloudGroup = new QGroupBox(tr("iCloud"), this);
    f.iCloudGroup->setObjectName("iCloudGroup");
    auto* icloud = new QVBoxLayout(f.iCloudGroup);
    f.icloudCheck = tick_row(*icloud, tr("Save to iCloud"), "icloudCheck", f.iCloudGroup);
    f.icloudCheck->setToolTip(tr("Save the application to iCloud to backup and share between devices."));
    f.iCloudBrowse = button(tr("Select File"), "iCloudBrowse", f.iCloudGroup);
    // Item 0 is the row made by tick_row(). The button lands after its stretch and so sits at the
    // right edge.
    icloud->itemAt(0)->layout()->addWidget(f.iCloudBrowse);

    f.googleGroup = new QGroupBox(tr("Google Drive"), this);
    f.googleGroup->setObjectName("googleGroup");
    f.googleGroup->setMinimumHeight(100);
    auto* google = new QVBoxLayout(f.googleGroup);
    google->setSpacing(0);
    f.googleCheck = tick_row(*google, tr("Save to Google Drive"), "googleCheck", f.googleGroup);
    auto* googleButtons = new QVBoxLayout();
    googleButtons->setSpacing(0);
    f.googleInit = button(tr("Sign In"), "googleInit", f.googleGroup);
    f.googleBrowse = button(tr("Select File"), "googleBrowse", f.googleGroup);
    googleButtons->addWidget(f.googleInit);
    googleButtons->addWidget(f.googleBrowse);
    // The cast is needed because layout() returns a plain QLayout, which has addWidget() but no
    // addLayout(). It holds as long as tick_row() builds its row as a QHBoxLayout.
    static_cast<QHBoxLayout*>(google->itemAt(0)->layout())->addLayout(googleButtons);
    f.googleUnavailableLabel = new QLabel(tr(WZAmbrelLoadQt::C_NoWebDrive), f.googleGroup);
    f.googleUnavailableLabel->setObjectName("googleUnavailableLabel");
    f.googleUnavailableLabel->setWordWrap(true);
    google->addWidget(f.googleUnavailableLabel);

    f.cloudShareGroup = new QGroupBox(tr("Cloud Share"), this);
    f.cloudShareGroup->setObjectName("cloudShareGroup");
    auto* share = new QVBoxLayout(f.cloudShareGroup);
    share->setSpacing(0);
    f.shareCheck = tick_row(*share, tr("Save to Cloud Share"), "shareCheck", f.cloudShareGroup);
    f.shareCheck->setToolTip(tr("Save the application to iCloud to backup and share between devices."));
    f.shareBrowse = button(tr("Select File"), "shareBrowse", f.cloudShareGroup);
    share->itemAt(0)->layout()->addWidget(f.shareBrowse);

    f.infoGroup = new QGroupBox(tr("Cloud Information"), this);
    f.infoGroup->setObjectName("infoGroup");
    f.infoGroup->setFlat(false);
    auto* info = new QVBoxLayout(f.infoGroup);
    f.cloudAutoCheck = tick_row(*info, tr("Automatic Save"), "cloudAutoCheck", f.infoGroup);
    f.cloudAutoCheck->setToolTip(tr("If automatic, save to iCloud automatically, if manual you decide when to save to "
                                    "cloud (to use less data)"));
    f.infoButton = button(tr("Info"), "infoButton", f.infoGroup);
    f.infoButton->setToolTip(tr("Show details of the last time we synced with the cloud."));
    info->itemAt(0)->layout()->addWidget(f.infoButton);

    // Needs the application object, so the page cannot be built before that exists.
    const QString privacy = QString::fromStdString(wzapplication()->get_website()) + "/privacy";
    // The address is escaped because it goes into an HTML attribute, where a quote or an ampersand
    // would break the link.
    f.privacyLabel = new QLabel("<a href=\"" + privacy.toHtmlEscaped() + "\">" + tr("Privacy Policy") + "</a>", this);
    f.privacyLabel->setObjectName("privacyLabel");
    f.privacyLabel->setTextFormat(Qt::RichText);
    f.privacyLabel->setOpenExternalLinks(true);
    f.privacyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                            | Qt::LinksAccessibleByKeyboard);

    // The list type is spelt out because the elements are of different classes, group boxes and a
    // label, from which no common type would be deduced. Their order is the order on the page.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{f.iCloudGroup, f.googleGroup, f.cloudShareGroup, f.infoGroup, f.privacyLabel})
        f.verticalLayout->addWidget(widget);
    // Takes up the spare height, so the groups stay together at the top.
    f.verticalLayout->addStretch(1);
}

void WZCloudSettingsFormQt::set_defaults(bool all)
{
    if (all)
        WZSettingsFormQt::set_defaults(true);
    const Form& f = m_form;
    connect(f.infoButton, &QPushButton::clicked, this, &WZCloudSettingsFormQt::info_pressed);
    // toggled also fires when code changes a box, not just on a click, which is why set_ticked()
    // blocks it.
    for (QCheckBox* check : {f.icloudCheck, f.googleCheck, f.shareCheck})
        connect(check, &QCheckBox::toggled, this, &WZCloudSettingsFormQt::cloud_share_toggled);
    connect(f.googleInit, &QPushButton::clicked, this, &WZCloudSettingsFormQt::google_init);
    connect(f.googleBrowse, &QPushButton::clicked, this, &WZCloudSettingsFormQt::google_browse);
    connect(f.iCloudBrowse, &QPushButton::clicked, this, &WZCloudSettingsFormQt::icloud_browse);
    connect(f.shareBrowse, &QPushButton::clicked, this, &WZCloudSettingsFormQt::share_browse);
    // Sign-in ends in the browser, after google_init() has returned. This signal brings the
    // display up to date then, for instance the sign-out text and the file button.
    connect(WZGoogleService::instance(), &WZGoogleService::service_approved, this,
            &WZCloudSettingsFormQt::do_update_display);
}

// Keeps plain pointers without taking ownership, so both objects must outlive their use by this
// page. The controls are not filled here; that takes a call of update_display().
int WZCloudSettingsFormQt::initialise(WZDatabase& db, WZDBManagerQt& window)
{
    m_db = &db;
    m_window = &window;
    return WZErrC_ok;
}

void WZCloudSettingsFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCloudSettingsFormQt", os, indent);
    d.write_heading("Base Class");
    WZSettingsFormQt::dump(os, indent + 1);
}

bool WZCloudSettingsFormQt::web_drive_ready()
{
    return WZWindow::has_gdrive() && WZGoogleService::instance()->is_available();
}

// True from two files up: with none or just one there is nothing to select, and the browse button
// stays disabled.
bool WZCloudSettingsFormQt::has_choice(WZCloudService& service)
{
    return WZAmbrelLoadQt::data_files(service).size() > 1;
}

int WZCloudSettingsFormQt::update_display()
{
    if (m_db == nullptr)
        return wzwarning(WZErrC_NullPointer, WZ_HERE, "The cloud page has no database.");
    const Form& f = m_form;
    // The single automatic box stands for all copies. It starts ticked for a database without
    // copies, and each copy found overwrites the value, so the last one looked at decides: a
    // manual web drive copy followed by an automatic shared folder copy leaves it ticked.
    bool automatic = true;
    const auto copy_mode = [&](const WZExternalDB* copy) {
        if (copy != nullptr)
            automatic = !copy->get_manual();
    };

    // No iCloud on this platform.
    f.iCloudGroup->setVisible(WZWindow::has_icloud());

    f.googleGroup->setVisible(WZWindow::has_gdrive());
    if (WZWindow::has_gdrive()) {
        const WZExternalDB* copy = m_db->get_external_type(WZExternalDB::C_WebDrive);
        const bool ready = web_drive_ready();
        const bool signedIn = ready && WZGoogleService::instance()->is_authorised();
        f.googleUnavailableLabel->setVisible(!ready);
        f.googleInit->setEnabled(ready);
        f.googleInit->setText(signedIn ? tr("Sign Out") : tr("Sign In"));
        // The files are listed just when signed in; the left operand spares the drive a request
        // that needs authorisation.
        f.googleBrowse->setEnabled(signedIn && has_choice(*WZGCloudService::instance()));
        // Without the client identity an existing copy is shown, not changed.
        f.googleCheck->setEnabled(ready && (signedIn || copy != nullptr));
        set_ticked(*f.googleCheck, copy != nullptr);
        copy_mode(copy);
    }

    f.cloudShareGroup->setVisible(WZWindow::has_cloudshare());
    if (WZWindow::has_cloudshare()) {
        const WZExternalDB* copy = m_db->get_external_type(WZExternalDB::C_SharedFolder);
        set_ticked(*f.shareCheck, copy != nullptr);
        copy_mode(copy);
        f.shareBrowse->setEnabled(has_choice(*WZLocalService::instance()));
    }

    set_ticked(*f.cloudAutoCheck, automatic);
    return WZErrC_ok;
}

// Brings one target in line with its box. When adding, the mode is 2 if the target has no files or
// the database has user data, else 1: two files and an empty database give 1, the same files and a
// database with data give 2, and no files give 2 either way.
int WZCloudSettingsFormQt::apply_target(int typeCode, bool ticked, bool manual, WZCloudService& service) const
{
    // Also reached for a target that never had a copy, as read_form() passes every available
    // target on each run.
    if (!ticked)
        return WZ_PASS_ON(m_db->remove_external(typeCode));
    // An existing copy just gets the new mode. This lets read_form() run again after any toggle
    // without adding a second copy of the same type.
    if (WZExternalDB* copy = m_db->get_external_type(typeCode)) {
        copy->set_manual(manual);
        return WZErrC_ok;
    }
    // A database with nothing of its own takes the target's file whole; one
    // with data, or a target with no file yet, is merged with every copy.
    const int mode = WZAmbrelLoadQt::data_files(service).empty() || m_db->has_user_data() ? 2 : 1;
    WZExternalDB* added = nullptr;
    const int ret = WZ_PASS_ON(m_db->add_external(typeCode, wz_filename(m_db->get_filename()), mode, added));
    if (iswzwarn(ret))
        return ret;
    // Success does not by itself promise a copy, so the pointer is checked before the mode is set.
    if (added != nullptr)
        added->set_manual(manual);
    return WZErrC_ok;
}

// Applies every target the platform offers, not just the box that changed, and gives all copies
// the same mode. Targets are handled in turn: a warning from one ends the run, with the earlier
// ones already changed and the later ones untouched.
int WZCloudSettingsFormQt::read_form() const
{
    if (m_db == nullptr)
        return wzwarning(WZErrC_NullPointer, WZ_HERE, "The cloud page has no database.");
    const Form& f = m_form;
    const bool manual = !f.cloudAutoCheck->isChecked();
    if (WZWindow::has_icloud())
        WZ_RETURN_ON_WARN(
            apply_target(WZExternalDB::C_ICloud, f.icloudCheck->isChecked(), manual, *WZiCloudService::instance()));
    if (WZWindow::has_gdrive())
        WZ_RETURN_ON_WARN(
            apply_target(WZExternalDB::C_WebDrive, f.googleCheck->isChecked(), manual, *WZGCloudService::instance()));
    if (WZWindow::has_cloudshare())
        WZ_RETURN_ON_WARN(
            apply_target(WZExternalDB::C_SharedFolder, f.shareCheck->isChecked(), manual, *WZLocalService::instance()));
    return WZErrC_ok;
}

// Slots.

void WZCloudSettingsFormQt::info_pressed()
{
    // Without a database there are no details to show, so the click does nothing.
    if (m_db == nullptr)
        return;
    wzhandle_error(WZ_CATCH_VALUE(WZDetailsQt::start(tr("Cloud Merge Information").toStdString(),
                                                     m_db->get_merge_details(), /*okCancel=*/false,
                                                     /*copyOnOk=*/true, WZSlotQt(), m_parent)),
                   2);
}

void WZCloudSettingsFormQt::cloud_share_toggled()
{
    wzhandle_error(WZ_CATCH_VALUE(read_form()), 2);
}

void WZCloudSettingsFormQt::google_init()
{
    if (!web_drive_ready()) {
        wzhandle_error(wzwarning(WZErrC_InvalidState, WZ_HERE, "%s", WZAmbrelLoadQt::C_NoWebDrive), 2);
        return;
    }
    WZGoogleService* service = WZGoogleService::instance();
    // Signed in: sign out and drop the copy; otherwise sign in (finished
    // later in the browser) and add the copy at once.
    const bool aim = !service->is_authorised();
    // A result of 2 or more stops here, before the box or the database is touched, so a failed
    // sign-in adds no copy and a failed sign-out drops none.
    if (wzhandle_error(WZ_CATCH_VALUE(service->authorise(aim)), 2) >= 2)
        return;
    // Set silently, so that read_form() runs once, from the explicit call below, where its result
    // can stop the rest. Signed out before, aim is true and the copy is added; signed in before,
    // it is false and the copy is removed.
    set_ticked(*m_form.googleCheck, aim);
    if (wzhandle_error(WZ_CATCH_VALUE(read_form()), 2) >= 2)
        return;
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

// Shared by the three browse slots, which differ just in the wizard page they ask for. Until
// initialise() has supplied a window there is nothing to load into, and the click is ignored.
void WZCloudSettingsFormQt::browse(int mode)
{
    if (m_window == nullptr)
        return;
    // The wizard's own result has been acted on by the time it closes; what
    // comes back is only a failure to run it, shown here.
    wzhandle_error(WZ_CATCH_VALUE(WZAmbrelLoadQt::start(*m_window, mode, WZWindowQt::parent_dialog(this))), 2);
}

void WZCloudSettingsFormQt::icloud_browse()
{
    browse(WZAmbrelLoadQt::E_ICloud);
}

void WZCloudSettingsFormQt::google_browse()
{
    browse(WZAmbrelLoadQt::E_GoogleDrive);
}

void WZCloudSettingsFormQt::share_browse()
{
    browse(WZAmbrelLoadQt::E_ShareFolder);
}

// Wraps update_display() for use as a slot: the signal cannot take its result, so a failure is
// reported here.
void WZCloudSettingsFormQt::do_update_display()
{
    wzhandle_error(WZ_CATCH_VALUE(update_display()), 2);
}

std::ostream& operator<<(std::ostream& os, const WZCloudSettingsFormQt& page)
{
    page.dump(os, 0);
    return os;
}
