/*
 * Lets the user choose a zone code while a sample date is shown in it. A toggle or an edit of the
 * offset goes through handle_change into read_interface, which derives m_zone from the widgets,
 * enables or disables OK and redraws through update_display. The zone is thus worked out while the
 * user edits, and OK only passes m_zone on as the dialog's result. Cancel passes the zone the
 * dialog was opened with.
 */
#include "LibGui/qt/wztimezoneqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <ostream>

namespace {
// Zones reach twelve hours either way of GMT.
const int C_MaxOffsetSeconds = 12 * WZDate::C_HourSecs;

// The helpers below are free functions without the class's tr(), so the translation context is
// named here; it must stay the class name for the texts to be found.
QString tr_zone(const char* text)
{
    return QCoreApplication::translate("WZTimezoneQt", text);
}

QLineEdit* read_only_field(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

QLabel* label(const char* name, const char* text, QWidget* parent)
{
    auto* l = new QLabel(tr_zone(text), parent);
    l->setObjectName(name);
    return l;
}
} // namespace

WZTimezoneQt::WZTimezoneQt(int originalZone, int secondaryZone, const WZDate& sampleDate, QWidget* parent)
    : WZDialogQt(parent)
{
    setup_form();
    // Runs before the caller's values are stored, as it resets both zones and the sample date.
    // update_display comes last because it needs the widgets and the values.
    set_defaults(false);
    m_originalZone = originalZone;
    m_zone = originalZone;
    m_secondaryZone = secondaryZone;
    m_sampleDate = sampleDate;
    update_display();
}

WZTimezoneQt::~WZTimezoneQt() = default;

void WZTimezoneQt::setup_form()
{
    setObjectName("WZTimezoneQt");
    resize(400, 359);
    setWindowTitle(tr_zone("Timezone"));
    setWindowIcon(QIcon(":/images/wzcalendar.png"));
    auto* vboxLayout = new QVBoxLayout(this);
    vboxLayout->setObjectName("vboxLayout");

    auto* gridLayout = new QGridLayout();
    gridLayout->setObjectName("gridLayout");
    localtimeField = read_only_field("localtimeField", this);
    utctimeField = read_only_field("utctimeField", this);
    zonetimeField = read_only_field("zonetimeField", this);
    gridLayout->addWidget(label("label", "Local Time", this), 0, 0);
    gridLayout->addWidget(localtimeField, 0, 1);
    gridLayout->addWidget(label("label_2", "UTC Time", this), 1, 0);
    gridLayout->addWidget(utctimeField, 1, 1);
    gridLayout->addWidget(label("label_3", "Zone Time", this), 2, 0);
    gridLayout->addWidget(zonetimeField, 2, 1);
    vboxLayout->addLayout(gridLayout);

    auto* gridLayout1 = new QGridLayout();
    gridLayout1->setObjectName("gridLayout1");
    // The three radio buttons exclude one another because they share this dialog as parent; the
    // layout plays no part in that.
    keepCurrentCheck = new QRadioButton(tr_zone("Keep Current Timezone"), this);
    keepCurrentCheck->setObjectName("keepCurrentCheck");
    // Checked while no slot is connected yet. Otherwise the toggle would run read_interface, which
    // uses okButton and other widgets that are still null at this point.
    keepCurrentCheck->setChecked(true);
    currentZoneField = read_only_field("currentZoneField", this);
    localZoneCheck = new QRadioButton(tr_zone("Use Local Timezone"), this);
    localZoneCheck->setObjectName("localZoneCheck");
    localZoneField = read_only_field("localZoneField", this);
    otherZoneCheck = new QRadioButton(tr_zone("Use Other Timezone"), this);
    otherZoneCheck->setObjectName("otherZoneCheck");
    gridLayout1->addWidget(keepCurrentCheck, 0, 0);
    gridLayout1->addWidget(currentZoneField, 0, 1);
    gridLayout1->addWidget(localZoneCheck, 1, 0);
    gridLayout1->addWidget(localZoneField, 1, 1);
    gridLayout1->addWidget(otherZoneCheck, 2, 0, 1, 2);
    vboxLayout->addLayout(gridLayout1);

    auto* gridLayout2 = new QGridLayout();
    gridLayout2->setObjectName("gridLayout2");
    offsetField = new QLineEdit(this);
    offsetField->setObjectName("offsetField");
    dstCheck = new QCheckBox(tr_zone("Daylight Savings"), this);
    dstCheck->setObjectName("dstCheck");
    gridLayout2->addWidget(label("label_4", "Offset from UTC/GMT", this), 0, 0);
    gridLayout2->addWidget(offsetField, 0, 1);
    gridLayout2->addWidget(dstCheck, 1, 1);
    vboxLayout->addLayout(gridLayout2);

    auto* hboxLayout = new QHBoxLayout();
    hboxLayout->setObjectName("hboxLayout");
    okButton = new QPushButton(tr_zone("&OK"), this);
    okButton->setObjectName("okButton");
    cancelButton = new QPushButton(tr_zone("&Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    hboxLayout->addWidget(okButton);
    hboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hboxLayout->addWidget(cancelButton);
    vboxLayout->addLayout(hboxLayout);
    // Pairs a slot such as on_offsetField_textChanged with the child named offsetField, so
    // renaming a child cuts off its slot. It sees only existing children and therefore comes after
    // the last of them.
    QMetaObject::connectSlotsByName(this);
}

void WZTimezoneQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_originalZone = WZDate::C_LocalTime;
    m_secondaryZone = WZDate::C_LocalTime;
    m_zone = WZDate::C_LocalTime;
    m_keepOriginal = true;
    m_useLocal = false;
    m_offset = 0;
    m_isDST = false;
    m_sampleDate = WZDateUtils::now();
    // The dialog's own Ctrl+Return is OK; Escape and the close button are
    // Cancel, so that they return the original zone and never the base
    // dialog's result (which would read as the zone code of GMT).
    connect(this, &WZDialogQt::accept_dialog, this, &WZTimezoneQt::on_okButton_pressed, Qt::UniqueConnection);
    // With UniqueConnection set_defaults can run again without connecting twice, so one Escape
    // calls the slot once.
    connect(this, &WZDialogQt::reject_dialog, this, &WZTimezoneQt::on_cancelButton_pressed, Qt::UniqueConnection);
}

bool WZTimezoneQt::parse_offset(const std::string& text, int& seconds)
{
    // Set first, so a text that is turned down leaves 0 behind and not an old value.
    seconds = 0;
    if (text.empty())
        return true;
    // Minutes need the colon and two digits: 5, +05 and -3:30 match, while 5:3 and 530 do not.
    static const QRegularExpression C_Offset("^([+-]?)(\\d{1,2})(?::(\\d{2}))?$");
    const QRegularExpressionMatch match = C_Offset.match(QString::fromStdString(text));
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(2).toInt();
    const int minutes = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    // The pattern takes any two digits as minutes, so 5:75 gets this far.
    if (minutes >= WZDate::C_HourMins)
        return false;
    const int magnitude = hours * WZDate::C_HourSecs + minutes * WZDate::C_MinSecs;
    // The limit itself passes: 12:00 gives 43200, and 12:01 gives 43260 and fails.
    if (magnitude > C_MaxOffsetSeconds)
        return false;
    // The sign comes last so that it covers the minutes too: -3:30 is 3 * 3600 + 30 * 60 = 12600,
    // negated to -12600.
    seconds = match.captured(1) == "-" ? -magnitude : magnitude;
    return true;
}

bool WZTimezoneQt::offset_ok() const
{
    int seconds = 0;
    // The text counts only while the other-zone choice is on, so a bad offset left in the field
    // does not hold up the other two choices.
    return !otherZoneCheck->isChecked() || parse_offset(offsetField->text().toStdString(), seconds);
}

int WZTimezoneQt::read_interface()
{
    if (keepCurrentCheck->isChecked()) {
        m_zone = m_originalZone;
    } else if (localZoneCheck->isChecked()) {
        m_zone = WZDate::C_LocalTime;
    } else {
        std::string offset = offsetField->text().toStdString();
        // A bare 5 becomes +5, which gives the parser GMT+5; an empty offset leaves plain GMT.
        if (!offset.empty() && offset[0] >= '0' && offset[0] <= '9')
            offset = "+" + offset;
        // A text the date parser reads some other way is not taken: the
        // zone stays as it was until the offset can be confirmed.
        if (offset_ok()) {
            WZDate parsed;
            parsed.from_string("GMT" + offset, nullptr, nullptr);
            // The daylight-saving mark comes from the checkbox and is put into the zone code after
            // the parser has read the offset.
            m_zone = WZDateUtils::set_dst_flag(parsed.get_timezone(), dstCheck->isChecked());
        }
    }
    // Stands outside the branches, so switching from a bad offset to another choice enables OK
    // again at once.
    okButton->setEnabled(offset_ok());
    WZ_RETURN_ON_WARN(update_display());
    return WZErrC_ok;
}

int WZTimezoneQt::update_display()
{
    // Converts a copy, so the sample keeps its own zone for the next call.
    auto shown = [this](int zone) {
        WZDate date(m_sampleDate);
        date.set_timezone(zone);
        return QString::fromStdString(date.to_string(C_WZEmptyString));
    };
    localtimeField->setText(shown(WZDate::C_LocalTime));
    utctimeField->setText(shown(WZDate::C_GMT));
    // For C_OriginalTime the secondary zone says which zone is meant, as it does in the
    // zone_to_string call for the current zone.
    zonetimeField->setText(shown(m_zone == WZDate::C_OriginalTime ? m_secondaryZone : m_zone));
    currentZoneField->setText(QString::fromStdString(WZDateUtils::zone_to_string(m_originalZone, m_secondaryZone)));
    localZoneField->setText(
        QString::fromStdString(WZDateUtils::zone_to_string(wzlocale()->get_local_timezone(), WZDate::C_OriginalTime)));
    return WZErrC_ok;
}

void WZTimezoneQt::handle_change()
{
    // A slot has no caller to return an error to, so it is reported here.
    wzhandle_error(WZ_CATCH_VALUE(read_interface()), 2);
}

// Moving from one choice to another toggles two buttons, so handle_change runs twice.
// read_interface derives the zone from the widgets each time, and the second run arrives at the
// same result.
void WZTimezoneQt::on_keepCurrentCheck_toggled(bool)
{
    handle_change();
}

void WZTimezoneQt::on_localZoneCheck_toggled(bool)
{
    handle_change();
}

void WZTimezoneQt::on_otherZoneCheck_toggled(bool)
{
    handle_change();
}

void WZTimezoneQt::on_offsetField_textChanged(const QString&)
{
    // When this switches the choice over, the toggle already runs handle_change. The call below is
    // for the case where the button was checked before, when setChecked emits nothing.
    otherZoneCheck->setChecked(true);
    handle_change();
}

void WZTimezoneQt::on_dstCheck_toggled(bool)
{
    otherZoneCheck->setChecked(true);
    handle_change();
}

void WZTimezoneQt::on_okButton_pressed()
{
    // Ctrl+Return arrives here through accept_dialog and not through the button, so a disabled
    // okButton alone would not stop it.
    if (!offset_ok())
        return;
    dialog_done(m_zone, false);
}

void WZTimezoneQt::on_cancelButton_pressed()
{
    // Only the dialog's result goes back to the original zone; get_zone still gives the last
    // choice.
    dialog_done(m_originalZone, false);
}

void WZTimezoneQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTimezoneQt", os, indent);
    d.add_entry("m_originalZone", std::to_string(m_originalZone));
    d.add_entry("m_secondaryZone", std::to_string(m_secondaryZone));
    d.add_entry("m_zone", std::to_string(m_zone));
    d.add_entry("m_keepOriginal", m_keepOriginal ? "1" : "0");
    d.add_entry("m_useLocal", m_useLocal ? "1" : "0");
    d.add_entry("m_offset", std::to_string(m_offset));
    d.add_entry("m_isDST", m_isDST ? "1" : "0");
    d.add_entry("m_sampleDate.to_string()", wzdate_stored_text(m_sampleDate));
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZTimezoneQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
