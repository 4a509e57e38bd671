/*
 * Runs a wizard, one page of a stacked widget at a time, that brings a data file into the main
 * window: a new one, an import from another copy of the application, or one from a cloud service.
 * start decides whether the dialog is needed at all. On the cloud path a service is stored in
 * m_cloudService, go_waitlist settles the name in m_cloudFile, and refresh_wait polls for the data
 * and hands a scratch copy to the window. Both waits share one single-shot timer, with
 * m_waitForList telling them apart. The window's file operations are reached through g_ops, so
 * set_window_ops has to be called before an import or a cloud file can succeed.
 */
#include "LibGui/qt/wzambrelloadqt.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <ostream>

// Kept untranslated, as both users pass it through tr: the label on the service page and the
// warning in google_drive.
const char* const WZAmbrelLoadQt::C_NoWebDrive = "The web drive is not available: no client identity is configured.";

namespace {

// Source texts of the two waiting labels. add_dot translates them again to reset a label, so each
// label has to be paired with the text it was built from.
const char* const C_WaitList = "Waiting for the file list...";
const char* const C_WaitFile = "Waiting for the file to download...";

// Shared by all dialogs of this class. The entries are null until set_window_ops installs them, so
// they are tested before an import or an opening starts.
WZAmbrelLoadQt::WindowOps g_ops = {nullptr, nullptr, nullptr, nullptr};

QString app_name()
{
    return QString::fromStdString(wzapplication()->get_application());
}

// Accepts a name whose last part ends in the application's extension, compared with case. With
// ".abc", "plan.abc" passes (8 characters, compared from position 4) and "plan.ABC" does not. The
// size test comes before the subtraction, which would wrap round for a name shorter than the
// extension.
bool listable(const std::string& name)
{
    const std::string file = wz_filename(name);
    const std::string& extension = wzapplication()->get_extension();
    return !file.empty() && file != "." && file != ".." && file.size() >= extension.size()
           && file.compare(file.size() - extension.size(), extension.size(), extension) == 0;
}

// A null icon gives a plain text button, as used for Back, Next and Import.
QPushButton* icon_button(const QString& text, const char* icon, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (icon != nullptr) {
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(32, 32));
    }
    return button;
}

