#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzdialogqt.h"

#include <QString>

#include <iosfwd>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses the zone code a date is shown in: keep the caller's zone, the
// system's local zone (daylight saving by date) or an offset from GMT with
// a daylight-saving mark. A sample date is shown in local time, UTC and the
// zone being chosen. Its result is a zone code: the chosen one after OK,
// the original one after Cancel, Escape or the close button. OK (and
// Ctrl+Return) does nothing while the offset is not a signed hour with
// optional minutes within 12:00 either way; an empty offset is GMT.
class WZTimezoneQt : public WZDialogQt
{
    Q_OBJECT

public:
    WZTimezoneQt(int originalZone, int secondaryZone, const WZDate& sampleDate, QWidget* parent);
    ~WZTimezoneQt() override;
    void set_defaults(bool withBase);

    int get_zone() const { return m_zone; }
    // Whether the offset text can be confirmed.
    bool offset_ok() const;
    int update_display() override;
    int read_interface();

    // Reads an offset text ("5", "+5", "-3:30", "" for GMT) as seconds east
    // of GMT; false when it is no signed hour with optional minutes within
    // 12:00 either way.
    static bool parse_offset(const std::string& text, int& seconds);

    void dump(std::ostream& os, int indent) const override;

public slots:
    void on_keepCurrentCheck_toggled(bool checked);
    void on_localZoneCheck_toggled(bool checked);
    void on_otherZoneCheck_toggled(bool checked);
    void on_offsetField_textChanged(const QString& text);
    void on_dstCheck_toggled(bool checked);
    void on_okButton_pressed();
    void on_cancelButton_pressed();

private:
    void setup_form();
    void handle_change();

    int m_originalZone;
    int m_secondaryZone;
    int m_zone;
    bool m_keepOriginal;
    bool m_useLocal;
    int m_offset;
    bool m_isDST;
    WZDate m_sampleDate;

    QLineEdit* localtimeField = nullptr;
    QLineEdit* utctimeField = nullptr;
    QLineEdit* zonetimeField = nullptr;
    QRadioButton* keepCurrentCheck = nullptr;
    QLineEdit* currentZoneField = nullptr;
    QRadioButton* localZoneCheck = nullptr;
    QLineEdit* localZoneField = nullptr;
    QRadioButton* otherZoneCheck = nullptr;
    QLineEdit* offsetField = nullptr;
    QCheckBox* dstCheck = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

std::ostream& operator<<(std::ostream& os, const WZTimezoneQt& dialog);
