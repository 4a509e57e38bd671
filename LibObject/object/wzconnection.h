#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>

class WZSignal;

// One connection of a sender's signal to a receiver's slot. Exactly one of
// the three slots is set; the signal is identified by its address.
class WZConnection
{
public:
    WZConnection(WZObject* receiver, const WZSignalVoid& signal, WZObject::VoidSlot slot);
    WZConnection(WZObject* receiver, const WZSignalInt& signal, WZObject::IntSlot slot);
    WZConnection(WZObject* receiver, const WZSignalObject& signal, WZObject::ObjectSlot slot);
    WZConnection(const WZConnection& other);
    virtual ~WZConnection();
    WZConnection& operator=(const WZConnection& other);
    bool operator==(const WZConnection& other) const;
    void set_defaults(bool base = true);

    WZObject* get_receiver() const { return m_receiver; }
    const WZSignal& get_signal() const { return m_signal; }
    WZObject::VoidSlot get_void_slot() const { return m_voidSlot; }
    WZObject::IntSlot get_int_slot() const { return m_intSlot; }
    WZObject::ObjectSlot get_object_slot() const { return m_objectSlot; }

    virtual void dump(std::ostream& out, int indent) const;

private:
    WZObject* m_receiver;
    const WZSignal& m_signal;
    WZObject::VoidSlot m_voidSlot;
    WZObject::IntSlot m_intSlot;
    WZObject::ObjectSlot m_objectSlot;
};
