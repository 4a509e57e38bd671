#include "LibGui/qt/wzambrelloadqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

int WZAmbrelLoadQt::start(WZMainWindowQt& window, int mode, QWidget* parent)
{
    auto* dialog = new WZAmbrelLoadQt(window, mode, parent);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    return iswzwarn(ran) ? ran : WZErrC_ok;
}

WZAmbrelLoadQt::WZAmbrelLoadQt(WZMainWindowQt& window, int mode, QWidget* parent)
    : WZDialogQt(parent)
    , m_window(window)
    , m_startMode(mode)
    , m_form()
{
    setup_form();
    set_defaults(false);
}

WZAmbrelLoadQt::~WZAmbrelLoadQt() = default;

void WZAmbrelLoadQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZAmbrelLoadQt");
    setWindowTitle(tr("Database Load"));
    resize(434, 499);
    setMaximumSize(1000000, 1000000);
    setStyleSheet("background: white\n");

    m_form.horizontalLayout_4 = new QHBoxLayout(this);
    m_form.horizontalLayout_4->setObjectName("horizontalLayout_4");
    m_form.horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    m_form.horizontalLayout_4->setSpacing(0);
    m_form.introFrame = raised_panel(new QFrame(this), "introFrame");
    m_form.horizontalLayout_4->addWidget(m_form.introFrame);
    m_form.introLayout = new QVBoxLayout(m_form.introFrame);

    m_form.welcomeLabel = new QLabel(m_form.introFrame);
    m_form.welcomeLabel->setObjectName("welcomeLabel");
    QFont welcomeFont = m_form.welcomeLabel->font();
    welcomeFont.setPointSize(19);
    welcomeFont.setBold(true);
    welcomeFont.setItalic(true);
    m_form.welcomeLabel->setFont(welcomeFont);
    m_form.welcomeLabel->setStyleSheet("color:#800080");
    m_form.welcomeLabel->setAlignment(Qt::AlignCenter);
    m_form.welcomeLabel->setWordWrap(true);

    m_form.label = new QLabel(tr("How would you like to set up your data?"), m_form.introFrame);
    m_form.label->setObjectName("label");
    QFont labelFont = m_form.label->font();
    labelFont.setPointSize(18);
    labelFont.setItalic(true);
    m_form.label->setFont(labelFont);
    m_form.label->setStyleSheet("color:#800080");
    m_form.label->setAlignment(Qt::AlignCenter);
    m_form.label->setWordWrap(true);

    m_form.initNewButton = new QPushButton(tr("    Create a new file"), m_form.introFrame);
    m_form.initNewButton->setObjectName("initNewButton");
    m_form.initNewButton->setIcon(QIcon(":/LibGui/images/32/Add.png"));
    m_form.initNewButton->setIconSize(QSize(32, 32));

    m_form.introLayout->addStretch(1);
    m_form.introLayout->addWidget(m_form.welcomeLabel);
    m_form.introLayout->addWidget(m_form.label);
    m_form.introLayout->addStretch(1);
    m_form.introLayout->addWidget(m_form.initNewButton);
    m_form.introLayout->addStretch(1);
}

void WZAmbrelLoadQt::set_defaults(bool defaults)
{
    if (defaults)
        WZDialogQt::set_defaults(true);
    connect(m_form.initNewButton, &QPushButton::clicked, this, &WZAmbrelLoadQt::new_pressed);
    connect(this, &WZDialogQt::reject_dialog, this, &WZAmbrelLoadQt::cancelled);
}

void WZAmbrelLoadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAmbrelLoadQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

int WZAmbrelLoadQt::update_display()
{
    m_form.welcomeLabel->setText(tr("Welcome to ") + QString::fromStdString(wzapplication()->get_application()));
    return WZErrC_ok;
}

std::string WZAmbrelLoadQt::default_file()
{
    const WZApplication* app = wzapplication();
    return app->get_data_dir() + "/" + app->get_application() + app->get_extension();
}

void WZAmbrelLoadQt::new_pressed()
{
    // The dialog closes first, so that the window's create overlay does not
    // run under a modal dialog that is about to go away.
    dialog_done(WZErrC_okCreate, false);
    QMetaObject::invokeMethod(&m_window, "file_new_selected", Qt::QueuedConnection, Q_ARG(string, default_file()));
}

void WZAmbrelLoadQt::cancelled()
{
    dialog_done(WZErrC_okCancel, false);
}

std::ostream& operator<<(std::ostream& os, const WZAmbrelLoadQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
