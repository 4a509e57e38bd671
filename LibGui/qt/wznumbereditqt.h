#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <iosfwd>
#include <string>

class QFrame;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLineEditQt;

// A small modal dialog that asks for one number: a prompt over a field
// that starts with the given value written "%f" ("2.500000"). The value
// lives in the field; the dialog keeps none of its own.
//
// Ok reports number_signal(number, true) and closes, but only when the
// field reads in full, blanks at its ends allowed, as a finite number in
// the field's own notation (a point, no grouping); an emptied field is 0.
// Anything else ("12abc", "2,5", "1e999") shows the warn-user "Please
// enter a number." and the dialog stays open. Cancel, Escape and the
// window's close button report number_signal(0, false) once, so a receiver
// tells a cancelled dialog from a number by the flag alone.
//
// The caller connects number_signal and runs the dialog with
// WZWidgetMgrQt::exec_dialog.
class WZNumberEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    static const char* const C_NotANumber; // "Please enter a number."

    WZNumberEditQt(const std::string& title, const std::string& prompt, double value, QWidget* parent);
    ~WZNumberEditQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // Nothing to do: the constructor writes the field once.
    int update_display() override;
    // Final: reads the field and reports it; a warn-user error when it is
    // no number (nothing is reported then). Not final: nothing.
    int read_display(bool final) override;

    // The widgets, named as in the dialog's layout.
    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QVBoxLayout* verticalLayout_2;
    QLabel* numberLabel;
    WZLineEditQt* numberField;
    QSpacerItem* verticalSpacer;
    WZButtonBoxQt* buttonBox;

signals:
    // The result is not used by any receiver.
    int number_signal(double value, bool ok);

public slots:
    void ok_pressed();
    void cancel_pressed();

private:
    void setup_form();
};

std::ostream& operator<<(std::ostream& os, const WZNumberEditQt& dialog);
