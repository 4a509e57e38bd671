#pragma once

#include "LibDate/date/wzdate.h"

#include <QWidget>

#include <iosfwd>

class QHBoxLayout;
class QLabel;
class QPushButton;
class WZLineEditQt;

// A date entry: three short numeric fields in the order of the locale's
// date style (0 month first, 1 day first, 2 year first) and a button that
// opens the date picker for the day alone. Read-only, it shows the date as
// one line in the locale's date format.
//
// The fields keep their object names whatever they hold:
//   style 0: dayField the month, monthField the day, yearField the year;
//   style 1: dayField the day, monthField the month, yearField the year;
//   style 2: dayField the year, monthField the month, yearField the day.
// Display and reading follow the locale's style at each call; the typing
// rules (when the focus moves on) follow the style at construction.
//
// Reading: three empty fields are the blank date. Otherwise the fields give
// that day at 12:00:00 in the default zone; text that is no number counts
// as 0 and out-of-range days and months roll over (31/02/2024 is 2 March).
// A date chosen in the picker is taken as the picker gives it.
//
// changed() follows every edit by the user, once it is read, and every date
// taken from the picker; what the program writes emits nothing.
class WZDateSelectQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZDateSelectQt(QWidget* parent = nullptr);
    ~WZDateSelectQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    int set_date(const WZDate& date);
    const WZDate& get_date() const { return m_date; }
    // Takes effect at the next update_display.
    void set_readonly(bool readonly) { m_readonly = readonly; }
    bool get_readonly() const { return m_readonly; }
    int update_display();
    int read_display();

    // The child widgets, named as the slots below expect.
    struct Form
    {
        QHBoxLayout* horizontalLayout;
        WZLineEditQt* dayField;
        QLabel* daySep;
        WZLineEditQt* monthField;
        QLabel* monthSep;
        WZLineEditQt* yearField;
        QPushButton* expandButton;
    };
    const Form& form() const { return m_form; }

signals:
    void changed();

public slots:
    void on_dayField_textChanged(const QString& text);
    void on_monthField_textChanged(const QString& text);
    void on_yearField_textChanged(const QString& text);
    // Opens the picker on the held date, for the day alone.
    void on_expandButton_clicked();
    // The picker's choice; its blank date empties the fields.
    void date_selected(WZDate date);

private:
    // Which field holds which part under a date style.
    struct Roles
    {
        WZLineEditQt* day;
        WZLineEditQt* month;
        WZLineEditQt* year;
    };
    Roles roles(int style) const;
    void setup_form();

    Form m_form;
    WZDate m_date;
    bool m_readonly;
    int m_dateStyle;
};

std::ostream& operator<<(std::ostream& os, const WZDateSelectQt& entry);