// Returns the label it was given, so that a label can be created and styled in one expression. The
// font is changed on a copy and set back, which keeps the family the label already had.
QLabel* styled_label(QLabel* label, const char* name, int points, bool bold)
{
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(true);
    label->setFont(font);
    label->setStyleSheet("color:#800080");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A page whose widgets sit in one raised panel.
QFrame* panel_page(QStackedWidget* stack, QWidget*& page, const char* pageName, const char* frameName)
{
    // The page goes back through the reference, for setCurrentWidget later, while the frame is the
    // return value, because the caller puts its widgets and its layout on the frame.
    page = new QWidget(stack);
    page->setObjectName(pageName);
    auto* layout = new QVBoxLayout(page);
    auto* frame = WZDialogQt::raised_panel(new QFrame(page), frameName);
    layout->addWidget(frame);
    stack->addWidget(page);
    return frame;
}

// A titled step of an instruction page holding its labels.
QGroupBox* step_group(const QString& title, const char* name, std::initializer_list<QLabel*> labels, QWidget* page)
{
    auto* group = new QGroupBox(title, page);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    for (QLabel* label : labels) {
        // Some labels arrive without a parent and others with the page as parent. From here the
        // group owns them and deletes them with itself.
        label->setParent(group);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return group;
}

// Back at the left and, when given, the forward button at the right.
void button_row(QVBoxLayout& layout, QPushButton* back, QPushButton* forward)
{
    auto* row = new QHBoxLayout();
    row->addWidget(back);
    // The stretch takes the spare width, which keeps Back at the left edge even when there is no
    // forward button.
    row->addStretch(1);
    if (forward != nullptr)
        row->addWidget(forward);
    layout.addLayout(row);
}

// The instruction page: its steps share the height, the buttons below.
void step_page(QWidget* page, std::initializer_list<QGroupBox*> groups, QPushButton* back, QPushButton* import)
{
    auto* layout = new QVBoxLayout(page);
    for (QGroupBox* group : groups)
        layout->addWidget(group, 1);
    button_row(*layout, back, import);
}

// The text goes into the markup as it is, so it must not hold characters that HTML would read as
// tags.
QString highlighted(const QString& text)
{
    return "<span style=\" font-weight:600; color:#fd8008;\">" + text + "</span>";
}

QString cloud_intro_text()
{
    const QStringList paragraphs = {
        WZAmbrelLoadQt::tr("If you run this app on another device, you can share data between your devices using the "
                           "cloud."),
        WZAmbrelLoadQt::tr("To do this, your other device needs to sync to a cloud service (iCloud if all your devices "
                           "are Apple devices, or Google Drive for everything else). If you already do this, you "
                           "should be ready to go."),
        WZAmbrelLoadQt::tr("If you are not set up yet:"),
        WZAmbrelLoadQt::tr("- Go to your other device and start this app."),
        WZAmbrelLoadQt::tr("- Go to ") + highlighted(WZAmbrelLoadQt::tr("Preferences")) + WZAmbrelLoadQt::tr(", then ")
            + highlighted(WZAmbrelLoadQt::tr("Cloud")) + ".",
        WZAmbrelLoadQt::tr("If the apps were all downloaded from the Apple App Store, then select ")
            + highlighted(WZAmbrelLoadQt::tr("iCloud")) + WZAmbrelLoadQt::tr(", otherwise select ")
            + highlighted(WZAmbrelLoadQt::tr("Google Drive"))
            + WZAmbrelLoadQt::tr(".  You can also choose to use a Shared Folder for another cloud provider."),
        WZAmbrelLoadQt::tr("Once you are ready, press ") + highlighted(WZAmbrelLoadQt::tr("Next")) + "...",
        "",
        "",
    };
    QString html = "<html><body>";
    // An empty entry becomes a paragraph with a line break, because rich text would give an empty
    // paragraph no useful height. The two empty entries at the end of the list leave room below
    // the text in this way.
    for (const QString& paragraph : paragraphs)
        html += "<p>" + (paragraph.isEmpty() ? QString("<br />") : paragraph) + "</p>";
    return html + "</body></html>";
}

} // namespace

// Replaces the whole set at once and returns the earlier one, so a caller can put it back
// afterwards. An entry left null in ops counts as not installed.
WZAmbrelLoadQt::WindowOps WZAmbrelLoadQt::set_window_ops(const WindowOps& ops)
{
    const WindowOps previous = g_ops;
    g_ops = ops;
    return previous;
}

// On a first run the dialog is skipped in two cases: there are recent files already, or the
// default file exists and only has to be added to them. The other modes skip both tests and open
// the dialog every time.
int WZAmbrelLoadQt::start(WZMainWindowQt& window, int mode, QWidget* parent)
{
    WZApplication* app = wzapplication();
    if (mode == E_FirstRun && !app->get_recent_files().empty())
        return WZErrC_ok;
    const std::string file = default_file();
    if (mode == E_FirstRun && wz_file_exists(file))
        return WZ_PASS_ON(app->add_recent(file, 0));
    auto* dialog = new WZAmbrelLoadQt(window, mode, parent);
    dialog->set_restore_geom(false);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    // Warnings and errors reach the caller as they are; every other result of the dialog is
    // reported as WZErrC_ok, so the caller can't tell from it how the dialog was closed.
    return iswzwarn(ran) ? ran : WZErrC_ok;
}

// The import filter is "*" and the extension, so ".abc" gives "*.abc". setup_form must run before
// set_defaults, which connects the widgets that setup_form stores in m_form.
WZAmbrelLoadQt::WZAmbrelLoadQt(WZMainWindowQt& window, int mode, QWidget* parent)
    : WZDialogQt(parent)
    , m_window(window)
    , m_startMode(mode)
    , m_importFilter("*" + wzapplication()->get_extension())
    , m_bufferName(wzapplication()->get_application() + "Buffer")
    , m_cloudFile()
    , m_cloudService(nullptr)
    , m_waitTimer(this)
    , m_waitForList(false)
    , m_form()
{
    // Single shot, so one start means one more look. A look that finds nothing starts the timer
    // again through wait_again, and looks can't pile up while one is still at work.
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setInterval(C_WaitMs);
    setup_form();
    set_defaults(false);
}

WZAmbrelLoadQt::~WZAmbrelLoadQt() = default;

// Creates every widget and page and stores them in m_form, without connecting anything. Texts that
// hold the application's name are left empty here and filled by update_display.
void WZAmbrelLoadQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZAmbrelLoadQt");
    setWindowTitle(tr("Database Load"));
    resize(434, 499);
    setMaximumSize(1000000, 1000000);
    setStyleSheet("background: white\n");
    Form& f = m_form;

    f.horizontalLayout_4 = new QHBoxLayout(this);
    f.horizontalLayout_4->setObjectName("horizontalLayout_4");
    f.horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    f.horizontalLayout_4->setSpacing(0);
    f.stackedWidget = new QStackedWidget(this);
    f.stackedWidget->setObjectName("stackedWidget");
    f.horizontalLayout_4->addWidget(f.stackedWidget);

    // introPage
    f.introFrame = panel_page(f.stackedWidget, f.introPage, "introPage", "introFrame");
    f.appIcon = new QLabel(f.introFrame);
    f.appIcon->setObjectName("appIcon");
    f.appIcon->setPixmap(QPixmap(":/LibGui/images/128/Web.png"));
    f.appIcon->setAlignment(Qt::AlignCenter);
    // An explicit minimum lets the layout make the label smaller than its pixmap, which would
    // otherwise set the smallest size. It matches the lower limit in set_icon.
    f.appIcon->setMinimumSize(10, 10);
    f.welcomeLabel = new WZLabelQt(f.introFrame);
    styled_label(f.welcomeLabel, "welcomeLabel", 19, true);
    f.label = styled_label(new QLabel(tr("How would you like to set up your data?"), f.introFrame), "label", 18, false);
    f.initNewButton = icon_button(tr("    Create a new file"), ":/LibGui/images/32/Add.png", "initNewButton",
                                  f.introFrame);
    // Has no text yet, since its caption contains the application's name, which update_display
    // puts in.
    f.initQuarlButton = icon_button("", ":/LibGui/images/32/Web.png", "initQuarlButton", f.introFrame);
    f.initCloudButton = icon_button(tr("    Sync from another device"), ":/LibGui/images/32/CloudDown.png",
                                    "initCloudButton", f.introFrame);
    auto* intro = new QVBoxLayout(f.introFrame);
    intro->addWidget(f.appIcon, 2);
    intro->addWidget(f.welcomeLabel);
    intro->addWidget(f.label);
    intro->addStretch(1);
    for (QPushButton* button : {f.initNewButton, f.initQuarlButton, f.initCloudButton})
        intro->addWidget(button);

    // cloudPage1
    f.cloudFrame1 = panel_page(f.stackedWidget, f.cloudPage1, "cloudPage1", "cloudFrame1");
    f.cloudLabel1 = new QLabel(cloud_intro_text(), f.cloudFrame1);
    f.cloudLabel1->setObjectName("cloudLabel1");
    f.cloudLabel1->setTextFormat(Qt::RichText);
    f.cloudLabel1->setWordWrap(true);
    f.cloudBackButton1 = icon_button(tr("Back"), nullptr, "cloudBackButton1", f.cloudFrame1);
    f.cloudNextButton1 = icon_button(tr("Next"), nullptr, "cloudNextButton1", f.cloudFrame1);
    auto* cloud1 = new QVBoxLayout(f.cloudFrame1);
    cloud1->addWidget(f.cloudLabel1, 1);
    button_row(*cloud1, f.cloudBackButton1, f.cloudNextButton1);

    // cloudPage2
    f.cloudFrame2 = panel_page(f.stackedWidget, f.cloudPage2, "cloudPage2", "cloudFrame2");
    f.cloudLabel2 = new QLabel(tr("Select the cloud service to use..."), f.cloudFrame2);
    f.cloudLabel2->setObjectName("cloudLabel2");
    const char* cloudDown = ":/LibGui/images/32/CloudDown.png";
    f.iCloudButton = icon_button(tr("    Use iCloud"), cloudDown, "iCloudButton", f.cloudFrame2);
    f.googleButton = icon_button(tr("    Use Google Drive"), cloudDown, "googleButton", f.cloudFrame2);
    // Sits directly below the Google Drive button and explains why that is disabled.
    // update_display shows it exactly when the button can't be used.
    f.googleUnavailableLabel = new QLabel(tr(C_NoWebDrive), f.cloudFrame2);
    f.googleUnavailableLabel->setObjectName("googleUnavailableLabel");
    f.googleUnavailableLabel->setWordWrap(true);
    f.cloudShareButton = icon_button(tr("    Use Cloud Share Folder"), cloudDown, "cloudShareButton", f.cloudFrame2);
    f.cloudBackButton2 = icon_button(tr("Back"), nullptr, "cloudBackButton2", f.cloudFrame2);
    auto* cloud2 = new QVBoxLayout(f.cloudFrame2);
    cloud2->addWidget(f.cloudLabel2);
    cloud2->addStretch(1);
    // The list type is spelled out because the entries are buttons and a label, from which no
    // common type can be deduced.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{f.iCloudButton, f.googleButton, f.googleUnavailableLabel, f.cloudShareButton})
        cloud2->addWidget(widget);
    cloud2->addStretch(1);
    button_row(*cloud2, f.cloudBackButton2, nullptr);

    // fileListPage
    f.fileListPage = new QWidget(f.stackedWidget);
    f.fileListPage->setObjectName("fileListPage");
    f.fileList = new WZTreeWidgetQt(f.fileListPage);
    f.fileList->setObjectName("fileList");
    f.fileList->setColumnCount(1);
    f.fileList->setHeaderLabels({tr("Select the file to load...")});
    f.fileListBack = icon_button(tr("Back"), nullptr, "fileListBack", f.fileListPage);
    auto* list = new QVBoxLayout(f.fileListPage);
    list->addWidget(f.fileList, 1);
    button_row(*list, f.fileListBack, nullptr);
    f.stackedWidget->addWidget(f.fileListPage);

    // cloudPage3 and waitListPage: a centred waiting text and Back.
    const auto wait_page = [&](QWidget*& page, const char* pageName, const char* frameName, QFrame*& frame,
                               QLabel*& label, const char* labelName, const char* text, QPushButton*& back,
                               const char* backName) {
        // page, frame, label and back are references into m_form, so one call fills four of its
        // fields. The stretches above and below the label keep the text in the middle of the page.
        frame = panel_page(f.stackedWidget, page, pageName, frameName);
        label = new QLabel(tr(text), frame);
        label->setObjectName(labelName);
        label->setAlignment(Qt::AlignCenter);
        back = icon_button(tr("Back"), nullptr, backName, frame);
        auto* layout = new QVBoxLayout(frame);
        layout->addStretch(1);
        layout->addWidget(label);
        layout->addStretch(1);
        button_row(*layout, back, nullptr);
    };
    // The label texts must match those given to add_dot: refresh_wait uses C_WaitFile for
    // cloudWaitLabel, and go_waitlist uses C_WaitList for cloudWaitLabel4.
    wait_page(f.cloudPage3, "cloudPage3", "cloudFrame3", f.cloudFrame3, f.cloudWaitLabel, "cloudWaitLabel", C_WaitFile,
              f.cloudBackButton3, "cloudBackButton3");
    wait_page(f.waitListPage, "waitListPage", "cloudFrame4", f.cloudFrame4, f.cloudWaitLabel4, "cloudWaitLabel4",
              C_WaitList, f.cloudBackButton4, "cloudBackButton4");

    // filePage
    f.filePage = new QWidget(f.stackedWidget);
    f.filePage->setObjectName("filePage");
    f.openAppLabel = new WZLabelQt(f.filePage);
    f.openAppLabel->setObjectName("openAppLabel");
    f.step1Group = step_group(tr("Step 1"), "step1Group", {f.openAppLabel}, f.filePage);
    // Created without a parent; step_group takes it over below.
    f.fileMenuLabel = new QLabel(tr("From the file menu, select:"));
    f.fileMenuLabel->setObjectName("fileMenuLabel");
    f.subMenuLabel = new WZLabelQt(tr("Export -> Data File").toStdString(), nullptr);
    f.subMenuLabel->setObjectName("subMenuLabel");
    f.step2Group = step_group(tr("Step 2"), "step2Group", {f.fileMenuLabel, f.subMenuLabel}, f.filePage);
    f.label_4 = new QLabel(tr("Export the file to Documents, and remember the file name."));
    f.label_4->setObjectName("label_4");
    f.documentsLabel = step_group(tr("Step 3"), "documentsLabel", {f.label_4}, f.filePage);
    f.importLabel_2 = new QLabel(tr("When that is finished, press Import, and select the file you just exported."));
    f.importLabel_2->setObjectName("importLabel_2");
    f.step4Group = step_group(tr("Step 4"), "step4Group", {f.importLabel_2}, f.filePage);
    f.cancelFileButton = icon_button(tr("Back"), nullptr, "cancelFileButton", f.filePage);
    f.importFileButton = icon_button(tr("Import"), nullptr, "importFileButton", f.filePage);
    step_page(f.filePage, {f.step1Group, f.step2Group, f.documentsLabel, f.step4Group}, f.cancelFileButton,
              f.importFileButton);
    f.stackedWidget->addWidget(f.filePage);

    // iosPage
    f.iosPage = new QWidget(f.stackedWidget);
    f.iosPage->setObjectName("iosPage");
    f.openIOSLabel = new WZLabelQt(tr("Leaving this dialog open, go to the other app.").toStdString(), nullptr);
    f.openIOSLabel->setObjectName("openIOSLabel");
    f.step1Group_2 = step_group(tr("Step 1"), "step1Group_2", {f.openIOSLabel}, f.iosPage);
    f.fileMenuLabel_3 = new QLabel(tr("Go to the <img src=\":/LibGui/images/16/Menu.png\"/> menu, and select "
                                      "&quot;File&quot;, &quot;Export&quot; and &quot;Export to Buffer&quot;"));
    f.fileMenuLabel_3->setObjectName("fileMenuLabel_3");
    f.fileMenuLabel_3->setTextFormat(Qt::RichText);
    f.step2Group_2 = step_group(tr("Step 2"), "step2Group_2", {f.fileMenuLabel_3}, f.iosPage);
    f.importLabel_4 = new QLabel(tr("Back in this app, press the \"Import\" button below."));
    f.importLabel_4->setObjectName("importLabel_4");
    f.step4Group_2 = step_group(tr("Step 3"), "step4Group_2", {f.importLabel_4}, f.iosPage);
    f.cancelIOSButton = icon_button(tr("Back"), nullptr, "cancelIOSButton", f.iosPage);
    f.importIOSButton = icon_button(tr("Import"), nullptr, "importIOSButton", f.iosPage);
    step_page(f.iosPage, {f.step1Group_2, f.step2Group_2, f.step4Group_2}, f.cancelIOSButton, f.importIOSButton);
    f.stackedWidget->addWidget(f.iosPage);

    // The wizard begins on the introduction in every mode. dialog_started moves on from there when
    // a cloud service was asked for.
    f.stackedWidget->setCurrentWidget(f.introPage);
}

