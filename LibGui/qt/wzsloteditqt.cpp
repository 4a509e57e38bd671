#include "LibGui/qt/wzsloteditqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdatetimeselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <ostream>

namespace {
QString tr_slot(const char* text)
{
    return QCoreApplication::translate("WZSlotEditQt", text);
}

// A result handed on with the dialog's own errors at warning severity: the
// dialog stays open.
void handle_warning(int value)
{
    wzhandle_error(value, 1);
}
} // namespace

WZSlotEditQt::WZSlotEditQt(const WZDateSlot& slot, const WZDuration& duration, const WZId& id, QWidget* parent)
    : WZDialogQt(parent)
    , m_slot(slot)
    , m_duration(duration)
    , m_id(id)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setup_form();
    set_defaults(false);
}

WZSlotEditQt::~WZSlotEditQt() = default;

void WZSlotEditQt::setup_form()
{
    start_form("WZSlotEditQt", 320, 157, "Time Session");
    setWindowTitle(tr_slot("Time Session"));
    setWindowIcon(QIcon(":/images/wzcalendar.png"));
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    auto* gridLayout = new QGridLayout();
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(10);
    gridLayout->setContentsMargins(10, 10, 10, 10);
    const char* labels[] = {"Start Time", "End Time", "Duration"};
    const char* labelNames[] = {"label", "label_2", "label_3"};
    const char* fieldNames[] = {"startField", "endField", "durationField"};
    WZLineEditQt* fields[3];
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(tr_slot(labels[row]), this);
        label->setObjectName(labelNames[row]);
        gridLayout->addWidget(label, row, 0);
        fields[row] = new WZLineEditQt(this);
        fields[row]->setObjectName(fieldNames[row]);
        gridLayout->addWidget(fields[row], row, 1);
    }
    startField = fields[0];
    endField = fields[1];
    durationField = fields[2];
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->setStretch(2, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
}

void WZSlotEditQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_lastEdited = nullptr;
    m_editedBefore = nullptr;
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &WZSlotEditQt::ok_pressed, this, &WZSlotEditQt::cancel_pressed);
    connect(startField, &QLineEdit::textEdited, this, &WZSlotEditQt::start_edited, Qt::UniqueConnection);
    connect(endField, &QLineEdit::textEdited, this, &WZSlotEditQt::end_edited, Qt::UniqueConnection);
    connect(durationField, &QLineEdit::textEdited, this, &WZSlotEditQt::duration_edited, Qt::UniqueConnection);
    startField->add_expand_button(this, &WZSlotEditQt::start_browsed);
    endField->add_expand_button(this, &WZSlotEditQt::end_browsed);
    // Escape and the close button end the dialog as Cancel does, so that
    // the receiver always hears of the end.
    connect(this, &WZDialogQt::reject_dialog, this, &WZSlotEditQt::cancel_pressed, Qt::UniqueConnection);
    update_display();
}

int WZSlotEditQt::start(const WZDateSlot& slot, const WZDuration& duration, const WZId& id, WZSlotQt receiver,
                        QWidget* parent)
{
    return run(new WZSlotEditQt(slot, duration, id, parent), receiver, "2sig_complete_id( WZDateSlot, WZId )");
}

int WZSlotEditQt::start(const WZDateSlot& slot, const WZDuration& duration, WZSlotQt receiver, QWidget* parent)
{
    return run(new WZSlotEditQt(slot, duration, WZId(), parent), receiver, "2sig_complete( WZDateSlot )");
}

int WZSlotEditQt::run(WZSlotEditQt* dialog, const WZSlotQt& receiver, const char* signal)
{
    dialog->startField->selectAll();
    const int ret = WZ_PASS_ON(receiver.connect(dialog, signal, Qt::QueuedConnection));
    if (iswzwarn(ret)) {
        delete dialog;
        return ret;
    }
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*dialog));
    return WZErrC_ok;
}

