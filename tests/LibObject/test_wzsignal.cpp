// Signals and connections: connect, emit, block, and teardown on destruction.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzconnectiondata.h"
#include "LibObject/object/wzsignalint.h"
#include "LibObject/object/wzsignalobject.h"
#include "LibObject/object/wzsignalvoid.h"

#include <memory>

namespace {

// The constants are told apart when emitted even where they share a kind: C_Closed is emitted
// while the slots hang on C_Changed, and none of them runs.
const WZSignalVoid C_Changed;
const WZSignalVoid C_Closed;
const WZSignalInt C_Count;
const WZSignalObject C_Picked;

// A receiver that logs its slot calls into a shared log.
class Listener : public WZObject
{
public:
    // The log is held by reference, so the vector must outlive its listeners. The tests declare it
    // first for that reason.
    Listener(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // The returned value goes back to the emission: 0 lets it go on to the next slot, while a
    // warning code ends it.
    int on_changed()
    {
        m_log.push_back(m_name + ":changed");
        return m_result;
    }
    int on_count(int n)
    {
        m_log.push_back(m_name + ":count" + std::to_string(n));
        return m_result;
    }
    int on_picked(WZObject* object)
    {
        // Only the addresses are compared, so the argument is never dereferenced and a null one
        // would log ":picked".
        m_log.push_back(m_name + (object == this ? ":picked-me" : ":picked"));
        return m_result;
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_result = 0;
};

} // namespace

using SignalTest = ObjTest;

TEST_F(SignalTest, SlotsRunInConnectionOrderOncePerConnectionAndOnlyForTheirSignal)
{
    std::vector<std::string> log;
    WZObject sender;
    Listener a(log, "a");
    Listener b(log, "b");
    EXPECT_EQ(WZErrC_ok, a.connect_signal(&sender, C_Changed, &Listener::on_changed));
    // Connecting the same slot to the same signal again succeeds but adds nothing, so "a:changed"
    // is logged once per emission.
    EXPECT_EQ(WZErrC_ok, a.connect_signal(&sender, C_Changed, &Listener::on_changed)); // duplicate
    b.connect_signal(&sender, C_Changed, &Listener::on_changed);
    b.connect_signal(&sender, C_Count, &Listener::on_count);
    a.connect_signal(&sender, C_Picked, &Listener::on_picked);
    // A null sender is accepted with WZErrC_ok and leaves the sender's connections as they were.
    EXPECT_EQ(WZErrC_ok, a.connect_signal(nullptr, C_Changed, &Listener::on_changed));

    EXPECT_EQ(WZErrC_ok, sender.emit_signal(C_Changed));
    EXPECT_EQ(WZErrC_ok, sender.emit_signal(C_Closed)); // same kind, other constant
    EXPECT_EQ(WZErrC_ok, sender.emit_signal(C_Count, 3));
    EXPECT_EQ(WZErrC_ok, sender.emit_signal(C_Picked, &a));
    EXPECT_EQ((std::vector<std::string>{"a:changed", "b:changed", "b:count3", "a:picked-me"}), log);
    // Six connect calls leave four connections, since the duplicate and the null sender add none.
    EXPECT_EQ(4, sender.get_connection_data()->get_nconnections());

    // Blocking the sender silences it; unblocking restores it.
    log.clear();
    // An emission while blocked still returns WZErrC_ok and is dropped, not queued: after
    // unblocking, the log holds one pair of entries, not two.
    sender.block_signals(true);
    EXPECT_EQ(WZErrC_ok, sender.emit_signal(C_Changed));
    sender.block_signals(false);
    sender.emit_signal(C_Changed);
    EXPECT_EQ((std::vector<std::string>{"a:changed", "b:changed"}), log);

    // An object that never connected emits nothing and succeeds.
    WZObject lonely;
    EXPECT_EQ(WZErrC_ok, lonely.emit_signal(C_Changed));
    EXPECT_EQ(WZErrC_ok, lonely.remove_connections(&a));
}

TEST_F(SignalTest, AFailingSlotStopsTheEmission)
{
    std::vector<std::string> log;
    WZObject sender;
    Listener a(log, "a");
    Listener b(log, "b");
    a.connect_signal(&sender, C_Changed, &Listener::on_changed);
    b.connect_signal(&sender, C_Changed, &Listener::on_changed);
    // The code returned by wzwarning becomes the slot's result. The emission must hand back that
    // same code and must not reach b, which connected later.
    a.m_result = wzwarning(WZErrC_Error, wzlocation(__FILE__, __LINE__), "%s", "slot failed");
    EXPECT_EQ(a.m_result, sender.emit_signal(C_Changed));
    EXPECT_EQ((std::vector<std::string>{"a:changed"}), log);
}

TEST_F(SignalTest, DestroyingEitherSideRemovesTheConnections)
{
    std::vector<std::string> log;
    // Both ends are held by pointers so that each can be destroyed at a chosen moment while b
    // lives on.
    auto sender = std::make_unique<WZObject>();
    auto a = std::make_unique<Listener>(log, "a");
    Listener b(log, "b");
    a->connect_signal(sender.get(), C_Changed, &Listener::on_changed);
    b.connect_signal(sender.get(), C_Changed, &Listener::on_changed);
    ASSERT_EQ(1, b.get_connection_data()->get_nsenders());

    // The receiver goes first: the sender's count falls from 2 to 1, and the next emission must
    // not call into the deleted listener.
    a.reset();
    EXPECT_EQ(1, sender->get_connection_data()->get_nconnections());
    sender->emit_signal(C_Changed);
    EXPECT_EQ((std::vector<std::string>{"b:changed"}), log);

    // Now the sender goes first, and b must forget it.
    sender.reset();
    EXPECT_EQ(0, b.get_connection_data()->get_nsenders());

    // Removing by hand drops the links both ways, so neither side is left
    // pointing at the other when one of them is deleted.
    auto s2 = std::make_unique<WZObject>();
    b.connect_signal(s2.get(), C_Count, &Listener::on_count);
    // This makes s2 a receiver of b as well, so the links run both ways. The cast picks the
    // overload for void slots, which a bare nullptr would not do.
    s2->connect_signal(&b, C_Changed, static_cast<WZObject::VoidSlot>(nullptr));
    EXPECT_EQ(WZErrC_ok, s2->remove_connections(&b));
    EXPECT_EQ(0, s2->get_connection_data()->get_nconnections());
    EXPECT_EQ(0, s2->get_connection_data()->get_nsenders());
    EXPECT_EQ(0, b.get_connection_data()->get_nconnections());
    EXPECT_EQ(0, b.get_connection_data()->get_nsenders());
    s2.reset();
    // With s2 deleted, this emission must find no connection left that leads to it.
    b.emit_signal(C_Changed);
}

TEST_F(SignalTest, ACopiedObjectEmitsToTheSameSlotsAndLeavesNoDanglingSender)
{
    std::vector<std::string> log;
    Listener receiver(log, "r");
    auto original = std::make_unique<Listener>(log, "o");
    receiver.connect_signal(original.get(), C_Changed, &Listener::on_changed);
    {
        // Only the WZObject part is copied, and the connections come along, so the copy reaches a
        // receiver that was never connected to it by hand.
        WZObject copy(*original);
        copy.emit_signal(C_Changed);
        EXPECT_EQ(2, receiver.get_connection_data()->get_nsenders());
    }
    // Destroying the copy takes away its own entry and leaves the one for the original.
    EXPECT_EQ(1, receiver.get_connection_data()->get_nsenders());
    original.reset();
    EXPECT_EQ(0, receiver.get_connection_data()->get_nsenders());
    EXPECT_EQ((std::vector<std::string>{"r:changed"}), log);
}

TEST_F(SignalTest, SignalsCompareEqualAndDumpTheirKind)
{
    // Equality holds even between a void and an int signal, so it cannot be used to tell signals
    // apart.
    EXPECT_TRUE(C_Changed == C_Count);
    std::ostringstream out;
    C_Picked.dump(out, 1);
    // At depth 1 the title is indented by 4 spaces, its sections by 5 and the base class by 8.
    EXPECT_EQ("    WZSignalObject\n     Value\n     Base Class\n        WZSignal\n", out.str());
    WZObject object;
    object.block_signals(true);
    std::ostringstream data;
    object.get_connection_data()->dump(data, 0);
    EXPECT_EQ("WZConnectionData\n blockSignals: 1\n", data.str());
}
