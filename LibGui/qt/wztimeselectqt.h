#pragma once

#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzentryfieldsqt.h"

#include <QWidget>

#include <iosfwd>

class WZComboBoxQt;
class WZLineEditQt;

// A time-of-day entry: two-digit hours, minutes and (optionally) seconds,
// with an AM/PM selector when the locale uses the 12-hour clock (read once,
// at construction). It holds a whole date and edits its time of day only.
// A blank date shows empty fields; an empty hours field reads as blank.
// Callers store times of day as durations since midnight; a blank entry
// reads as 90000 seconds.
class WZTimeSelectQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZTimeSelectQt(QWidget* parent = nullptr);
    ~WZTimeSelectQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    int set_date(WZDate date);
    WZDate get_date() const { return m_date; }
    // Below 0 or above 86400 seconds: blank; otherwise today at that time.
    void set_duration(WZDuration duration);
    // Since the start of the held date's day; 90000 s when blank or invalid.
    WZDuration get_duration() const;
    // Takes effect at the next update_display.
    void set_seconds(bool seconds) { m_showSeconds = seconds; }
    bool get_seconds() const { return m_showSeconds; }
    int set_readonly(bool readonly);
    int update_display();
    // A time typed into a blank entry lands on today.
    int read_display();
    void set_focus();

    // The child widgets, named as the slots below expect.
    struct Form : WZEntryFieldsQt::HmsRow
    {
        WZComboBoxQt* ampmCombo;
    };
    const Form& form() const { return m_form; }

signals:
    // After every edit by the user, once it is read; the text is empty.
    void value_changed(const QString& text);

public slots:
    void on_hoursField_textChanged(const QString& text);
    void on_minutesField_textChanged(const QString& text);
    void on_secondsField_textChanged(const QString& text);
    void on_ampmCombo_currentIndexChanged(int index);

private:
    void setup_form();
    // The AM/PM selector, or on touch builds nowhere.
    void move_to_ampm(WZLineEditQt* from);

    Form m_form;
    bool m_showSeconds;
    bool m_24hour;
    WZDate m_date;
    bool m_readonly;
};

std::ostream& operator<<(std::ostream& os, const WZTimeSelectQt& entry);
