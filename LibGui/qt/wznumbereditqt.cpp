#include "LibGui/qt/wznumbereditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <ostream>

const char* const WZNumberEditQt::C_NotANumber = "Please enter a number.";

namespace {

QString tr_number(const char* text)
{
    return QCoreApplication::translate("WZNumberEditQt", text);
}

// The field's text as a number, in the notation the field is written in
// (QString reads C decimals whatever the locale, and blanks at the ends).
// False when it is not one number in full, or not finite.
bool read_number(const QString& text, double& number)
{
    if (text.trimmed().isEmpty()) {
        number = 0;
        return true;
    }
    bool ok = false;
    number = text.toDouble(&ok);
    return ok && std::isfinite(number);
}

} // namespace

WZNumberEditQt::WZNumberEditQt(const std::string& title, const std::string& prompt, double value, QWidget* parent)
    : WZDialogQt(parent, Qt::WindowFlags())
{
    setup_form();
    set_defaults(false);
    // The largest double as the blank: every real start value is written.
    numberField->set_text(wz_double_to_string(value, "", std::numeric_limits<double>::max()), false);
    setWindowTitle(QString::fromStdString(title));
    numberLabel->setText(QString::fromStdString(prompt));
}

WZNumberEditQt::~WZNumberEditQt() = default;

void WZNumberEditQt::setup_form()
{
    start_form("WZNumberEditQt", 386, 235, "");
    setWindowTitle(tr_number("Dialog"));
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    mainFrame->setStyleSheet("QFrame\n{\nbackground: white\n}");
    verticalLayout_2 = new QVBoxLayout(mainFrame);
    verticalLayout_2->setObjectName("verticalLayout_2");
    numberLabel = new QLabel(mainFrame);
    numberLabel->setObjectName("numberLabel");
    numberLabel->setText(tr_number("TextLabel"));
    verticalLayout_2->addWidget(numberLabel);
    numberField = new WZLineEditQt(mainFrame);
    numberField->setObjectName("numberField");
    verticalLayout_2->addWidget(numberField);
    verticalSpacer = new QSpacerItem(20, 131, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer);
    verticalLayout->addWidget(mainFrame, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
}

void WZNumberEditQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->add_okcancel(this, &WZNumberEditQt::ok_pressed, this, &WZNumberEditQt::cancel_pressed);
    // Escape and the window's close button are Cancel: otherwise the
    // dialog would end with WZErrC_ok and report nothing at all.
    connect(this, &WZDialogQt::reject_dialog, this, &WZNumberEditQt::cancel_pressed, Qt::UniqueConnection);
}

void WZNumberEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNumberEditQt", os, indent);
    WZDialogQt::dump(d.write_heading("Base Class"), indent + 1);
}

int WZNumberEditQt::update_display()
{
    return WZErrC_ok;
}

int WZNumberEditQt::read_display(bool final)
{
    if (!final)
        return WZErrC_ok;
    double number = 0;
    if (!read_number(numberField->text(), number))
        return wzwarnuser(WZErrC_InvalidValue, WZ_HERE, "%s", tr_number(C_NotANumber).toUtf8().constData());
    emit number_signal(number, true);
    return WZErrC_ok;
}

void WZNumberEditQt::ok_pressed()
{
    const int ret = read_display(true);
    if (iswzwarn(ret)) {
        // Shown, and the dialog stays open for the user to correct it.
        wzhandle_error(ret, WZErrSeverityWarning);
        numberField->setFocus(Qt::OtherFocusReason);
        numberField->selectAll();
        return;
    }
    dialog_done(WZErrC_ok, false);
}

void WZNumberEditQt::cancel_pressed()
{
    emit number_signal(0, false);
    dialog_done(WZErrC_okCancel, false);
}

std::ostream& operator<<(std::ostream& os, const WZNumberEditQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
