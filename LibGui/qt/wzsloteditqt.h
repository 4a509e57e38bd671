#pragma once

#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibObject/object/wzid.h"

#include <QString>

#include <iosfwd>
#include <string>

class QLineEdit;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLineEditQt;

// "Time Session": edits a time slot as start, end and duration. Typing in
// one field recomputes the others: the first edit of the start or the end
// keeps the caller's duration when there is one, an edit after the
// duration keeps the slot's length, otherwise the other end stays. The
// result goes to the caller's receiver through a queued signal, exactly
// once: the edited slot after Ok, a slot with both ends invalid after
// Cancel, Escape or the close button.
class WZSlotEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    WZSlotEditQt(const WZDateSlot& slot, const WZDuration& duration, const WZId& id, QWidget* parent);
    ~WZSlotEditQt() override;
    void set_defaults(bool withBase);

    // Runs the dialog modally; receiver takes "sig_complete_id(WZDateSlot,
    // WZId)" (the first form) or "sig_complete(WZDateSlot)", queued.
    static int start(const WZDateSlot& slot, const WZDuration& duration, const WZId& id, WZSlotQt receiver,
                     QWidget* parent);
    static int start(const WZDateSlot& slot, const WZDuration& duration, WZSlotQt receiver, QWidget* parent);

    const WZDateSlot& get_slot() const { return m_slot; }
    int update_display() override;
    void dump(std::ostream& os, int indent) const override;

signals:
    void sig_complete(WZDateSlot dateSlot);
    void sig_complete_id(WZDateSlot dateSlot, WZId id);

public slots:
    void ok_pressed();
    void cancel_pressed();
    void start_edited(const QString& text);
    void start_browsed();
    void start_browse_complete(std::string text);
    void end_edited(const QString& text);
    void end_browsed();
    void end_browse_complete(std::string text);
    void duration_edited(const QString& text);

private:
    // Connects the receiver to the signal (queued) and runs the dialog; a
    // refused connection deletes it unshown.
    static int run(WZSlotEditQt* dialog, const WZSlotQt& receiver, const char* signal);
    void setup_form();
    void note_edit(QLineEdit* field);
    // An end moved to `date`: the other end follows as the edit history
    // says. atStart tells which end was typed.
    void move_end(const WZDate& date, bool atStart);
    void finish(const WZDateSlot& result, int code);

    WZDateSlot m_slot;
    WZDuration m_duration;
    WZId m_id;
    QLineEdit* m_lastEdited = nullptr;
    QLineEdit* m_editedBefore = nullptr;
    bool m_finished = false;

    QVBoxLayout* verticalLayout = nullptr;
    WZButtonBoxQt* mButtonBox = nullptr;
    WZLineEditQt* startField = nullptr;
    WZLineEditQt* endField = nullptr;
    WZLineEditQt* durationField = nullptr;
    WZButtonBoxQt* buttonBox = nullptr;
};

std::ostream& operator<<(std::ostream& os, const WZSlotEditQt& dialog);
