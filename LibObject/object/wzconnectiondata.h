#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzconnection.h"

#include <iosfwd>

// The signal connections of one object: the connections of its own signals
// (owned) and the objects that hold connections to its slots (not owned).
// Invariant: when sender S holds a connection to receiver R, R's senders hold S.
class WZConnectionData
{
public:
    explicit WZConnectionData(WZObject& owner);
    // Same owner as other, duplicated connections, same senders.
    WZConnectionData(const WZConnectionData& other);
    // The connection state of a copy of other's owner: the connections are
    // duplicated with owner as their sender and owner is entered as a sender
    // at each receiver; the senders of other's owner are not taken over,
    // since their connections lead to other's owner, not to owner.
    WZConnectionData(WZObject& owner, const WZConnectionData& other);
    virtual ~WZConnectionData();
    WZConnectionData& operator=(const WZConnectionData& other);
    bool operator==(const WZConnectionData& other) const;
    void set_defaults(bool base = true);

    void add_connection(WZConnection* connection);
    void add_sender(WZObject* sender);
    int remove_connections(WZObject* other);
    int remove_references();
    int emit_signal(const WZSignalVoid& signal);
    int emit_signal(const WZSignalInt& signal, int value);
    int emit_signal(const WZSignalObject& signal, WZObject* object);
    void block_signals(bool block) { m_blockSignals = block; }
    bool signals_blocked() const { return m_blockSignals; }

    int get_nconnections() const { return m_connections.size(); }
    const WZConnection* get_connection(int index) const { return m_connections.get(index); }
    int get_nsenders() const { return m_senders.size(); }
    WZObject* get_sender(int index) const { return m_senders.get(index); }

    virtual void dump(std::ostream& out, int indent) const;

private:
    // Calls call(connection) for each connection of this very signal whose
    // slot is set and whose receiver is not null; stops at the first warning.
    template <class Call>
    int emit_each(const WZSignal& signal, Call call);

    WZObject& m_owner;
    WZPtrArray<WZConnection> m_connections;
    WZPtrArray<WZObject> m_senders;
    bool m_blockSignals;
};
