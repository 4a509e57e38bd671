/*
 * Keeps one object's signal links and delivers its signals along them. A link is recorded twice,
 * as a connection at the sender and as a sender entry at the receiver; add_connection and
 * add_sender each write only their own half, so making a link takes both. Emitting walks the
 * connections in list order, while the sender entries tell which objects must forget the owner
 * when it goes.
 */
#include "LibObject/object/wzconnectiondata.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzsignalint.h"
#include "LibObject/object/wzsignalobject.h"
#include "LibObject/object/wzsignalvoid.h"

#include <ostream>

WZConnectionData::WZConnectionData(WZObject& owner)
    : m_owner(owner)
    , m_connections(true)
    , m_senders(false)
    , m_blockSignals(false)
{
}

WZConnectionData::WZConnectionData(const WZConnectionData& other)
    : m_owner(other.m_owner)
    , m_connections(true)
    , m_senders(false)
    , m_blockSignals(false)
{
    *this = other;
}

WZConnectionData::WZConnectionData(WZObject& owner, const WZConnectionData& other)
    : m_owner(owner)
    , m_connections(true)
    , m_senders(false)
    , m_blockSignals(other.m_blockSignals)
{
    // When the source S is connected to R and to itself, the copy T gets connections to R and to
    // S, not to itself.
    for (const WZConnection* connection : other.m_connections) {
        add_connection(new WZConnection(*connection));
        if (WZObject* receiver = connection->get_receiver()) {
            // This object is still being built, so the owner's entry goes into it directly and not
            // through get_connection_data.
            if (receiver == &owner)
                add_sender(&owner);
            else if (receiver->get_connection_data() != nullptr)
                receiver->get_connection_data()->add_sender(&owner);
        }
    }
}

WZConnectionData::~WZConnectionData()
{
    // Comes first because it reads the senders and receivers from the lists, and the next line
    // empties m_connections.
    remove_references();
    m_connections.clear();
}

WZConnectionData& WZConnectionData::operator=(const WZConnectionData& other)
{
    if (this == &other)
        return *this;
    m_connections = other.m_connections;
    m_senders = other.m_senders;
    m_blockSignals = other.m_blockSignals;
    return *this;
}

bool WZConnectionData::operator==(const WZConnectionData& other) const
{
    if (!(m_owner == other.m_owner) || m_blockSignals != other.m_blockSignals)
        return false;
    return m_connections == other.m_connections && m_senders == other.m_senders;
}

void WZConnectionData::set_defaults(bool)
{
    // Empties this side only: other objects keep their entries for the owner unless
    // remove_references ran before.
    m_connections.clear();
    m_senders.clear();
    m_blockSignals = false;
}

void WZConnectionData::add_connection(WZConnection* connection)
{
    for (const WZConnection* present : m_connections) {
        if (*present == *connection) {
            // The call takes ownership either way, so the caller must not use the pointer
            // afterwards.
            delete connection;
            return;
        }
    }
    m_connections.push_back(connection);
}

void WZConnectionData::add_sender(WZObject* sender)
{
    // One entry per sender is enough, however many connections it holds to the owner, since
    // remove_connections takes out all matches in one call.
    for (const WZObject* present : m_senders)
        if (present == sender)
            return;
    m_senders.push_back(sender);
}

int WZConnectionData::remove_connections(WZObject* other)
{
    // Walks down so that a removal shifts only entries already looked at. With receivers A, A, B
    // and A to remove, index 1 goes, then 0; walking up would skip the second A.
    for (int i = m_connections.size() - 1; i >= 0; --i)
        if (m_connections[i]->get_receiver() == other)
            m_connections.remove(i);
    for (int i = m_senders.size() - 1; i >= 0; --i)
        if (m_senders[i] == other)
            m_senders.remove(i);
    return WZErrC_ok;
}

int WZConnectionData::remove_references()
{
    // Work on copies: each call below edits the other side, and a
    // self-connection edits these very lists.
    const std::vector<WZObject*> senders(m_senders.begin(), m_senders.end());
    for (WZObject* sender : senders) {
        WZ_RETURN_ON_WARN(sender == &m_owner ? remove_connections(&m_owner) : sender->remove_connections(&m_owner));
    }
    std::vector<WZObject*> receivers;
    for (const WZConnection* connection : m_connections)
        receivers.push_back(connection->get_receiver());
    for (WZObject* receiver : receivers) {
        if (receiver == nullptr)
            continue;
        WZ_RETURN_ON_WARN(receiver == &m_owner ? remove_connections(&m_owner) : receiver->remove_connections(&m_owner));
    }
    return WZErrC_ok;
}

template <class Call>
int WZConnectionData::emit_each(const WZSignal& signal, Call call)
{
    // Checked once, so a slot that blocks signals does not stop the round already under way.
    if (m_blockSignals)
        return WZErrC_ok;
    // A slot may connect or disconnect: walk by index and re-check the size.
    for (int i = 0; i < m_connections.size(); ++i) {
        const WZConnection* connection = m_connections[i];
        if (&connection->get_signal() != &signal || connection->get_receiver() == nullptr)
            continue;
        // The connection is not read again once its slot runs, since that slot may have removed
        // it.
        WZ_RETURN_ON_WARN(call(*connection));
    }
    return WZErrC_ok;
}

int WZConnectionData::emit_signal(const WZSignalVoid& signal)
{
    return emit_each(signal, [](const WZConnection& c) {
        return c.get_void_slot() ? (c.get_receiver()->*c.get_void_slot())() : WZErrC_ok;
    });
}

int WZConnectionData::emit_signal(const WZSignalInt& signal, int value)
{
    return emit_each(signal, [value](const WZConnection& c) {
        return c.get_int_slot() ? (c.get_receiver()->*c.get_int_slot())(value) : WZErrC_ok;
    });
}

int WZConnectionData::emit_signal(const WZSignalObject& signal, WZObject* object)
{
    return emit_each(signal, [object](const WZConnection& c) {
        return c.get_object_slot() ? (c.get_receiver()->*c.get_object_slot())(object) : WZErrC_ok;
    });
}

void WZConnectionData::dump(std::ostream& out, int indent) const
{
    // A negative indent becomes 0 before the conversion, which would otherwise turn it into a huge
    // count; indent 2 gives 8 spaces.
    const std::string pad(static_cast<size_t>(indent < 0 ? 0 : indent) * 4, ' ');
    out << pad << "WZConnectionData\n" << pad << " blockSignals: " << (m_blockSignals ? 1 : 0) << "\n";
    for (const WZConnection* connection : m_connections)
        connection->dump(out, indent + 1);
}
