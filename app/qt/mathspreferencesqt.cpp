/*
 * Builds the preferences page by hand and carries one database string, the image setting, between
 * MathsDB and two line edits. update_display puts the stored string into the folder field or the
 * picture field, depending on whether it names an existing directory; read_form goes the other way
 * and looks at the picture field first. Each browse button opens a chooser that reports back
 * through a slot, which fills one field and clears the other. Until initialise has set m_db,
 * update_display and read_form do nothing and return ok.
 */
#include "app/qt/mathspreferencesqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibImage/qt/wzimageqt.h"
#include "app/maths/mathsdb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <ostream>

namespace {

// The lookup context is fixed, so translations of the texts the helpers below pass in must be
// filed under PreferencesQt; a text without one comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("PreferencesQt", text);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A field's path as stored: tabs become blanks, line breaks go, the ends
// are trimmed.
std::string cleaned(const QLineEdit* field)
{
    // A field holding only blanks comes out empty, so read_form takes it as not filled in.
    std::string text = utf8(field->text());
    wz_elim_whitespace(text, /*tabs=*/true, /*line_breaks=*/true, /*leading=*/true, /*trailing=*/true);
    return text;
}

// The absolute folder of a file path; "" for "".
std::string folder_of(const std::string& path)
{
    // Empty must stay empty: the browse slots test for it to fall back on another starting folder.
    if (path.empty())
        return std::string();
    // "/home/pics/cat.png" gives "/home/pics"; a relative path is resolved against the working
    // directory.
    return utf8(QFileInfo(QString::fromStdString(path)).absolutePath());
}

QLineEdit* add_field(QWidget* page, const char* name, const char* tip)
{
    auto* field = new QLineEdit(page);
    field->setObjectName(name);
    field->setClearButtonEnabled(true);
    field->setToolTip(tr(tip));
    return field;
}

// The name is more than a label: connectSlotsByName pairs a button called imageDirButton with the
// slot on_imageDirButton_pressed, so the two must be renamed together.
QPushButton* add_browse(QWidget* page, const char* name, const char* tip)
{
    auto* button = new QPushButton(page);
    button->setObjectName(name);
    button->setText(tr("Browse"));
    button->setToolTip(tr(tip));
    return button;
}

} // namespace

MathsPreferencesQt::MathsPreferencesQt(QWidget* parent)
    : WZSettingsFormQt(parent)
    , m_form()
    , m_db(nullptr)
{
    setup_form();
    set_defaults(false);
}

MathsPreferencesQt::~MathsPreferencesQt() = default;

// Widgets are children of the page and the layouts end up under its top layout, so Qt deletes them
// all and the pointers in m_form need no cleanup.
void MathsPreferencesQt::setup_form()
{
    setObjectName("PreferencesQt");
    resize(521, 214);
    setWindowTitle(tr("Wazelo Maths Preferences"));
    setWindowIcon(QIcon(":/WazeloMathsImages/images/original/WazeloMaths.png"));
    Form& f = m_form;
    f.verticalLayout_2 = new QVBoxLayout(this);
    f.verticalLayout_2->setObjectName("verticalLayout_2");
    // Made without a parent; verticalLayout_2 takes it over in the addLayout call near the end.
    f.verticalLayout = new QVBoxLayout();
    f.verticalLayout->setObjectName("verticalLayout");

    f.imageDirLabel = new QLabel(this);
    f.imageDirLabel->setObjectName("imageDirLabel");
    f.imageDirLabel->setWordWrap(true);
    f.imageDirLabel->setText(tr("Display images in the main window from this directory."));
    f.verticalLayout->addWidget(f.imageDirLabel);
    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setObjectName("horizontalLayout");
    f.imageDirField = add_field(
        this, "imageDirField",
        "The main window will cycle through images in this directory when exercises are completed.");
    f.horizontalLayout->addWidget(f.imageDirField);
    f.imageDirButton = add_browse(this, "imageDirButton", "Select the image directory.");
    f.horizontalLayout->addWidget(f.imageDirButton);
    f.verticalLayout->addLayout(f.horizontalLayout);

    f.imageSingleLabel = new QLabel(this);
    f.imageSingleLabel->setObjectName("imageSingleLabel");
    f.imageSingleLabel->setWordWrap(true);
    f.imageSingleLabel->setText(tr("Display this single image on the main window. "));
    f.verticalLayout->addWidget(f.imageSingleLabel);
    f.horizontalLayout_2 = new QHBoxLayout();
    f.horizontalLayout_2->setObjectName("horizontalLayout_2");
    f.imageSingleField = add_field(this, "imageSingleField",
                                   "The main window will show this image as its permanent background.");
    f.horizontalLayout_2->addWidget(f.imageSingleField);
    f.imageSingleButton = add_browse(this, "imageSingleButton", "Select the image to display.");
    f.horizontalLayout_2->addWidget(f.imageSingleButton);
    f.verticalLayout->addLayout(f.horizontalLayout_2);

    f.verticalLayout_2->addLayout(f.verticalLayout);
    // The expanding spacer takes the spare height, which keeps the rows together at the top when
    // the page grows.
    f.verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Has to come after the buttons are created and named, since it searches the existing children
    // by object name.
    QMetaObject::connectSlotsByName(this);
}

