#pragma once

#include "LibGui/qt/wzsettingsformqt.h"

#include <iosfwd>
#include <string>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class WZComboBoxQt;
class WZLocale;

// The preferences page of the locale: first day of the week, date format,
// day and month names, clock, default zone, currency, number separators,
// latitude and longitude format and altitude units. The widgets are the
// page's only state; the settings live in wzlocale().
//  - update_display fills the widgets from wzlocale();
//  - "Use Default" fills them from a locale of its own built from the
//    system, so the running program changes only on OK;
//  - read_form checks the texts first (both separators set and different,
//    no field that the settings store would give back changed); a refused
//    page sets and stores nothing and returns a warn-user error naming the
//    field. Otherwise every widget goes to wzlocale(), which stores them.
class WZLocaleQt : public WZSettingsFormQt
{
    Q_OBJECT

public:
    explicit WZLocaleQt(QWidget* parent);
    ~WZLocaleQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    int update_display() override;
    int read_form() const override;

    // WZErrC_ok when the three texts can be stored as typed; otherwise the
    // warn-user error that names the field (nothing is changed).
    static int check_texts(const std::string& currency, const std::string& groupSep, const std::string& decimal);

    struct Form
    {
        QGridLayout* gridLayout;
        QLabel* weekStartLabel;
        WZComboBoxQt* weekStartCombo;
        QLabel* dateLabel;
        WZComboBoxQt* dateCombo;
        QCheckBox* localCheckbox;
        QCheckBox* hour24Checkbox;
        QLabel* timezoneLabel;
        WZComboBoxQt* timezoneCombo;
        QLabel* currencyLabel;
        QHBoxLayout* currencyLayout;
        QLineEdit* currencyField;
        QLabel* numberLabel;
        QHBoxLayout* numberLayout;
        QLineEdit* numberField;
        QLabel* decimalLabel;
        QHBoxLayout* decimalLayout;
        QLineEdit* decimalField;
        QLabel* latLonLabel;
        WZComboBoxQt* latLonCombo;
        QLabel* altLabel;
        WZComboBoxQt* altCombo;
        QHBoxLayout* horizontalLayout;
        QPushButton* defaultButton;
    };
    const Form& form() const { return m_form; }

public slots:
    void on_defaultButton_pressed();

private:
    void setup_form();
    void load(const WZLocale& locale);

    Form m_form;
};

std::ostream& operator<<(std::ostream& os, const WZLocaleQt& page);
