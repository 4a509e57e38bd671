// The "Time Session" dialog, offscreen.
//   Editing:  start, end and duration follow each other as the edit
//             history says; text that does not read changes nothing.
//   Ending:   the receiver hears once: Ok the slot and the id, Cancel,
//             Escape and the close button a slot with both ends invalid.
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzsloteditqt.h"
#include "tests/LibGui/calendarfixture.h"
#include "tests/LibGui/modaldialog.h"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps every call instead of the last one, so that a test can tell one answer from two. Q_OBJECT
// in a .cpp file needs the .moc include at the end of the file.
class SlotReceiver : public QObject
{
    Q_OBJECT

public:
    std::vector<WZDateSlot> received;
    std::vector<WZId> ids;

public slots:
    // Connected by its text "1take(WZDateSlot,WZId)", so a change of name or parameter types must
    // be made there too; the compiler will not notice a mismatch.
    void take(WZDateSlot slot, WZId id)
    {
        received.push_back(slot);
        ids.push_back(id);
    }
};

class SlotEditTest : public CalendarFixture
{
protected:
    // The dialog goes before the base fixture is taken down. Where a test never called open, the
    // pointer is null and the delete does nothing.
    void TearDown() override
    {
        delete m_dialog;
        CalendarFixture::TearDown();
    }

    // Overwrites m_dialog without deleting the former dialog, so a caller that opens several must
    // delete the old one first. The dialog is only built, not shown.
    WZSlotEditQt& open(const WZDateSlot& slot, const WZDuration& duration)
    {
        m_dialog = new WZSlotEditQt(slot, duration, WZId(4, 0, 0), nullptr);
        return *m_dialog;
    }
    QLineEdit* field(const char* name) { return m_dialog->findChild<QLineEdit*>(name); }
    std::string text(const char* name) { return field(name)->text().toStdString(); }
    // As if the user had typed the whole text.
    void type(const char* name, const std::string& text)
    {
        field(name)->setText(QString::fromStdString(text));
        // QLineEdit sends textEdited for a user's typing but not for setText, so the signal is
        // sent by hand for the dialog to take the text as an edit.
        emit field(name)->textEdited(QString::fromStdString(text));
    }
    // Taken from the dialog's slot and not from its fields: after "nonsense" in the start field it
    // still gives 09:00-10:00.
    std::string shown() const
    {
        return m_dialog->get_slot().get_start().to_string("%H:%M") + "-"
               + m_dialog->get_slot().get_end().to_string("%H:%M");
    }

    WZSlotEditQt* m_dialog = nullptr;
};

} // namespace

// The last edits decide which value gives way. A length of 3 hours, then a start at 11:00, moves
// the end to 14:00; an end at 12:00, then a length of 2 hours, moves the start to 10:00. A lone
// new start of 09:30 keeps the end at 10:00 and shortens the length to 30 minutes.
TEST_F(SlotEditTest, EditsKeepTheCallersDurationOrTheSlotsLengthAsTheHistorySays)
{
    const WZDateSlot nineToTen(at(2024, 3, 15, 9), at(2024, 3, 15, 10), false);
    const WZDateSlot blank(WZDate(WZDate::E_Blank), WZDate(WZDate::E_Blank), false);
    const WZDuration twoHours(7200);
    const struct
    {
        const char* name;
        WZDateSlot slot;
        WZDuration duration;
        const char* openDuration;
        std::vector<std::pair<const char*, std::string>> edits;
        const char* expect;
        const char* expectDuration;
    } cases[] = {
        {"new start, nothing before, no duration: the end stays",
         nineToTen,
         WZDuration::C_Zero,
         "01:00:00",
         {{"startField", "15/03/24 09:30"}},
         "09:30-10:00",
         "00:30:00"},
        {"blank slot with a duration: the end follows",
         blank,
         twoHours,
         "02:00:00",
         {{"startField", "15/03/24 14:00"}},
         "14:00-16:00",
         "02:00:00"},
        {"duration, then start: the length is kept",
         nineToTen,
         WZDuration::C_Zero,
         "01:00:00",
         {{"durationField", "03:00:00"}, {"startField", "15/03/24 11:00"}},
         "11:00-14:00",
         "03:00:00"},
        {"end, then duration: the start moves",
         nineToTen,
         WZDuration::C_Zero,
         "01:00:00",
         {{"endField", "15/03/24 12:00"}, {"durationField", "02:00:00"}},
         "10:00-12:00",
         "02:00:00"},
        {"an end before the start stays as typed",
         nineToTen,
         WZDuration::C_Zero,
         "01:00:00",
         {{"endField", "15/03/24 08:00"}},
         "09:00-08:00",
         "-1:00:00"},
        {"text that does not read changes nothing",
         nineToTen,
         WZDuration::C_Zero,
         "01:00:00",
         {{"startField", "nonsense"}},
         "09:00-10:00",
         "01:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete m_dialog;
        open(c.slot, c.duration);
        EXPECT_EQ(text("durationField"), c.openDuration);
        for (const auto& edit : c.edits)
            type(edit.first, edit.second);
        EXPECT_EQ(shown(), c.expect);
        // After an edit of the duration, its field holds only what the test typed, so comparing it
        // would prove nothing. The std::string makes this a comparison of text and not of
        // pointers.
        if (c.edits.back().first != std::string("durationField")) {
            EXPECT_EQ(text("durationField"), c.expectDuration);
        }
    }
}

// Here start makes the dialog itself, so m_dialog stays null and the helpers that use it cannot be
// called.
TEST_F(SlotEditTest, TheReceiverHearsOnceOkWithTheSlotOtherEndsWithAnInvalidOne)
{
    const struct
    {
        const char* name;
        std::function<void(WZSlotEditQt*)> end;
        bool valid;
    } cases[] = {
        {"Ok", [](WZSlotEditQt* d) { QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier); }, true},
        {"Cancel", [](WZSlotEditQt* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"close button", [](WZSlotEditQt* d) { d->close(); }, false},
    };
    const WZDateSlot nineToTen(at(2024, 3, 15, 9), at(2024, 3, 15, 10), false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlotReceiver receiver;
        // Set before start, so the ending is in place when the dialog appears.
        guitest::when_shown<WZSlotEditQt>(c.end);
        ASSERT_EQ(WZSlotEditQt::start(nineToTen, WZDuration::C_Zero, WZId(4, 0, 0),
                                      WZSlotQt(&receiver, "1take(WZDateSlot,WZId)"), nullptr),
                  WZErrC_ok);
        guitest::settle();
        // Both a missing and a second answer fail; the assertion also guards the indexing below.
        ASSERT_EQ(receiver.received.size(), 1u);
        EXPECT_EQ(receiver.ids[0], WZId(4, 0, 0));
        if (c.valid)
            EXPECT_EQ(receiver.received[0], nineToTen);
        else
            EXPECT_FALSE(receiver.received[0].get_start().is_ok() || receiver.received[0].get_end().is_ok());
    }
}

#include "test_wzsloteditqt.moc"
