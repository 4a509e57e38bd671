/*
 * Ties a receiver and one of its member functions to a signal, as a record that makes no calls
 * itself. Each constructor pairs one kind of signal with its slot type and nulls the other two
 * slot pointers; WZConnectionData reads the record when it emits. The receiver and the signal are
 * referred to, not owned.
 */
#include "LibObject/object/wzconnection.h"

#include "LibObject/object/wzsignalint.h"
#include "LibObject/object/wzsignalobject.h"
#include "LibObject/object/wzsignalvoid.h"

#include <ostream>

WZConnection::WZConnection(WZObject* receiver, const WZSignalVoid& signal, WZObject::VoidSlot slot)
    : m_receiver(receiver)
    , m_signal(signal)
    , m_voidSlot(slot)
    , m_intSlot(nullptr)
    , m_objectSlot(nullptr)
{
}

WZConnection::WZConnection(WZObject* receiver, const WZSignalInt& signal, WZObject::IntSlot slot)
    : m_receiver(receiver)
    , m_signal(signal)
    , m_voidSlot(nullptr)
    , m_intSlot(slot)
    , m_objectSlot(nullptr)
{
}

WZConnection::WZConnection(WZObject* receiver, const WZSignalObject& signal, WZObject::ObjectSlot slot)
    : m_receiver(receiver)
    , m_signal(signal)
    , m_voidSlot(nullptr)
    , m_intSlot(nullptr)
    , m_objectSlot(slot)
{
}

WZConnection::WZConnection(const WZConnection& other)
    : m_receiver(other.m_receiver)
    , m_signal(other.m_signal)
    , m_voidSlot(other.m_voidSlot)
    , m_intSlot(other.m_intSlot)
    , m_objectSlot(other.m_objectSlot)
{
}

WZConnection::~WZConnection() = default;

WZConnection& WZConnection::operator=(const WZConnection& other)
{
    if (this != &other) {
        m_receiver = other.m_receiver;
        m_voidSlot = other.m_voidSlot;
        m_intSlot = other.m_intSlot;
        m_objectSlot = other.m_objectSlot;
    }
    return *this;
}

bool WZConnection::operator==(const WZConnection& other) const
{
    // Signals are compared by address, so two signal objects are distinct whatever they contain.
    // WZConnectionData::add_connection relies on this test to drop a second, identical connection.
    return m_receiver == other.m_receiver && &m_signal == &other.m_signal && m_voidSlot == other.m_voidSlot
           && m_intSlot == other.m_intSlot && m_objectSlot == other.m_objectSlot;
}

void WZConnection::set_defaults(bool)
{
    // With a null receiver the connection is passed over when its signal is emitted.
    m_receiver = nullptr;
    m_voidSlot = nullptr;
    m_intSlot = nullptr;
    m_objectSlot = nullptr;
}

void WZConnection::dump(std::ostream& out, int indent) const
{
    for (int i = 0; i < indent; ++i)
        out << "    ";
    out << "WZConnection\n";
}
