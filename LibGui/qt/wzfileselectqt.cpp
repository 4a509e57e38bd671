/*
 * Lets the user pick a path to open or save and delivers it through the file_selected signal to
 * the slot the caller passes; the return value carries only success or failure. The request goes
 * one of two ways: run_in_app shows this class as a dialog, while run_platform calls a replaceable
 * function, by default Qt's file dialogs, and uses a chooser that is never displayed just to emit
 * the result. Both connect the caller's slot before anything is emitted. In the dialog,
 * update_display fills the list from m_listing, list_selected records the choice in m_chosen and
 * ok_pressed sends it. Cancelling emits nothing.
 */
#include "LibGui/qt/wzfileselectqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfile.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QFileDialog>
#include <QFrame>
#include <QVBoxLayout>

namespace {

// Returns an empty string when the user cancels. The open case breaks out to the last return, so
// the function has a result for a value outside the enumeration too. The directory dialog takes no
// filter.
QString qt_platform_dialog(WZFileSelectQt::E_PlatformKind kind, QWidget* parent, const QString& caption,
                           const QString& start, const QString& filter)
{
    switch (kind) {
    case WZFileSelectQt::C_PlatformSave:
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    case WZFileSelectQt::C_PlatformDirectory:
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    case WZFileSelectQt::C_PlatformOpen:
        break;
    }
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

// Holds the one replacement shared by the whole process. As a static inside a function it is built
// on first use, so it is ready even for a call made during static initialisation. While it is
// empty, run_platform falls back to Qt's dialogs.
WZFileSelectQt::PlatformDialog& platform_dialog()
{
    static WZFileSelectQt::PlatformDialog dialog;
    return dialog;
}

// The leading "2" is the mark Qt's SIGNAL macro puts before a signal's signature, as the "1" in
// set_defaults is that of SLOT. The text is matched at run time, so a renamed signal would still
// compile but no longer connect.
const char* const C_Signal = "2file_selected(string)";
} // namespace

// Applies to later run_platform calls; passing an empty function brings Qt's dialogs back.
void WZFileSelectQt::set_platform_dialog(PlatformDialog dialog)
{
    platform_dialog() = std::move(dialog);
}

// The widgets must exist before set_defaults connects them and before the caption is set. The name
// matters only when saving; for opening, the field is hidden and the list alone decides.
WZFileSelectQt::WZFileSelectQt(bool save, const std::string& caption, const std::string& directory,
                               const std::string& name, const std::string& filter, bool isDir, QWidget* parent)
    : WZDialogQt(parent)
    , m_form()
    , m_save(save)
    , m_directory(directory)
    , m_listing(directory)
    , m_filter(filter)
    , m_isDir(isDir)
{
    setup_form();
    set_defaults(false);
    m_form.fileLabel->set_text(caption);
    if (m_save)
        m_form.nameField->set_text(name, /*block_signals=*/false);
    else
        m_form.nameField->hide();
}

WZFileSelectQt::~WZFileSelectQt() = default;

void WZFileSelectQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZFileSelectQt");
    resize(395, 395);
    setWindowTitle("Select File");
    m_form.verticalLayout_2 = new QVBoxLayout(this);
    m_form.verticalLayout_2->setObjectName("verticalLayout_2");
    m_form.verticalLayout_2->setSpacing(0);
    m_form.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_form.mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    m_form.verticalLayout_2->addWidget(m_form.mButtonBox);
    m_form.mainFrame = raised_panel(new QFrame(this), "mainFrame");
    m_form.verticalLayout = new QVBoxLayout(m_form.mainFrame);
    m_form.verticalLayout->setObjectName("verticalLayout");
    m_form.verticalLayout->setSpacing(5);
    m_form.verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_form.fileLabel = new WZLabelQt(m_form.mainFrame);
    m_form.fileLabel->setObjectName("fileLabel");
    m_form.fileLabel->setWordWrap(true);
    m_form.fileLabel->setText("TextLabel");
    m_form.verticalLayout->addWidget(m_form.fileLabel);
    m_form.nameField = new WZLineEditQt(m_form.mainFrame);
    m_form.nameField->setObjectName("nameField");
    m_form.verticalLayout->addWidget(m_form.nameField);
    m_form.fileList = new WZTreeWidgetQt(m_form.mainFrame);
    m_form.fileList->setObjectName("fileList");
    // One column for the file name and one for the time of its last change, as update_display
    // fills them. The header labels are placeholders and stay hidden.
    m_form.fileList->setColumnCount(2);
    m_form.fileList->setHeaderLabels({"1", "2"});
    m_form.fileList->setHeaderHidden(true);
    m_form.verticalLayout->addWidget(m_form.fileList);
    m_form.verticalLayout_2->addWidget(m_form.mainFrame);
    m_form.buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    m_form.verticalLayout_2->addWidget(m_form.buttonBox);
    // Qt finds the children by object name here, so this has to follow the naming above.
    QMetaObject::connectSlotsByName(this);
}

void WZFileSelectQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_form.buttonBox->set_link(m_form.mButtonBox);
    m_form.buttonBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
    // Escape and the window's close control act as Cancel.
    connect(this, &WZDialogQt::reject_dialog, this, &WZFileSelectQt::cancel_pressed, Qt::UniqueConnection);
    // The connection is unique, so a second set_defaults does not run list_selected twice per
    // selection.
    connect(m_form.fileList, &WZTreeWidgetQt::idSelected, this, &WZFileSelectQt::list_selected, Qt::UniqueConnection);
    m_form.fileList->m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
}

void WZFileSelectQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZFileSelectQt", os, indent);
    d.add_entry("m_save", m_save ? "1" : "0");
    d.add_entry("m_directory", m_directory);
    d.add_entry("m_filter", m_filter);
    d.add_entry("m_isDir", m_isDir ? "1" : "0");
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZFileSelectQt& chooser)
{
    chooser.dump(os, 0);
    return os;
}

