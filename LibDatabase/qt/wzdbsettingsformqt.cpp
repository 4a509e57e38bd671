#include "LibDatabase/qt/wzdbsettingsformqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/qt/wzcloudsettingsformqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzselectboxqt.h"
#include "LibGui/qt/wzsettingsqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibObject/object/wzobject.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <ostream>

namespace {

// The answer that restores the snapshot chosen; framed, so Return gives it.
const std::string C_RestoreButton = "Restore#Default";

QString tr(const char* text)
{
    return QCoreApplication::translate("WZDBSettingsFormQt", text);
}

QLabel* add_label(QGridLayout* grid, QWidget* page, const char* name, const char* text, int row)
{
    auto* label = new QLabel(page);
    label->setObjectName(name);
    label->setText(tr(text));
    grid->addWidget(label, row, 0, 1, 1);
    return label;
}

QPushButton* add_button(QGridLayout* grid, QWidget* page, const char* name, const char* text, const char* tip, int row)
{
    auto* button = new QPushButton(page);
    button->setObjectName(name);
    button->setText(tr(text));
    if (tip != nullptr)
        button->setToolTip(tr(tip));
    grid->addWidget(button, row, 1, 1, 1);
    return button;
}

} // namespace

WZDBSettingsFormQt::WZDBSettingsFormQt(QWidget* parent)
    : WZSettingsFormQt(parent)
    , m_form()
    , m_db(nullptr)
    , m_chosen(-1)
    , m_shownSession(false)
{
    setup_form();
    set_defaults(false);
}

WZDBSettingsFormQt::~WZDBSettingsFormQt() = default;

void WZDBSettingsFormQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDBSettingsFormQt");
    resize(322, 430);
    setWindowTitle(tr("Form"));
    Form& f = m_form;
    f.gridLayout_2 = new QGridLayout(this);
    f.gridLayout_2->setObjectName("gridLayout_2");

    f.autosaveLabel = add_label(f.gridLayout_2, this, "autosaveLabel", "Auto Save", 0);
    f.autosaveCheckbox = new QCheckBox(this);
    f.autosaveCheckbox->setObjectName("autosaveCheckbox");
    f.autosaveCheckbox->setText(tr("Save automatically"));
    f.autosaveCheckbox->setToolTip(tr("Save the file automatically after making changes and when quitting."));
    f.gridLayout_2->addWidget(f.autosaveCheckbox, 0, 1, 1, 1);

    f.backupsLabel = add_label(f.gridLayout_2, this, "backupsLabel", "Snapshots to Keep", 1);
    f.backupsLabel->setWordWrap(true);
    f.backupsField = new WZLineEditQt(this);
    f.backupsField->setObjectName("backupsField");
    f.backupsField->setInputMethodHints(Qt::ImhDigitsOnly);
    f.backupsField->setToolTip(
        tr("The system can automatically keep backups of this file.   How many do you want to keep?"));
    // The snapshot chooser lists ".bk0" to ".bk9": ten at most. A pattern
    // rather than a number range, so that "11" cannot even be typed.
    f.backupsField->setValidator(new QRegularExpressionValidator(QRegularExpression("10|[0-9]"), f.backupsField));
    f.gridLayout_2->addWidget(f.backupsField, 1, 1, 1, 1);

    f.gridLayout = new QGridLayout();
    f.gridLayout->setObjectName("gridLayout");
    f.takeSnapshotButton = add_button(f.gridLayout, this, "takeSnapshotButton", "Take Snapshot",
                                      "Take a snapshot of the database right now.", 0);
    f.restoreSnapshotButton = add_button(f.gridLayout, this, "restoreSnapshotButton", "Restore Snapshot",
                                         "Restore the database to a saved version.", 1);
    f.cleanButton = add_button(f.gridLayout, this, "cleanButton", "Clean File", nullptr, 2);
    f.errorLogButton = add_button(f.gridLayout, this, "errorLogButton", "Error Log", nullptr, 3);
    f.gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 1, 1);
    f.gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0, 1, 1);
    f.gridLayout_2->addLayout(f.gridLayout, 2, 1, 1, 1);

    f.filenameLabel = add_label(f.gridLayout_2, this, "filenameLabel", "File Name", 3);
    f.filenameField = new WZTextBrowserQt(this);
    f.filenameField->setObjectName("filenameField");
    f.filenameField->setToolTip(tr("The name that the file is saved to."));
    f.gridLayout_2->addWidget(f.filenameField, 3, 1, 1, 1);

    f.noteLabel = add_label(f.gridLayout_2, this, "noteLabel", "Notes URL", 4);
    f.noteField = new WZLineEditQt(this);
    f.noteField->setObjectName("noteField");
    f.noteField->setToolTip(tr("<html><head/><body><p>URL to send quick notes to.</p>"
                               "<p>The note text is in the variable $&lt;Note&gt;</p>"
                               "<p>mailto:someone@example.com?subject=Reminder&amp;body=$&lt;Note&gt;</p>"
                               "</body></html>"));
    f.gridLayout_2->addWidget(f.noteField, 4, 1, 1, 1);

    f.sessionGroup = new QGroupBox(this);
    f.sessionGroup->setObjectName("sessionGroup");
    f.sessionGroup->setTitle(tr("Open Files at Startup"));
    f.verticalLayout = new QVBoxLayout(f.sessionGroup);
    f.verticalLayout->setObjectName("verticalLayout");
    f.lastFilesRadio = new QRadioButton(f.sessionGroup);
    f.lastFilesRadio->setObjectName("lastFilesRadio");
    f.lastFilesRadio->setText(tr("Re-open last open files"));
    f.verticalLayout->addWidget(f.lastFilesRadio);
    f.sessionRadio = new QRadioButton(f.sessionGroup);
    f.sessionRadio->setObjectName("sessionRadio");
    f.sessionRadio->setText(tr("Always re-open current files"));
    f.verticalLayout->addWidget(f.sessionRadio);
    f.gridLayout_2->addWidget(f.sessionGroup, 5, 0, 1, 2);
    f.gridLayout_2->addItem(new QSpacerItem(20, 38, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1, 1, 1);

    QMetaObject::connectSlotsByName(this);
}

