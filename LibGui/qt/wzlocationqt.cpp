/*
 * Edits a copy of a geographic position in three text fields and reports the outcome as text
 * through location_selected. The static get_location creates the dialog, connects the caller's
 * slot and hands the dialog to the widget manager to run. update_display writes m_location into
 * the fields and read_display parses them back into it. m_original keeps the opening position,
 * which Cancel restores and reports, so the slot hears from either button.
 */
#include "LibGui/qt/wzlocationqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <limits>
#include <memory>
#include <ostream>

namespace {

QString tr_location(const char* text)
{
    return QCoreApplication::translate("WZLocationQt", text);
}

// The fields' notation, written and read alike: plain C decimals.
std::string field_text(double value)
{
    return wz_double_to_string(value, "", std::numeric_limits<double>::max());
}

double field_value(const WZLineEditQt& field)
{
    return field.text().toDouble();
}

} // namespace

WZLocationQt::WZLocationQt(const WZGeoPoint& location, QWidget* parent)
    : WZDialogQt(parent)
{
    m_location.set_blank();
    m_original.set_blank();
    // The form comes before set_defaults, which already uses both button boxes.
    setup_form();
    set_defaults(false);
    // Only the members are set here; the fields get their text when update_display runs.
    // m_original is not written again after this.
    m_location = location;
    m_original = location;
}

WZLocationQt::~WZLocationQt() = default;

void WZLocationQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZLocationQt");
    resize(269, 206);
    setWindowTitle(tr_location("Dialog"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    mainFrame->setStyleSheet("background: White;");
    gridLayout = new QGridLayout(mainFrame);
    gridLayout->setObjectName("gridLayout");
    // Each row holds the addresses of two member pointers, so the loop below creates the widgets
    // and fills the members in one go.
    const struct
    {
        QLabel** label;
        const char* labelName;
        const char* text;
        WZLineEditQt** field;
        const char* fieldName;
    } rows[] = {
        {&latLabel, "latLabel", "Latitude", &latField, "latField"},
        {&lonLabel, "lonLabel", "Longitude", &lonField, "lonField"},
        {&altLabel, "altLabel", "Altitude", &altField, "altField"},
    };
    int row = 0;
    for (const auto& r : rows) {
        *r.label = new QLabel(mainFrame);
        (*r.label)->setObjectName(r.labelName);
        (*r.label)->setText(tr_location(r.text));
        gridLayout->addWidget(*r.label, row, 0);
        *r.field = new WZLineEditQt(mainFrame);
        (*r.field)->setObjectName(r.fieldName);
        gridLayout->addWidget(*r.field, row, 1);
        ++row;
    }
    verticalSpacer = new QSpacerItem(20, 64, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // Row 3 lies just below the three field rows 0 to 2, and the expanding spacer takes the spare
    // height there, which keeps the fields at the top. A fourth field row would need the spacer
    // moved down.
    gridLayout->addItem(verticalSpacer, 3, 1);
    verticalLayout->addWidget(mainFrame);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
}

void WZLocationQt::set_defaults(bool)
{
    buttonBox->set_link(mButtonBox);
    // The leading 1 is the code Qt's SLOT() macro puts before a signature. The slots are therefore
    // looked up by name at run time and must keep these exact signatures.
    buttonBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
}

void WZLocationQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLocationQt", os, indent);
    m_location.dump(d.write_heading("m_location"), indent + 1);
    m_original.dump(d.write_heading("m_original"), indent + 1);
    WZDialogQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZLocationQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

int WZLocationQt::get_location(WZSlotQt slot, WZGeoPoint location, QWidget* parent)
{
    // Owned here until it runs: a failed connection must not leave it.
    auto dialog = std::make_unique<WZLocationQt>(location, parent);
    // The leading 2 is the code of Qt's SIGNAL() macro. On a warning the function returns here and
    // the unique_ptr deletes the dialog.
    WZ_RETURN_ON_WARN(slot.connect(dialog.get(), "2location_selected( const QString& )", Qt::AutoConnection));
    // release() gives up ownership before the call, so the dialog is not deleted here, however
    // exec_dialog returns.
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*dialog.release()));
    return WZErrC_ok;
}

int WZLocationQt::update_display()
{
    latField->set_text(field_text(m_location.get_latitude()), false);
    lonField->set_text(field_text(m_location.get_longitude()), false);
    altField->set_text(field_text(m_location.get_altitude()), false);
    return WZErrC_ok;
}

// The argument is ignored: an interim and a final read do the same.
int WZLocationQt::read_display(bool)
{
    m_location.set_latitude(field_value(*latField));
    m_location.set_longitude(field_value(*lonField));
    m_location.set_altitude(field_value(*altField));
    return WZErrC_ok;
}

void WZLocationQt::ok_pressed()
{
    // The fields must be read before the signal is emitted, or the slot would get the position
    // from before the edit.
    read_display(true);
    emit location_selected(QString::fromStdString(m_location.to_string()));
    dialog_done(WZErrC_ok, false);
}

void WZLocationQt::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape cancels. With a modifier, as in Shift+Escape, the key goes on to the
    // base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        cancel_pressed();
        return;
    }
    WZDialogQt::keyPressEvent(event);
}

void WZLocationQt::cancel_pressed()
{
    // Puts the member back too, so that get_location() agrees with the position reported.
    m_location = m_original;
    emit location_selected(QString::fromStdString(m_original.to_string()));
    dialog_done(WZErrC_okCancel, false);
}