// An existing directory is taken whole with no name; anything else is split, whether or not the
// file exists yet. For "/tmp/new.txt" that gives "/tmp" and "new.txt". An empty start leaves both
// empty.
void WZFileSelectQt::split_start(const std::string& start, std::string& directory, std::string& name)
{
    directory = start;
    name.clear();
    if (!start.empty() && !wz_dir_exists(start)) {
        directory = wz_dirname(start);
        name = wz_filename(start);
    }
}

int WZFileSelectQt::get_open_file(const std::string& caption, const std::string& start, const std::string& filter,
                                  bool directory, bool inApp, WZSlotQt result, QWidget* parent)
{
    if (inApp)
        return WZ_PASS_ON(run_in_app(false, caption, start, filter, directory, result, parent));
    return WZ_PASS_ON(
        run_platform(directory ? C_PlatformDirectory : C_PlatformOpen, caption, start, filter, result, parent));
}

int WZFileSelectQt::get_save_file(const std::string& caption, const std::string& start, const std::string& filter,
                                  bool inApp, WZSlotQt result, QWidget* parent)
{
    if (inApp)
        return WZ_PASS_ON(run_in_app(true, caption, start, filter, false, result, parent));
    return WZ_PASS_ON(run_platform(C_PlatformSave, caption, start, filter, result, parent));
}

int WZFileSelectQt::run_in_app(bool save, const std::string& caption, const std::string& start,
                               const std::string& filter, bool isDir, const WZSlotQt& result, QWidget* parent)
{
    std::string directory;
    std::string name;
    split_start(start, directory, name);
    auto* chooser = new WZFileSelectQt(save, caption, directory, name, filter, isDir, parent);
    // A refused connection has raised its warning; the chooser still runs,
    // and the path reaches nobody.
    result.connect(chooser, C_Signal, Qt::AutoConnection);
    // Runs until the dialog closes. Values that are no warning are turned into WZErrC_ok below, so
    // the caller learns of a choice only through its slot.
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*chooser));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

int WZFileSelectQt::run_platform(E_PlatformKind kind, const std::string& caption, const std::string& start,
                                 const std::string& filter, const WZSlotQt& result, QWidget* parent)
{
    // With a temporary as one of its branches, the conditional yields a copy, which the reference
    // keeps alive to the end of the function. Replacing the platform dialog while this one runs
    // therefore does not disturb it.
    const PlatformDialog& dialog = platform_dialog() ? platform_dialog() : PlatformDialog(&qt_platform_dialog);
    const QString chosen = dialog(kind, parent, QString::fromStdString(caption), QString::fromStdString(start),
                                  QString::fromStdString(filter));
    if (chosen.isEmpty())
        return WZErrC_ok; // cancelled
    std::string directory;
    std::string name;
    split_start(start, directory, name);
    // Exists only to own the signal: it is never run as a dialog and goes away on return, right
    // after sending.
    WZFileSelectQt handOn(true, caption, directory, name, filter, kind == C_PlatformDirectory, nullptr);
    result.connect(&handOn, C_Signal, Qt::AutoConnection);
    handOn.send_file(chosen.toStdString());
    return WZErrC_ok;
}

void WZFileSelectQt::send_file(const std::string& path)
{
    // The argument may be m_chosen itself, so receivers are given a separate copy that stays the
    // same if a slot leads to a new choice.
    const std::string copy = path;
    emit file_selected(copy);
}

int WZFileSelectQt::update_display()
{
    // A listing that fails to load returns before start_refill, so the rows are not touched.
    WZ_RETURN_ON_WARN(m_listing.load(m_filter, /*recursive=*/false));
    WZTreeWidgetQt* list = m_form.fileList;
    list->start_refill();
    for (int i = 0; i < m_listing.get_nfiles(); ++i) {
        const WZFile* file = m_listing.get_file_by_index(i);
        // The row's id is the file's index in m_listing, which list_selected uses to find the file
        // again. Loading the listing anew without refilling the rows would make the ids point at
        // other files.
        list->add(WZId(i, -1, -1), wz_filename(file->get_pathname()), file->get_modified().to_string(""));
    }
    WZ_RETURN_ON_WARN(list->complete_refill());
    return WZErrC_ok;
}

// When saving, the path is put together from the directory and the name field, replacing what
// list_selected stored: "/tmp" and "a.txt" give "/tmp/a.txt". When opening, m_chosen is sent as
// the list left it.
int WZFileSelectQt::read_display(bool deliver)
{
    if (m_save)
        m_chosen = m_directory + "/" + m_form.nameField->get_text();
    if (deliver)
        send_file(m_chosen);
    return WZErrC_ok;
}

void WZFileSelectQt::list_selected()
{
    const int index = m_form.fileList->m_selected.first_id();
    // A negative id means that no row is selected; the earlier choice then stays.
    if (index < 0)
        return;
    const WZFile* file = m_listing.get_file_by_index(index);
    if (file == nullptr)
        return;
    m_chosen = file->get_pathname();
    // The name has to go into the field because read_display builds the path from there. The
    // listing is not recursive, so directory plus name leads back to the same file.
    if (m_save)
        m_form.nameField->set_text(wz_filename(m_chosen), /*block_signals=*/false);
}

// The path is delivered while the dialog is still open. If that raises a warning or worse, the
// dialog stays up for another try.
void WZFileSelectQt::ok_pressed()
{
    const int value = WZ_CATCH_VALUE(read_display(true));
    if (wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning)
        dialog_done(WZErrC_ok, false);
}

void WZFileSelectQt::cancel_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}