void WZDBSettingsFormQt::set_defaults(bool)
{
    // The start-up choice is applied by OK, not when the radio button
    // changes, so that Cancel leaves it as it was.
    connect(m_form.cleanButton, &QPushButton::clicked, this, &WZDBSettingsFormQt::clean_pressed, Qt::UniqueConnection);
    connect(m_form.errorLogButton, &QPushButton::clicked, this, &WZDBSettingsFormQt::show_error_log,
            Qt::UniqueConnection);
}

void WZDBSettingsFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBSettingsFormQt", os, indent);
    WZSettingsFormQt::dump(d.write_heading("Base Class"), indent + 1);
}

int WZDBSettingsFormQt::add_settings(WZSettingsQt& dialog, WZDatabase& db, WZDBManagerQt* window, bool withCloud)
{
    // A child of the dialog from the start: deleted with it whatever fails.
    auto* page = new WZDBSettingsFormQt(&dialog);
    WZ_RETURN_ON_WARN(page->initialise(db));
    WZ_RETURN_ON_WARN(dialog.add_form(page, ":/LibGui/images/32/DB.png"));
    if (withCloud && window) { // the cloud page works through a window
        auto* cloud = new WZCloudSettingsFormQt(&dialog);
        WZ_RETURN_ON_WARN(cloud->initialise(db, *window));
        WZ_RETURN_ON_WARN(dialog.add_form(cloud, ":/LibGui/images/32/Cloud.png"));
    }
    return WZErrC_ok;
}

int WZDBSettingsFormQt::initialise(WZDatabase& db)
{
    m_db = &db;
    return WZErrC_ok;
}

