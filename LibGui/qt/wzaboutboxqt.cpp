/*
 * Builds and runs the about box: the application's name, description and logo, its build details,
 * and links for mail, web and Qt. The constructor lays out the widgets with placeholder texts and
 * then adds the Close button; update_display fills in the real values from the application object.
 * Buttons and links reach their slots by object name, and the mail and web links call the same
 * code as their buttons, so both open the same address. The logo is fitted to its label again at
 * each resize and showing.
 */
#include "LibGui/qt/wzaboutboxqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const C_LinkStyle = " text-decoration: underline; color:#0000ff;";

// The texts go in as given, so a caller must escape what is not fixed, as update_display does. One
// arg call fills all three places, so a percent sign within an address is not taken for a place
// marker.
QString link_text(const QString& target, const QString& shown)
{
    return QString("<a href=\"%1\"><span style=\"%2\">%3</span></a>").arg(target, C_LinkStyle, shown);
}

QFrame* white_frame(QWidget* parent, const char* name)
{
    QFrame* frame = WZDialogQt::raised_panel(new QFrame(parent), name);
    // With no selector the rule also reaches the widgets inside, so their background is white as
    // well.
    frame->setStyleSheet("background-color: white");
    return frame;
}

QFont sized_font(int points)
{
    QFont font;
    font.setPointSize(points);
    return font;
}

// A row of the build frame: a caption, then its value on the right.
void add_field_row(QGridLayout* grid, int row, QLabel*& caption, const char* captionName, const char* captionText,
                   WZLabelQt*& field, const char* fieldName, const char* fieldText)
{
    // The grid must already belong to a widget; otherwise this is null and the labels are made
    // without a parent.
    QWidget* frame = grid->parentWidget();
    caption = new QLabel(captionText, frame);
    caption->setObjectName(captionName);
    grid->addWidget(caption, row, 0);
    field = new WZLabelQt(frame);
    field->setObjectName(fieldName);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setText(fieldText);
    grid->addWidget(field, row, 1);
}

// A row of the makers' frame: a small icon button, then a link.
void add_link_row(QGridLayout* grid, int row, QPushButton*& button, const char* buttonName, const char* icon,
                  const char* tooltip, QLabel*& label, const char* labelName, const QString& link)
{
    QWidget* frame = grid->parentWidget();
    button = new QPushButton(frame);
    // The name is what connectSlotsByName pairs with a slot: emailButton with
    // on_emailButton_pressed. Renaming one without the other breaks the connection.
    button->setObjectName(buttonName);
    button->setFixedSize(24, 24);
    button->setIcon(QIcon(icon));
    button->setToolTip(tooltip);
    grid->addWidget(button, row, 1);
    label = new QLabel(frame);
    label->setObjectName(labelName);
    label->setFont(sized_font(12));
    label->setText(link);
    grid->addWidget(label, row, 2);
}
} // namespace

WZAboutBoxQt::WZAboutBoxQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_form()
{
    // The form comes first, since set_defaults works on its button boxes.
    setup_form();
    set_defaults(false);
}

WZAboutBoxQt::~WZAboutBoxQt() = default;

void WZAboutBoxQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZAboutBoxQt");
    resize(346, 530);
    setWindowTitle("Dialog");
    Form& f = m_form;
    f.verticalLayout_4 = new QVBoxLayout(this);
    f.verticalLayout_4->setSpacing(0);
    f.verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    f.mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    f.verticalLayout_4->addWidget(f.mButtonBox);
    f.mainFrame = raised_panel(new QFrame(this), "mainFrame");
    // Stretch 1 gives the spare height to this frame, while the button boxes, at 0, keep to their
    // own.
    f.verticalLayout_4->addWidget(f.mainFrame, 1);
    f.verticalLayout_2 = new QVBoxLayout(f.mainFrame);
    f.verticalLayout_2->setSpacing(5);
    f.verticalLayout_2->setContentsMargins(5, 5, 5, 5);

    f.applicationFrame = white_frame(f.mainFrame, "applicationFrame");
    f.verticalLayout_2->addWidget(f.applicationFrame);
    f.verticalLayout_3 = new QVBoxLayout(f.applicationFrame);
    f.applicationLabel = new WZLabelQt(f.applicationFrame);
    f.applicationLabel->setObjectName("applicationLabel");
    f.applicationLabel->setFont(sized_font(20));
    f.applicationLabel->setAlignment(Qt::AlignCenter);
    // A placeholder, like the texts of the build frame: it stays if there is no application object
    // when update_display runs.
    f.applicationLabel->setText("Application-Version");
    f.verticalLayout_3->addWidget(f.applicationLabel);
    f.descriptionLabel = new WZLabelQt(f.applicationFrame);
    f.descriptionLabel->setObjectName("descriptionLabel");
    f.descriptionLabel->setAlignment(Qt::AlignCenter);
    f.descriptionLabel->setWordWrap(true);
    f.descriptionLabel->setText("Description of app");
    f.verticalLayout_3->addWidget(f.descriptionLabel);
    f.appIcon = new QLabel(f.applicationFrame);
    f.appIcon->setObjectName("appIcon");
    // An explicit minimum lets the label become smaller than its picture. Without it the pixmap's
    // size would be the least the layout allows, and a logo fitted to a large box would keep the
    // box from shrinking again.
    f.appIcon->setMinimumSize(10, 10);
    f.appIcon->setMaximumSize(1000, 1000);
    f.appIcon->setFont(sized_font(16));
    f.appIcon->setPixmap(QPixmap(":/LibGui/images/128/Wazelo.png"));
    // Scaling is left to fit_logo, which does it smoothly and within limits.
    f.appIcon->setScaledContents(false);
    f.appIcon->setAlignment(Qt::AlignCenter);
    f.verticalLayout_3->addWidget(f.appIcon, 1);

    f.buildFrame = white_frame(f.mainFrame, "buildFrame");
    f.verticalLayout_2->addWidget(f.buildFrame);
    f.verticalLayout = new QVBoxLayout(f.buildFrame);
    f.verticalLayout->setSpacing(0);
    f.gridLayout = new QGridLayout();
    f.gridLayout->setColumnStretch(1, 1);
    f.verticalLayout->addLayout(f.gridLayout);
    add_field_row(f.gridLayout, 0, f.buildLabel, "buildLabel", "Build", f.buildField, "buildField",
                  "Somebuild-0-0-00-00");
    add_field_row(f.gridLayout, 1, f.dateLabel, "dateLabel", "Date", f.dateField, "dateField", "01-Jan-1970");
    f.copyrightField = new QLabel("Copyright", f.buildFrame);
    f.copyrightField->setObjectName("copyrightField");
    f.verticalLayout->addWidget(f.copyrightField);

    f.wazeloFrame = white_frame(f.mainFrame, "wazeloFrame");
    f.verticalLayout_2->addWidget(f.wazeloFrame);
    f.gridLayout_2 = new QGridLayout(f.wazeloFrame);
    f.wazeloIcon = new QLabel(f.wazeloFrame);
    f.wazeloIcon->setObjectName("wazeloIcon");
    f.wazeloIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    f.wazeloIcon->setFixedSize(64, 64);
    f.wazeloIcon->setPixmap(QPixmap(":/LibGui/images/64/Wazelo.png"));
    f.gridLayout_2->addWidget(f.wazeloIcon, 0, 0, 3, 1);
    f.qtLabel = new QLabel(f.wazeloFrame);
    f.qtLabel->setObjectName("qtLabel");
    f.qtLabel->setFont(sized_font(12));
    f.qtLabel->setText("Created by Wazelo, using " + link_text("https://www.qt.io/", "Qt"));
    f.gridLayout_2->addWidget(f.qtLabel, 0, 1, 1, 2);
    add_link_row(f.gridLayout_2, 1, f.emailButton, "emailButton", ":/LibGui/images/16/Email.png",
                 "<html><head/><body><p>Send an email to Wazelo.</p></body></html>", f.emailLabel, "emailLabel",
                 QString());
    add_link_row(f.gridLayout_2, 2, f.webButton, "webButton", ":/LibGui/images/16/Web.png",
                 "<html><head/><body><p>Visit the Wazelo website.</p></body></html>", f.webLabel, "webLabel",
                 QString());

    f.buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    f.verticalLayout_4->addWidget(f.buttonBox);
    // Has to follow the creation and naming of the widgets, since it looks only at children that
    // exist now. Moved up, it would leave the on_ slots of later widgets unconnected.
    QMetaObject::connectSlotsByName(this);
}

void WZAboutBoxQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_form.buttonBox->set_link(m_form.mButtonBox);
    m_closeButton = m_form.buttonBox->add_close(this, &WZAboutBoxQt::close_pressed, "Close the about box.",
                                                /*spacer=*/true);
    // The e-mail button, first in the box, had the keys: Return wrote a mail.
    m_closeButton->setDefault(true);
}

// Close has the focus as well as being the default, so Space closes the box just as Return does.
void WZAboutBoxQt::take_focus()
{
    m_closeButton->setFocus(Qt::OtherFocusReason);
}

void WZAboutBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAboutBoxQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

int WZAboutBoxQt::start(QWidget* parent)
{
    auto* box = new WZAboutBoxQt(parent);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*box));
    // Just a warning is passed on; any other result of the dialog becomes WZErrC_ok.
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

int WZAboutBoxQt::update_display()
{
    const WZApplication* app = wzapplication();
    if (app == nullptr)
        return WZErrC_ok;
    setWindowTitle(QString::fromStdString(app->get_application()));
    setWindowIcon(QIcon(QString::fromStdString(app->get_logo())));
    m_form.buildField->set_text(app->get_tag());
    m_form.dateField->set_text(app->get_date());
    m_form.applicationLabel->set_text(app->get_release_tag());
    m_form.descriptionLabel->set_text(app->get_description());
    m_form.copyrightField->setText(QString::fromStdString(app->get_copyright()));
    // The addresses the buttons open, as shown: the label once said another
    // address than the one the mail went to.
    const QString email = QString::fromStdString(app->get_email());
    const QString web = QString::fromStdString(app->get_web());
    // Escaped, because the label reads HTML: an ampersand in an address could otherwise be taken
    // for the start of an entity.
    m_form.emailLabel->setText(link_text("mailto:" + email.toHtmlEscaped(), email.toHtmlEscaped()));
    m_form.webLabel->setText(link_text(web.toHtmlEscaped(), web.toHtmlEscaped()));
    return WZErrC_ok;
}

void WZAboutBoxQt::aboutQt_pressed()
{
    QApplication::aboutQt();
}

void WZAboutBoxQt::on_emailButton_pressed()
{
    const WZApplication* app = wzapplication();
    // The address is read afresh on each press, and without an application object nothing opens.
    if (app != nullptr)
        QDesktopServices::openUrl(QUrl(QString::fromStdString("mailto:" + app->get_email() + "?subject=Query")));
}

void WZAboutBoxQt::on_webButton_pressed()
{
    const WZApplication* app = wzapplication();
    if (app != nullptr)
        QDesktopServices::openUrl(QUrl(QString::fromStdString(app->get_web())));
}

void WZAboutBoxQt::close_pressed()
{
    dialog_done(0, false);
}

// The target in the link is not opened; Qt's own about dialog is shown in its place.
void WZAboutBoxQt::on_qtLabel_linkActivated(const QString&)
{
    aboutQt_pressed();
}

void WZAboutBoxQt::on_emailLabel_linkActivated(const QString&)
{
    on_emailButton_pressed();
}

void WZAboutBoxQt::on_webLabel_linkActivated(const QString&)
{
    on_webButton_pressed();
}

void WZAboutBoxQt::resizeEvent(QResizeEvent* event)
{
    WZDialogQt::resizeEvent(event);
    fit_logo();
}

void WZAboutBoxQt::showEvent(QShowEvent* event)
{
    WZDialogQt::showEvent(event);
    // Fitted here as well, so the first picture shown does not depend on a later resize.
    fit_logo();
}

void WZAboutBoxQt::fit_logo()
{
    const WZApplication* app = wzapplication();
    if (app == nullptr)
        return;
    // The side is the shorter edge of the label, held between C_MinLogo and C_MaxLogo: a label of
    // 300 by 200 gives 200 if the limits allow it.
    const int side = std::clamp(std::min(m_form.appIcon->width(), m_form.appIcon->height()), C_MinLogo, C_MaxLogo);
    // Loaded anew from the logo's own path, because scaling the picture already shown would lose
    // detail with each resize.
    const QPixmap logo(QString::fromStdString(app->get_logo()));
    // The target is square and the aspect ratio is ignored, so a logo that is not square is
    // stretched.
    m_form.appIcon->setPixmap(logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
