/*
 * Keeps a receiver with the text of its slot and hands both to Qt's string-based connect once the
 * emitter is known.
 */
#include "LibGui/qt/wzslotqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzobject.h"

#include <QObject>

WZSlotQt::WZSlotQt()
    : m_receiver(nullptr)
{
}

WZSlotQt::WZSlotQt(QObject* receiver, const std::string& slot)
    : m_receiver(receiver)
    , m_slot(slot)
{
}

WZSlotQt::~WZSlotQt() = default;

bool WZSlotQt::operator==(const WZSlotQt& other) const
{
    return m_receiver == other.m_receiver && m_slot == other.m_slot;
}

void WZSlotQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSlotQt", os, indent);
    // Only the slot text is written; the receiver is left out.
    d.add_entry("m_slot", m_slot);
}

std::ostream& operator<<(std::ostream& os, const WZSlotQt& slot)
{
    slot.dump(os, 0);
    return os;
}

int WZSlotQt::connect(QObject* sender, const std::string& signal, Qt::ConnectionType type) const
{
    if (is_empty())
        return WZErrC_ok;
    // Qt compares the two signature texts at run time, so a mismatch shows up here as a false
    // connection and becomes a warning value.
    if (QObject::connect(sender, signal.c_str(), m_receiver, m_slot.c_str(), type))
        return WZErrC_ok;
    return wzwarning(WZObject::WZErrC_ObjectUnknown, wzlocation(__FILE__, __LINE__), "Could not connect %s to %s",
                     signal.c_str(), m_slot.c_str());
}