int WZDBSettingsFormQt::update_display()
{
    if (m_db == nullptr)
        return WZErrC_ok;
    const Form& f = m_form;
    f.autosaveCheckbox->setChecked(m_db->get_autosave());
    f.backupsField->set_text(std::to_string(m_db->get_backup_count()), true);
    f.noteField->set_text(m_db->get_noteurl(), true);

    const std::string& file = m_db->get_filename();
    const std::string dataDir = wzapplication()->get_data_dir() + "/";
    const bool inData = file.compare(0, dataDir.size(), dataDir) == 0;
    // A file name is no markup: plain text, whatever it holds.
    f.filenameField->setPlainText(QString::fromStdString(inData ? wz_filename(file) : file));

    // The stored list rather than the one read at start-up: a choice made
    // earlier in this run shows as it was made.
    m_shownSession = !wzparam()->get_system_value(WZApplication::C_LastSession).empty();
    const QSignalBlocker lastBlocker(f.lastFilesRadio);
    const QSignalBlocker sessionBlocker(f.sessionRadio);
    f.sessionRadio->setChecked(m_shownSession);
    f.lastFilesRadio->setChecked(!m_shownSession);
    return WZErrC_ok;
}

int WZDBSettingsFormQt::read_form() const
{
    if (m_db == nullptr)
        return WZErrC_ok;
    const Form& f = m_form;
    // An emptied field keeps the count: it is no request for no backups.
    const QString backups = f.backupsField->text().trimmed();
    bool number = false;
    const int count = backups.toInt(&number, 10);
    if (number && count >= 0 && count <= C_MaxBackups)
        WZ_RETURN_ON_WARN(m_db->set_backup_count(count));
    WZ_RETURN_ON_WARN(m_db->set_autosave(f.autosaveCheckbox->isChecked()));
    m_db->set_noteurl(f.noteField->get_text());
    if (f.sessionRadio->isChecked() != m_shownSession)
        WZ_RETURN_ON_WARN(apply_session(f.sessionRadio->isChecked()));
    return WZErrC_ok;
}

int WZDBSettingsFormQt::apply_session(bool keepOpenFiles) const
{
    WZApplication* app = wzapplication();
    if (!keepOpenFiles) {
        app->clear_session();
        return WZErrC_ok;
    }
    int windows = 0;
    if (has_wzapplicationqt()) {
        WZApplicationQt* appQt = wzapplicationqt();
        windows = appQt->get_nwindows();
        // From the last to the first, each to the front: the open windows'
        // files head the recent list in window order.
        for (int i = windows - 1; i >= 0; --i) {
            const auto* window = dynamic_cast<const WZDBManagerQt*>(appQt->get_window_no(i));
            if (window != nullptr)
                WZ_RETURN_ON_WARN(app->add_recent(window->get_dbname(), -1));
        }
    }
    app->record_open_windows(windows, true);
    return WZErrC_ok;
}

void WZDBSettingsFormQt::save_session()
{
    wzhandle_error(WZ_CATCH_VALUE(apply_session(m_form.sessionRadio->isChecked())), 2);
}

void WZDBSettingsFormQt::on_takeSnapshotButton_pressed()
{
    if (m_db == nullptr)
        return;
    // A snapshot that cannot be written (a full disk) is told, and the
    // program goes on with the document as it was.
    const int taken = WZ_CATCH_VALUE(m_db->save_snapshot(/*includeManual=*/false));
    if (iswzwarn(taken)) {
        (void)wzhandle_error(taken, WZErrSeverityFatal); // told; only a fatal error ends the program
        return;
    }
    WZMessageBoxQt::information(
        "Snapshot Taken", "Snapshot taken.   Next time you save your file, this snapshot will be in the snapshot list.",
        this);
}

