/*
 * Builds and runs the settings page for dates, clock, timezone, currency, number signs,
 * coordinates and altitude. setup_form makes the widgets once, load copies a WZLocale into them,
 * and read_form copies them back into the running locale and writes its configuration. load serves
 * two callers: update_display passes the running locale, and the default button passes a fresh
 * one. The first number of a WZId carries the setting behind a combo row, so load and read_form
 * must keep to the same numbering. The texts are checked before the first setter runs, so a
 * refused page leaves the running locale untouched.
 */
#include "LibGui/qt/wzlocaleqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/values/wzgeopoint.h"
#include "LibCore/values/wzidstring.h"
#include "LibCore/values/wzunits.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzcomboboxqt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include <ostream>

namespace {

// The width is in pixels and the length in characters, so a text longer than the visible part
// scrolls inside its field.
const int C_FieldWidth = 40;
const int C_FieldLength = 100;

// The helpers below are not members and so cannot use the class's own tr(); naming the class as
// context keeps their texts among its translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("WZLocaleQt", text);
}

// Labels go into column 0 and the controls into column 1 of the same row, so a label and its
// control must be given the same row number.
QLabel* add_label(QGridLayout* grid, QWidget* page, const char* name, const char* text, int row)
{
    auto* label = new QLabel(page);
    label->setObjectName(name);
    label->setText(tr(text));
    grid->addWidget(label, row, 0, 1, 1);
    return label;
}

WZComboBoxQt* add_combo(QGridLayout* grid, QWidget* page, const char* name, int row)
{
    auto* combo = new WZComboBoxQt(page);
    combo->setObjectName(name);
    grid->addWidget(combo, row, 1, 1, 1);
    return combo;
}

// A short text field followed by a spacer that takes the rest of the row.
QLineEdit* add_field(QGridLayout* grid, QWidget* page, const char* layoutName, const char* name, int row,
                     QHBoxLayout*& layout)
{
    // The row layout is made without a parent and is taken over by the grid in addLayout, while
    // the field belongs to the page. The caller gets the layout through the reference.
    layout = new QHBoxLayout();
    layout->setObjectName(layoutName);
    auto* field = new QLineEdit(page);
    field->setObjectName(name);
    field->setMaximumSize(QSize(C_FieldWidth, QWIDGETSIZE_MAX));
    field->setMaxLength(C_FieldLength);
    layout->addWidget(field);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(layout, row, 1, 1, 1);
    return field;
}

// The settings store gives back a value edged with blanks, or holding a tab
// or a line break, changed (it trims its lines and turns tabs into blanks),
// so it refuses one. A text of exactly one blank is stored in a form of its
// own and comes back whole.
bool store_keeps(const std::string& text)
{
    if (text == " ")
        return true;
    if (text.find_first_of("\t\r\n") != std::string::npos)
        return false;
    // An empty text passes, and testing for it first keeps front() and back() from being called on
    // an empty string. For example "kr" is kept, while "kr " with its closing blank is refused.
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

} // namespace

WZLocaleQt::WZLocaleQt(QWidget* parent)
    : WZSettingsFormQt(parent)
    , m_form()
{
    // This makes the widgets only. Their values come with load, and as long as the combos are
    // empty read_form returns without storing anything.
    setup_form();
    set_defaults(false);
}

WZLocaleQt::~WZLocaleQt() = default;

void WZLocaleQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZLocaleQt");
    resize(372, 401);
    setWindowTitle(tr("Form"));
    Form& f = m_form;
    // Given the page as parent, the grid becomes its layout and sizes whatever is added to it.
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName("gridLayout");
    f.weekStartLabel = add_label(f.gridLayout, this, "weekStartLabel", "First Day of the Week", 0);
    f.weekStartCombo = add_combo(f.gridLayout, this, "weekStartCombo", 0);
    f.dateLabel = add_label(f.gridLayout, this, "dateLabel", "Date Format", 1);
    f.dateCombo = add_combo(f.gridLayout, this, "dateCombo", 1);
    f.localCheckbox = new QCheckBox(this);
    f.localCheckbox->setObjectName("localCheckbox");
    f.localCheckbox->setText(tr("Local Day and Month names"));
    f.gridLayout->addWidget(f.localCheckbox, 2, 1, 1, 1);
    f.hour24Checkbox = new QCheckBox(this);
    f.hour24Checkbox->setObjectName("hour24Checkbox");
    f.hour24Checkbox->setText(tr("24 Hour Clock"));
    f.gridLayout->addWidget(f.hour24Checkbox, 3, 1, 1, 1);
    f.timezoneLabel = add_label(f.gridLayout, this, "timezoneLabel", "Timezone", 4);
    f.timezoneCombo = add_combo(f.gridLayout, this, "timezoneCombo", 4);
    // This stretching row and the one at row 12 take up the spare height, so the groups of
    // settings stay compact when the page grows.
    f.gridLayout->addItem(new QSpacerItem(20, 39, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1, 1, 1);
    f.currencyLabel = add_label(f.gridLayout, this, "currencyLabel", "Currency", 7);
    f.currencyField = add_field(f.gridLayout, this, "currencyLayout", "currencyField", 7, f.currencyLayout);
    f.numberLabel = add_label(f.gridLayout, this, "numberLabel", "Number Grouping", 8);
    f.numberField = add_field(f.gridLayout, this, "numberLayout", "numberField", 8, f.numberLayout);
    f.decimalLabel = add_label(f.gridLayout, this, "decimalLabel", "Decimal Point", 9);
    f.decimalField = add_field(f.gridLayout, this, "decimalLayout", "decimalField", 9, f.decimalLayout);
    f.latLonLabel = add_label(f.gridLayout, this, "latLonLabel", "Lat/Lon Format", 10);
    f.latLonCombo = add_combo(f.gridLayout, this, "latLonCombo", 10);
    f.altLabel = add_label(f.gridLayout, this, "altLabel", "Altitude Units", 11);
    f.altCombo = add_combo(f.gridLayout, this, "altCombo", 11);
    f.gridLayout->addItem(new QSpacerItem(20, 39, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 1, 1, 1);
    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setObjectName("horizontalLayout");
    f.defaultButton = new QPushButton(this);
    f.defaultButton->setObjectName("defaultButton");
    f.defaultButton->setText(tr("Use Default"));
    f.horizontalLayout->addWidget(f.defaultButton);
    f.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.gridLayout->addLayout(f.horizontalLayout, 13, 0, 1, 2);

    // Each call puts its second widget right after its first, so the pairs must follow one another
    // as a chain: the second of one call is the first of the next. A new control needs both its
    // neighbours' pairs changed.
    QWidget::setTabOrder(f.weekStartCombo, f.dateCombo);
    QWidget::setTabOrder(f.dateCombo, f.localCheckbox);
    QWidget::setTabOrder(f.localCheckbox, f.hour24Checkbox);
    QWidget::setTabOrder(f.hour24Checkbox, f.timezoneCombo);
    QWidget::setTabOrder(f.timezoneCombo, f.currencyField);
    QWidget::setTabOrder(f.currencyField, f.numberField);
    QWidget::setTabOrder(f.numberField, f.decimalField);
    QWidget::setTabOrder(f.decimalField, f.latLonCombo);
    QWidget::setTabOrder(f.latLonCombo, f.altCombo);
    QWidget::setTabOrder(f.altCombo, f.defaultButton);
    // Connects the pressed() signal of the child named "defaultButton" to on_defaultButton_pressed
    // purely by name. It has to run after the object names are set, and renaming either side alone
    // would cut the connection while the code still compiles.
    QMetaObject::connectSlotsByName(this);
}

void WZLocaleQt::set_defaults(bool)
{
}

void WZLocaleQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLocaleQt", os, indent);
    WZSettingsFormQt::dump(d.write_heading("Base Class"), indent + 1);
}

// Changes the widgets only and leaves the given locale alone, so it can show a locale that is not
// the running one.
void WZLocaleQt::load(const WZLocale& locale)
{
    const Form& f = m_form;
    WZIdString days;
    // Each row's id is the day number from 0 to 6, in the numbering that get_firstday uses, so
    // read_form can hand the chosen id straight to set_firstday.
    for (int day = 0; day < 7; ++day)
        days.add(WZId(day, -1, -1), locale.weekday_name(day, false));
    f.weekStartCombo->load(days, WZId(locale.get_firstday(), -1, -1));

    // The table of date formats is shared and filled on first need. Its row index serves as the
    // id, compared with get_format_number here and passed to set_day_format in read_form, so the
    // order of the table carries meaning.
    if (WZLocale::C_Option.empty())
        WZLocale::fill_options();
    WZIdString formats;
    for (size_t row = 0; row < WZLocale::C_Option.size(); ++row)
        formats.add(WZId(static_cast<int>(row), -1, -1), WZLocale::C_Option[row].m_label);
    f.dateCombo->load(formats, WZId(locale.get_format_number(), -1, -1));

    f.timezoneCombo->load(locale.get_timezones(), WZId(locale.get_timezone(), -1, -1));
    f.hour24Checkbox->setChecked(locale.is_24hour_clock());
    // The box says the opposite of the setting: ticked means that the default locale is off.
    // read_form turns it round again.
    f.localCheckbox->setChecked(!locale.get_defaultlocale());
    f.currencyField->setText(QString::fromStdString(locale.get_currency()));
    f.decimalField->setText(QString::fromStdString(locale.get_decimal()));
    f.numberField->setText(QString::fromStdString(locale.get_groupsep()));
    f.latLonCombo->load(WZGeoPoint::get_formats(), WZId(locale.get_latlonformat(), -1, -1));
    f.altCombo->load(WZUnits::get_units(3), WZId(locale.get_altunits(), -1, -1));
}