// Despite its name this makes the signal connections, so the widgets must exist by now. The
// constructor passes false, which leaves the base class's defaults alone.
void WZAmbrelLoadQt::set_defaults(bool defaults)
{
    if (defaults)
        WZDialogQt::set_defaults(true);
    const Form& f = m_form;
    // One row for each button and its slot, so a new button needs only a row here. The Back
    // buttons of the file list and of both waiting pages share wait_back, since leaving any of
    // them has to stop the timer.
    const struct
    {
        QPushButton* button;
        void (WZAmbrelLoadQt::*slot)();
    } buttons[] = {
        {f.initNewButton, &WZAmbrelLoadQt::new_pressed},   {f.initQuarlButton, &WZAmbrelLoadQt::load_quarl_button},
        {f.initCloudButton, &WZAmbrelLoadQt::go_cloud1},   {f.cloudBackButton1, &WZAmbrelLoadQt::go_initial},
        {f.cloudNextButton1, &WZAmbrelLoadQt::go_cloud2},  {f.iCloudButton, &WZAmbrelLoadQt::icloud_drive},
        {f.googleButton, &WZAmbrelLoadQt::google_drive},   {f.cloudShareButton, &WZAmbrelLoadQt::cloud_share},
        {f.cloudBackButton2, &WZAmbrelLoadQt::go_cloud1},  {f.fileListBack, &WZAmbrelLoadQt::wait_back},
        {f.cloudBackButton3, &WZAmbrelLoadQt::wait_back},  {f.cloudBackButton4, &WZAmbrelLoadQt::wait_back},
        {f.cancelFileButton, &WZAmbrelLoadQt::go_initial}, {f.importFileButton, &WZAmbrelLoadQt::import_file_pressed},
        {f.cancelIOSButton, &WZAmbrelLoadQt::go_initial},  {f.importIOSButton, &WZAmbrelLoadQt::import_buffer_pressed},
    };
    for (const auto& b : buttons)
        connect(b.button, &QPushButton::clicked, this, b.slot);
    // Rejecting the dialog goes through cancelled, so that a pending timer is stopped before the
    // dialog ends.
    connect(this, &WZDialogQt::reject_dialog, this, &WZAmbrelLoadQt::cancelled);
    connect(f.fileList, &WZTreeWidgetQt::idSelected, this, &WZAmbrelLoadQt::file_selected);
    // The start mode is acted on when this signal arrives and not in the constructor, because the
    // cloud slots can open message boxes and file dialogs on top of this one.
    connect(this, &WZDialogQt::finish_opening100, this, &WZAmbrelLoadQt::dialog_started);
    // m_waitForList is read when the time is up, not when the connection is made, so one
    // connection serves both waits.
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        if (m_waitForList)
            go_waitlist();
        else
            refresh_wait();
    });
    f.cloudShareButton->setVisible(!WZWindow::is_mobile());
    f.iCloudButton->setVisible(WZWindow::has_icloud());
}

void WZAmbrelLoadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAmbrelLoadQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

// Fills in what depends on the application or on the present state. The web drive is asked about
// on each call, and the button and its explanation are set from the same answer, so they can't
// contradict each other.
int WZAmbrelLoadQt::update_display()
{
    const QString name = app_name();
    m_form.welcomeLabel->setText(tr("Welcome to ") + name);
    m_form.initQuarlButton->setText(tr("   Load from other\n   ") + name + tr(" version"));
    m_form.openAppLabel->setText(tr("Open the version of ") + name
                                 + tr(" that you want to import from (but leave this dialog open)."));
    const bool webDrive = WZGoogleService::instance()->is_available();
    m_form.googleButton->setEnabled(webDrive);
    m_form.googleUnavailableLabel->setVisible(!webDrive);
    return WZErrC_ok;
}

void WZAmbrelLoadQt::set_icon()
{
    // The shorter side of the label, held between 10 and 256: a label of 300 by 180 gives 180, one
    // of 500 by 400 gives 256, and one of 6 by 50 gives 10.
    const int side = std::max(10, std::min(256, std::min(m_form.appIcon->width(), m_form.appIcon->height())));
    const QPixmap logo(QString::fromStdString(wzapplication()->get_logo()));
    // Without a readable logo the picture set in setup_form stays.
    if (logo.isNull())
        return;
    m_form.appIcon->setPixmap(logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The logo is scaled afresh from its source at each resize, not from the pixmap on show, so
// repeated resizing does not blur it.
void WZAmbrelLoadQt::resizeEvent(QResizeEvent* event)
{
    set_icon();
    WZDialogQt::resizeEvent(event);
}

void WZAmbrelLoadQt::showEvent(QShowEvent* event)
{
    set_icon();
    WZDialogQt::showEvent(event);
}

// Keeps the service's order and its full names. listable looks at the last part alone, but
// has_data and fetch are later given the name just as the service listed it.
std::vector<std::string> WZAmbrelLoadQt::data_files(WZCloudService& service)
{
    std::vector<std::string> names;
    for (const std::string& name : service.file_list()) {
        if (listable(name))
            names.push_back(name);
    }
    return names;
}

// start looks for this file on a first run and new_pressed asks the window to create it, so both
// must get the path from here.
std::string WZAmbrelLoadQt::default_file()
{
    const WZApplication* app = wzapplication();
    return app->get_data_dir() + "/" + app->get_application() + app->get_extension();
}

// Reports the result and tells the caller whether to go on: true when wzhandle_error rates it
// below 2. The location is added first, so that it is part of what gets reported, and only for
// warnings and errors.
bool WZAmbrelLoadQt::handled(int result, const std::string& location)
{
    if (iswzwarn(result))
        wzsysinfo_append(location, "");
    return wzhandle_error(result, 2) < 2;
}

// On null a warning has been raised, and the callers take wzerrorvalue() as their result so that
// it goes the same way as a failed operation. The paste buffer entries are not looked at here.
const WZAmbrelLoadQt::WindowOps* WZAmbrelLoadQt::window_ops(const std::string& location)
{
    if (g_ops.userImport == nullptr || g_ops.openCloudFile == nullptr) {
        wzwarning(WZErrC_NullPointer, location, "The document window's file operations are not installed.");
        return nullptr;
    }
    return &g_ops;
}

// Shows that the wait goes on by adding one dot for each look. Once the text would be longer than
// C_MaxWaitText it returns to its translated start and grows again. base has to be the
// untranslated text.
void WZAmbrelLoadQt::add_dot(QLabel& label, const char* base)
{
    const QString dotted = label.text() + ".";
    label.setText(dotted.size() > C_MaxWaitText ? tr(base) : dotted);
}

void WZAmbrelLoadQt::wait_again(bool forList)
{
    // The flag is set before the timer starts, because the timeout handler chooses its next step
    // by it.
    m_waitForList = forList;
    m_waitTimer.start();
}

// Slots.

void WZAmbrelLoadQt::dialog_started()
{
    switch (m_startMode) {
    case E_ICloud:
        icloud_drive();
        break;
    case E_GoogleDrive:
        google_drive();
        break;
    case E_ShareFolder:
        cloud_share();
        break;
    // A first run stays on the introduction and waits for the user's choice.
    default:
        break;
    }
}

// Mobile platforms get the instructions for passing the data through the paste buffer, the others
// those for exporting and picking a file.
void WZAmbrelLoadQt::load_quarl_button()
{
    m_form.stackedWidget->setCurrentWidget(WZWindow::is_mobile() ? m_form.iosPage : m_form.filePage);
}

void WZAmbrelLoadQt::import_file_pressed()
{
    const WindowOps* ops = window_ops(WZ_HERE);
    // After a missing operation or a failed import the dialog stays open on the same page, so the
    // user can try again or go back.
    const int result = ops == nullptr
                           ? wzerrorvalue()
                           : WZ_CATCH_VALUE(ops->userImport(m_window, tr("Select the file to import").toStdString(),
                                                            m_importFilter, /*ask=*/false, /*replace=*/true));
    if (handled(result, WZ_HERE))
        dialog_done(WZErrC_okCreate, false);
}

void WZAmbrelLoadQt::import_buffer_pressed()
{
    // With no buffer of this application's name on offer, the press has no effect and the
    // instructions stay on show.
    if (g_ops.pasteBufferAvailable == nullptr || !g_ops.pasteBufferAvailable(m_window, m_bufferName))
        return;
    const int result = WZ_CATCH_VALUE(g_ops.importPasteBuffer(m_window, m_bufferName, /*replace=*/true));
    if (handled(result, WZ_HERE))
        dialog_done(WZErrC_okCreate, false);
}

void WZAmbrelLoadQt::new_pressed()
{
    // The dialog closes first, so that the window's create overlay does not
    // run under a modal dialog that is about to go away.
    dialog_done(WZErrC_okCreate, false);
    // Called by name and queued, so it runs from the event loop after this slot has returned. The
    // path is copied into the queued call, for which Qt has to know the argument type by the name
    // "string".
    QMetaObject::invokeMethod(&m_window, "file_new_selected", Qt::QueuedConnection, Q_ARG(string, default_file()));
}

void WZAmbrelLoadQt::go_initial()
{
    m_form.stackedWidget->setCurrentWidget(m_form.introPage);
}

void WZAmbrelLoadQt::go_cloud1()
{
    m_form.stackedWidget->setCurrentWidget(m_form.cloudPage1);
}

void WZAmbrelLoadQt::go_cloud2()
{
    m_form.stackedWidget->setCurrentWidget(m_form.cloudPage2);
    // Returning to the choice of service forgets the file picked before, so refresh_wait can't
    // carry on with a name from another service.
    m_cloudFile.clear();
}

// Only shows the notice; the file choice begins in complete_cloud_setup, which the message box is
// given as its follow-up.
void WZAmbrelLoadQt::cloud_share()
{
    WZMessageBoxQt::information(this, &WZAmbrelLoadQt::complete_cloud_setup, tr("Cloud Share").toStdString(),
                                tr("Please select the file in your cloud share directory that your other device "
                                   "has written.")
                                    .toStdString(),
                                this);
}

void WZAmbrelLoadQt::complete_cloud_setup()
{
    // The chosen name comes back later through the slot given as text. The leading "1" is the mark
    // Qt's SLOT macro puts before a slot, and the rest has to match the declared signature, or the
    // connection fails at run time and not at compile time.
    const int result = WZ_CATCH_VALUE(WZFileSelectQt::get_open_file(
        tr("Transfer File").toStdString(), wzapplication()->get_documents_dir(), m_importFilter, /*directory=*/false,
        /*inApp=*/WZWindow::is_mobile(), WZSlotQt(this, "1confirm_transfer_file(string)"), this));
    handled(result, WZ_HERE);
}

void WZAmbrelLoadQt::confirm_transfer_file(string fileName)
{
    // No file chosen: the wizard stays where it is.
    if (fileName.empty())
        return;
    WZLocalService::instance();
    if (!handled(WZ_CATCH_VALUE(WZLocalService::set_syncdir(fileName)), WZ_HERE))
        return;
    // Stored only after the folder was accepted, so a refused choice leaves the earlier service in
    // place.
    m_cloudService = WZLocalService::instance();
    go_waitlist();
}

void WZAmbrelLoadQt::icloud_drive()
{
    // No iCloud on this platform: nothing to join.
}

// Joins the web drive in a fixed order: availability, the local folder, authorisation, start, and
// then the wait for the list. A failure at authorisation or start ends the slot with the page and
// m_cloudService unchanged.
void WZAmbrelLoadQt::google_drive()
{
    WZGoogleService* service = WZGoogleService::instance();
    if (!service->is_available()) {
        // The translated text is passed as an argument to "%s", so a percent sign in it is not
        // read as a format.
        wzhandle_error(wzwarnuser(WZErrC_InvalidState, WZ_HERE, "%s", tr(C_NoWebDrive).toUtf8().constData()), 2);
        return;
    }
    // An existing folder is fine; a missing one shows up as an empty list.
    (void)WZ_CATCH_VALUE(wz_create_dir(WZGCloudService::google_dir(), true));
    // Read before authorise is called, so renew is true only when an authorisation was there
    // already.
    const bool renew = service->is_authorised();
    if (!handled(WZ_CATCH_VALUE(service->authorise(renew)), WZ_HERE))
        return;
    if (!handled(WZ_CATCH_VALUE(service->start()), WZ_HERE))
        return;
    m_cloudService = WZGCloudService::instance();
    go_waitlist();
}

// Entered from the service slots and again from the timer. One data file is taken without asking,
// none means another wait, and several are offered in the list.
void WZAmbrelLoadQt::go_waitlist()
{
    if (m_cloudService == nullptr)
        return;
    // Shown first for all three outcomes; the single file and the list then replace it with their
    // own page.
    m_form.stackedWidget->setCurrentWidget(m_form.waitListPage);
    const std::vector<std::string> names = data_files(*m_cloudService);
    if (names.size() == 1) {
        m_cloudFile = names[0];
        refresh_wait();
        return;
    }
    if (names.empty()) {
        add_dot(*m_form.cloudWaitLabel4, C_WaitList);
        wait_again(/*forList=*/true);
        return;
    }
    m_form.stackedWidget->setCurrentWidget(m_form.fileListPage);
    WZTreeWidgetQt& list = *m_form.fileList;
    // The old selection is dropped before the refill, since its ids were positions in the earlier
    // list and could now point to other files.
    list.m_selected = WZIdList();
    list.start_refill();
    for (size_t i = 0; i < names.size(); ++i)
        list.add(WZId(static_cast<int>(i), -1, -1), names[i]);
    handled(WZ_CATCH_VALUE(list.complete_refill()), WZ_HERE);
}

void WZAmbrelLoadQt::file_selected()
{
    WZTreeWidgetQt& list = *m_form.fileList;
    // The signal can come with nothing selected, in which case there is no file to take.
    if (list.m_selected.size() == 0)
        return;
    const QTreeWidgetItem* item = list.get_item(list.m_selected[0]);
    if (item == nullptr)
        return;
    // The name is read back from the item's text and not looked up by id, because the vector that
    // the ids counted is gone by now.
    m_cloudFile = item->text(0).toUtf8().toStdString();
    refresh_wait();
}

void WZAmbrelLoadQt::go_selectfile()
{
    if (m_cloudService != nullptr)
        (void)m_cloudService->file_list(); // reads the index; the names are not needed here
}

// One look for the chosen file, repeated by the timer until its data is there. Then the text is
// fetched, written to the scratch folder and opened by the window from there. A failed fetch or
// write is reported without starting the timer again, so the page stays until the user presses
// Back.
void WZAmbrelLoadQt::refresh_wait()
{
    m_form.stackedWidget->setCurrentWidget(m_form.cloudPage3);
    // Without a file or a service there is nothing to wait for, so the user is sent back to choose
    // a service.
    if (m_cloudFile.empty() || m_cloudService == nullptr) {
        go_cloud2();
        return;
    }
    if (!m_cloudService->has_data(m_cloudFile)) {
        add_dot(*m_form.cloudWaitLabel, C_WaitFile);
        wait_again(/*forList=*/false);
        return;
    }
    std::string text;
    if (!handled(WZ_CATCH_VALUE(m_cloudService->fetch(m_cloudFile, text)), WZ_HERE))
        return;
    if (text.empty()) {
        // The service's lock was busy: the data is still there next time.
        add_dot(*m_form.cloudWaitLabel, C_WaitFile);
        wait_again(/*forList=*/false);
        return;
    }
    const std::string scratch = wzapplication()->get_scratch_dir();
    // Only the last part of the service's name is used: "share/plan.abc" is written as "plan.abc"
    // directly in the scratch folder, so no subfolder is needed.
    const std::string path = scratch + "/" + wz_filename(m_cloudFile);
    // An existing folder is fine; a missing one fails the write below.
    (void)WZ_CATCH_VALUE(wz_create_dir(scratch, true));
    if (!handled(WZ_CATCH_VALUE(WZCloudService::write_file(path, text)), WZ_HERE))
        return;
    const WindowOps* ops = window_ops(WZ_HERE);
    // When the operations are missing, the error value stands in for the result, so the scratch
    // file is still deleted and the failure is reported below.
    const int opened = ops == nullptr ? wzerrorvalue() : WZ_CATCH_VALUE(ops->openCloudFile(m_window, path));
    // The window has copied the file into its data folder by now, or failed.
    (void)WZ_CATCH_VALUE(wz_delete_file(path, false));
    // Only a copy that the window took may close the wizard: otherwise the
    // opener would end its own file step with no file on the way. Even a
    // notice to the user keeps it open.
    handled(opened, WZ_HERE);
    if (!iswzwarn(opened))
        dialog_done(WZErrC_okCreate, false);
}

void WZAmbrelLoadQt::wait_back()
{
    // Stopped before the page changes; a timeout still pending would bring the waiting page back
    // after the user has left it.
    m_waitTimer.stop();
    // A first run has the choice of service to go back to. In the other modes the service was
    // fixed by the caller, so Back ends the dialog as cancelled.
    if (m_startMode == E_FirstRun)
        go_cloud2();
    else
        dialog_done(WZErrC_okCancel, false);
}

void WZAmbrelLoadQt::cancelled()
{
    m_waitTimer.stop();
    dialog_done(WZErrC_okCancel, false);
}

std::ostream& operator<<(std::ostream& os, const WZAmbrelLoadQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