// The page has no default values of its own; its fields are filled by update_display.
void MathsPreferencesQt::set_defaults(bool withBase)
{
    if (withBase)
        WZSettingsFormQt::set_defaults(true);
}

void MathsPreferencesQt::dump(std::ostream& os, int indent) const
{
    WZDump d("PreferencesQt", os, indent);
    WZSettingsFormQt::dump(d.write_heading("Base Class"), indent + 1);
}

// Only keeps the pointer, so db must outlive its use here; the fields stay as they are until
// update_display runs.
int MathsPreferencesQt::initialise(MathsDB* db)
{
    m_db = db;
    return WZErrC_ok;
}

int MathsPreferencesQt::update_display()
{
    if (m_db == nullptr)
        return WZErrC_ok;
    const std::string& setting = m_db->get_imagedir();
    // With "/pics" stored and present the folder field gets it; "/pics/cat.png" is no directory
    // and goes to the picture field.
    const bool folder = !setting.empty() && wz_dir_exists(setting);
    // Anything else that is set is taken as one picture, a folder that has
    // gone among them.
    m_form.imageDirField->setText(folder ? QString::fromStdString(setting) : QString());
    // An empty setting also takes this branch and writes an empty text, so both fields end up
    // blank.
    m_form.imageSingleField->setText(!folder ? QString::fromStdString(setting) : QString());
    return WZErrC_ok;
}

// Const for the page only: the database behind m_db is changed.
int MathsPreferencesQt::read_form() const
{
    if (m_db == nullptr)
        return WZErrC_ok;
    const std::string picture = cleaned(m_form.imageSingleField);
    const std::string folder = cleaned(m_form.imageDirField);
    if (!picture.empty()) {
        // The window would fail on every start to show a picture it cannot
        // read; the stored one is not checked again, so that a picture that
        // has gone does not block the other pages' OK.
        QImage image;
        // The comparison comes first so that an unchanged path never reaches read_picture. A
        // refusal returns before either setter, which leaves both stored values alone.
        if (picture != m_db->get_imagedir() && !WZImageQt::read_picture(picture, image))
            return wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                              "\"%s\" cannot be shown: it is no picture, or not one this program can read. The "
                              "picture settings were not changed.",
                              picture.c_str());
        m_db->set_imagedir(picture);
        m_db->set_current_image(picture);
    } else if (!folder.empty()) {
        // Must be stored before get_current_image is called, because the repair works on the
        // folder set here.
        m_db->set_imagedir(folder);
        // Repairs the current picture for the new folder; the picture
        // itself is shown by the window.
        std::string current;
        // Called for its effect on the database; the returned name is dropped.
        WZ_RETURN_ON_WARN(m_db->get_current_image(current));
    } else {
        // Both fields empty: the stored "" is what update_display later shows as two blank fields.
        m_db->set_imagedir("");
    }
    return WZErrC_ok;
}

// The starting folder is the folder field, else the folder of the single picture, else the
// documents folder that get_image_dir supplies.
void MathsPreferencesQt::on_imageDirButton_pressed()
{
    std::string start = utf8(m_form.imageDirField->text());
    if (start.empty())
        start = folder_of(utf8(m_form.imageSingleField->text()));
    // A slot has no caller to hand an error code to, so the result ends here.
    wzhandle_error(WZ_CATCH_VALUE(get_image_dir(start)), 2);
}

int MathsPreferencesQt::get_image_dir(const std::string& start)
{
    const std::string folder = start.empty() ? wzapplication()->get_documents_dir() : start;
    // The slot is named in text, with the leading 1 that Qt's SLOT macro adds. The compiler does
    // not check it, so renaming image_dir_selected or its argument type means changing this string
    // too.
    return WZ_PASS_ON(WZFileSelectQt::get_open_file("Select the directory to display images from.", folder, "",
                                                    /*directory=*/true, /*inApp=*/false,
                                                    WZSlotQt(this, "1image_dir_selected( string )"), this));
}

void MathsPreferencesQt::image_dir_selected(string directory)
{
    if (directory.empty())
        return;
    // read_form prefers a picture, so one left here would beat the folder just chosen.
    m_form.imageSingleField->clear();
    m_form.imageDirField->setText(QString::fromStdString(directory));
}

void MathsPreferencesQt::on_imageSingleButton_pressed()
{
    // The reverse order of the folder button: the picture's own folder first, then the folder
    // field. If both are empty the chooser is given an empty start.
    std::string start = folder_of(utf8(m_form.imageSingleField->text()));
    if (start.empty())
        start = utf8(m_form.imageDirField->text());
    wzhandle_error(WZ_CATCH_VALUE(WZFileSelectQt::get_open_file(
                       "Select the image to display.", start, "",
                       /*directory=*/false, /*inApp=*/false, WZSlotQt(this, "1image_file_selected( string )"), this)),
                   2);
}

void MathsPreferencesQt::image_file_selected(string fileName)
{
    // An empty name leaves both fields as they were.
    if (fileName.empty())
        return;
    m_form.imageSingleField->setText(QString::fromStdString(fileName));
    m_form.imageDirField->clear();
}

std::ostream& operator<<(std::ostream& os, const MathsPreferencesQt& page)
{
    page.dump(os, 0);
    return os;
}