// Refills the page from the running locale, so edits not yet stored through read_form are
// overwritten.
int WZLocaleQt::update_display()
{
    load(*wzlocale());
    return WZErrC_ok;
}

// Stops at the first failing test and warns about that one alone. A grouping of "," with a decimal
// of "." passes, and so does a grouping of one blank, but "." for both is refused, and so is a
// grouping of ", " for its closing blank. The currency may be empty; the other two may not.
int WZLocaleQt::check_texts(const std::string& currency, const std::string& groupSep, const std::string& decimal)
{
    if (decimal.empty())
        return wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                          "The Decimal Point is empty. Numbers need one to show their fractions; the locale "
                          "settings were not changed.");
    if (groupSep.empty())
        return wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                          "The Number Grouping is empty; the locale settings were not changed.");
    if (groupSep == decimal)
        return wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                          "The Number Grouping and the Decimal Point are both \"%s\", so numbers could not be read "
                          "back; the locale settings were not changed.",
                          decimal.c_str());
    const std::pair<const char*, const std::string*> fields[] = {
        {"Currency", &currency}, {"Number Grouping", &groupSep}, {"Decimal Point", &decimal}};
    // The order of this table decides which field is named when several cannot be kept, with the
    // currency first.
    for (const auto& field : fields) {
        if (!store_keeps(*field.second))
            return wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                              "The %s begins or ends with a blank or holds a tab, which the settings cannot keep; "
                              "the locale settings were not changed.",
                              field.first);
    }
    return WZErrC_ok;
}

int WZLocaleQt::read_form() const
{
    const Form& f = m_form;
    // A page that was never filled holds no choice to store.
    if (f.weekStartCombo->count() == 0)
        return WZErrC_ok;
    const std::string currency = f.currencyField->text().toStdString();
    const std::string decimal = f.decimalField->text().toStdString();
    const std::string groupSep = f.numberField->text().toStdString();
    // This must stay ahead of the setters: they work on the running locale directly, and nothing
    // here would put back a value already set.
    WZ_RETURN_ON_WARN(check_texts(currency, groupSep, decimal));

    WZLocale* locale = wzlocale();
    // The ids read back are the ones that load gave to the rows, so each first number is the
    // setting itself.
    locale->set_firstday(f.weekStartCombo->get_current_id().m_id);
    locale->set_day_format(f.dateCombo->get_current_id().m_id);
    locale->set_24hour_clock(f.hour24Checkbox->isChecked());
    locale->set_defaultlocale(!f.localCheckbox->isChecked());
    locale->set_timezone(f.timezoneCombo->get_current_id().m_id);
    locale->set_currency(currency);
    locale->set_decimal(decimal);
    locale->set_groupsep(groupSep);
    locale->set_latlonformat(f.latLonCombo->get_current_id().m_id);
    locale->set_altunits(f.altCombo->get_current_id().m_id);
    // Writing comes last, so that the stored configuration takes in all the values set above.
    WZ_RETURN_ON_WARN(locale->write_config());
    return WZErrC_ok;
}

void WZLocaleQt::on_defaultButton_pressed()
{
    // Built from the system as the running locale is at its first use, but
    // a locale of its own: the running program keeps its settings until OK.
    const WZLocale system;
    // This fills the widgets and drops the temporary locale on return. The defaults reach the
    // running locale only when read_form takes them from the page, after the same checks as typed
    // values.
    load(system);
}

std::ostream& operator<<(std::ostream& os, const WZLocaleQt& page)
{
    page.dump(os, 0);
    return os;
}