void WZDBSettingsFormQt::on_restoreSnapshotButton_pressed()
{
    if (m_db == nullptr)
        return;
    // The scratch folder holds every document's backups, those of another
    // document of the same file name too: only this document's are
    // offered, each by the date and time its text was saved: first the
    // document as it was before each restore (the latest restore's first),
    // then the snapshots, newest first.
    const std::string doc = m_db->get_file();
    m_snapshots.clear();
    std::vector<std::string> labels;
    for (const WZDBFileSet::Snapshot& snapshot : WZDBFileSet::snapshots(doc)) {
        const std::string taken =
            QDateTime::fromSecsSinceEpoch(snapshot.taken).toString("yyyy-MM-dd HH:mm:ss").toStdString();
        const std::string shown = snapshot.beforeRestore ? "Before the restore of " + taken : taken;
        // Two taken within one second keep apart.
        std::string label = shown;
        for (int n = 2; std::find(labels.begin(), labels.end(), label) != labels.end(); ++n)
            label = shown + " (" + std::to_string(n) + ")";
        labels.push_back(label);
        m_snapshots.push_back({label, snapshot.path, taken});
    }
    const std::string title = labels.empty() ? "There are no snapshots of " + doc + " yet."
                                             : "Snapshots of " + doc + ", newest first:";
    m_chosen = -1;
    const int shown = WZ_CATCH_VALUE(WZSelectBoxQt::start(this, &WZDBSettingsFormQt::snapshot_chosen,
                                                          "Restore Snapshot", title, labels, /*freeText=*/false, this));
    if (wzhandle_error(shown, 2) >= 2 || m_chosen < 0)
        return;
    // Asked once the list has closed: a row chosen by mistake (a click, a
    // Return) replaces nothing until the answer says so.
    const Choice& chosen = m_snapshots[static_cast<size_t>(m_chosen)];
    const std::string answer = WZMessageBoxQt::question("Restore Snapshot",
                                                        "Restore the snapshot of " + chosen.taken
                                                            + "? The document as it is now stays in this list.",
                                                        C_RestoreButton, WZMessageBox::C_Cancel, this);
    if (answer == C_RestoreButton)
        restore_selected(chosen.path);
}

void WZDBSettingsFormQt::snapshot_chosen(std::string label)
{
    for (size_t i = 0; i < m_snapshots.size(); ++i)
        if (m_snapshots[i].label == label)
            m_chosen = static_cast<int>(i);
}

void WZDBSettingsFormQt::restore_selected(string fileName)
{
    if (fileName.empty() || m_db == nullptr)
        return;
    std::string kept;
    const int restored = WZ_CATCH_VALUE(m_db->restore_snapshot(fileName, kept));
    // A restore that fails puts back what it moved (a full disk, a device
    // gone): it is told, and the program goes on; the completion notice is
    // not shown.
    if (iswzwarn(restored)) {
        (void)wzhandle_error(restored, WZErrSeverityFatal); // told; only a fatal error ends the program
        return;
    }
    WZMessageBoxQt::information("Restore Complete",
                                wz_sprintf("Snapshot %s restored.\nA copy of the file from before the restore has "
                                           "been saved at\n%s\nin the snapshots directory; Restore Snapshot lists "
                                           "it first, to take this restore back.",
                                           fileName.c_str(), kept.c_str()),
                                this);
}

void WZDBSettingsFormQt::clean_pressed()
{
    const std::string message = wz_sprintf(
        "You can save some space by cleaning up your application data.\nHowever... Do not do this if you "
        "load this data in two different versions of %s\nPress \"Ok\" if you want to proceed.",
        wzapplication()->get_application().c_str());
    WZMessageBoxQt::question(this, &WZDBSettingsFormQt::confirm_clean, "Clean Database", message, WZMessageBox::C_Ok,
                             WZMessageBox::C_Cancel, this);
}

void WZDBSettingsFormQt::confirm_clean(string option)
{
    if (option != WZMessageBox::C_Ok || m_db == nullptr)
        return;
    // From now on every object written drops what its class did not
    // recognise when it was read; the switch stays on for this run.
    WZObject::set_purge_unhandled(true);
    // A save that fails (a full disk) is told, and the program goes on.
    (void)wzhandle_error(WZ_CATCH_VALUE(m_db->save(/*push=*/true, /*includeManual=*/false, /*validate=*/true)),
                         WZErrSeverityFatal);
}

void WZDBSettingsFormQt::show_error_log()
{
    std::string text;
    std::ifstream log(wzapplication()->get_error_log());
    for (std::string line; std::getline(log, line);)
        text += wz_clean_string(line, /*tabs=*/true, /*line_breaks=*/true, /*leading=*/true, /*trailing=*/true) + "\n";
    wzhandle_error(
        WZ_CATCH_VALUE(WZDetailsQt::start("Error Log", text, /*okCancel=*/false, /*copyOnOk=*/true, WZSlotQt(), this)),
        2);
}

std::ostream& operator<<(std::ostream& os, const WZDBSettingsFormQt& page)
{
    page.dump(os, 0);
    return os;
}
