#pragma once

#include "LibCore/values/wzgeopoint.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <iosfwd>

class QFrame;
class QGridLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLineEditQt;

// A small modal dialog editing a geographic position as three plain
// numbers: latitude and longitude in decimal degrees, altitude in metres.
// The fields are written with "%f" and read back in the same C notation,
// so OK, Cancel and a reopened dialog agree; a field that is no number
// reads 0. Both OK (the edited position) and Cancel (the position it was
// opened with) report location_selected once, as the locale's text of the
// position; closing the window reports nothing.
class WZLocationQt : public WZDialogQt
{
    Q_OBJECT

public:
    WZLocationQt(const WZGeoPoint& location, QWidget* parent);
    ~WZLocationQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    int read_display(bool final) override;

    // Opens the dialog modally over `parent`, its result to `slot` (whose
    // signature takes a const QString&). A connection that fails is
    // returned and the dialog is not shown.
    static int get_location(WZSlotQt slot, WZGeoPoint location, QWidget* parent);

    const WZGeoPoint& get_location() const { return m_location; }

    // The widgets, named as in the dialog's layout.
    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QGridLayout* gridLayout;
    QLabel* latLabel;
    WZLineEditQt* latField;
    QLabel* lonLabel;
    WZLineEditQt* lonField;
    QLabel* altLabel;
    WZLineEditQt* altField;
    QSpacerItem* verticalSpacer;
    WZButtonBoxQt* buttonBox;

signals:
    void location_selected(const QString& result);

public slots:
    void ok_pressed();
    void cancel_pressed();

protected:
    // Escape is Cancel; the window's close button reports nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setup_form();

    WZGeoPoint m_location;
    WZGeoPoint m_original;
};

std::ostream& operator<<(std::ostream& os, const WZLocationQt& dialog);