int WZSlotEditQt::update_display()
{
    auto show = [this](QLineEdit* field, const std::string& text) {
        if (field != m_lastEdited)
            field->setText(QString::fromStdString(text));
    };
    show(startField, m_slot.get_start().to_string(C_WZEmptyString));
    show(endField, m_slot.get_end().to_string(C_WZEmptyString));
    std::string duration;
    if (m_slot.get_start().is_blank() || m_slot.get_end().is_blank()) {
        if (m_duration != WZDuration::C_Zero)
            duration = m_duration.to_string(true);
    } else {
        duration = (m_slot.get_end() - m_slot.get_start()).to_string(true);
    }
    show(durationField, duration);
    return WZErrC_ok;
}

void WZSlotEditQt::note_edit(QLineEdit* field)
{
    if (field == m_lastEdited)
        return;
    m_editedBefore = m_lastEdited;
    m_lastEdited = field;
}

void WZSlotEditQt::move_end(const WZDate& date, bool atStart)
{
    const WZDuration length = m_slot.get_end() - m_slot.get_start();
    WZDate start = m_slot.get_start();
    WZDate end = m_slot.get_end();
    if (m_editedBefore == nullptr && m_duration != WZDuration::C_Zero) {
        start = atStart ? date : date - m_duration;
        end = atStart ? date + m_duration : date;
    } else if (m_editedBefore == durationField) {
        start = atStart ? date : date - length;
        end = atStart ? date + length : date;
    } else if (atStart) {
        start = date;
    } else {
        end = date;
    }
    m_slot.set_start(start);
    m_slot.set_end(end);
}

void WZSlotEditQt::start_edited(const QString& text)
{
    note_edit(startField);
    WZDate date;
    if (date.from_string(text.toStdString(), nullptr, nullptr))
        move_end(date, /*atStart=*/true);
    handle_warning(WZ_CATCH_VALUE(update_display()));
}

void WZSlotEditQt::end_edited(const QString& text)
{
    note_edit(endField);
    WZDate date;
    if (date.from_string(text.toStdString(), nullptr, nullptr))
        move_end(date, /*atStart=*/false);
    handle_warning(WZ_CATCH_VALUE(update_display()));
}

void WZSlotEditQt::duration_edited(const QString&)
{
    note_edit(durationField);
    WZDuration duration;
    duration.from_string(durationField->text().toStdString(), 0);
    if (m_editedBefore == endField)
        m_slot.set_start(m_slot.get_end() - duration);
    else
        m_slot.set_end(m_slot.get_start() + duration);
    handle_warning(WZ_CATCH_VALUE(update_display()));
}

void WZSlotEditQt::start_browsed()
{
    handle_warning(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZSlotEditQt::start_browse_complete,
                                                                   /*editTime=*/true, m_slot.get_start(), this)));
}

void WZSlotEditQt::start_browse_complete(std::string text)
{
    if (text.empty())
        return;
    startField->setText(QString::fromStdString(text));
    start_edited(QString::fromStdString(text));
}

void WZSlotEditQt::end_browsed()
{
    handle_warning(WZ_CATCH_VALUE(WZDateTimeSelectQt::find_datestr(this, &WZSlotEditQt::end_browse_complete,
                                                                   /*editTime=*/true, m_slot.get_end(), this)));
}

void WZSlotEditQt::end_browse_complete(std::string text)
{
    if (text.empty())
        return;
    endField->setText(QString::fromStdString(text));
    end_edited(QString::fromStdString(text));
}

void WZSlotEditQt::finish(const WZDateSlot& result, int code)
{
    // Escape or the close button may come after Ok or Cancel has ended the
    // dialog: the receiver hears of the end once.
    if (m_finished)
        return;
    m_finished = true;
    emit sig_complete(result);
    emit sig_complete_id(result, m_id);
    dialog_done(code, false);
}

void WZSlotEditQt::ok_pressed()
{
    finish(m_slot, WZErrC_ok);
}

void WZSlotEditQt::cancel_pressed()
{
    if (m_finished)
        return;
    m_slot.set_invalid();
    finish(m_slot, WZErrC_okCancel);
}

void WZSlotEditQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSlotEditQt", os, indent);
    d.write_heading("m_slot");
    m_slot.dump(os, indent + 1);
    d.write_heading("m_duration");
    m_duration.dump(os, indent + 1);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZSlotEditQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}
