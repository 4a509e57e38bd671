#pragma once

#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzentryfieldsqt.h"

#include <QWidget>

#include <iosfwd>

// An entry for a length of time: hours, minutes and seconds fields, the
// hours counting 24 for every day. Read-only, it shows the duration as one
// line of text ("26:03:04").
//
// Reading the fields: an empty hours field is a duration of 0 whatever the
// other fields hold; text that is no number reads 0, negative hours read 0,
// minutes and seconds outside 0-59 read 0; 24 hours or more carry into days
// and any microseconds are dropped. The hours field holds two digits, or
// as many as the shown hours need, so that a long duration is never shown
// cut short (and read back cut short after an edit of another field).
//
// value_changed follows every edit by the user, once it is read; what the
// program writes (set_duration, set_readonly) emits nothing.
class WZDurationQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZDurationQt(QWidget* parent = nullptr);
    ~WZDurationQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    int set_duration(WZDuration duration);
    WZDuration get_duration() const { return m_duration; }
    int set_readonly(bool readonly);
    bool get_readonly() const { return m_readonly; }
    int update_display();
    int read_display();
    // Focus to the hours with all their text selected.
    void set_focus();

    // The child widgets, named as the slots below expect.
    using Form = WZEntryFieldsQt::HmsRow;
    const Form& form() const { return m_form; }

signals:
    // After every edit by the user, once it is read; the text is empty.
    void value_changed(const QString& text);

public slots:
    void on_hoursField_textChanged(const QString& text);
    void on_minutesField_textChanged(const QString& text);
    void on_secondsField_textChanged(const QString& text);

private:
    void setup_form();

    Form m_form;
    WZDuration m_duration;
    bool m_readonly;
};

std::ostream& operator<<(std::ostream& os, const WZDurationQt& entry);
