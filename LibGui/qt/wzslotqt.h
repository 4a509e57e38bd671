#pragma once

#include <Qt>

#include <ostream>
#include <string>

class QObject;

// A callback reference: a receiver and the text of one of its slots in
// Qt's SLOT form ("1" and the signature, e.g. "1image_dir_selected( string )").
// Passed by value to an operation that opens a dialog or starts long work,
// which connects it to its completion signal (SIGNAL form, "2" and the
// signature, e.g. "2finished_closing(int)") once the emitter exists. An
// empty reference connects nothing, so every callback is optional. The
// receiver is not owned.
class WZSlotQt
{
public:
    WZSlotQt();
    WZSlotQt(QObject* receiver, const std::string& slot);
    WZSlotQt(const WZSlotQt& other) = default;
    WZSlotQt& operator=(const WZSlotQt& other) = default;
    virtual ~WZSlotQt();
    bool operator==(const WZSlotQt& other) const;
    void set_defaults(bool) {}
    virtual void dump(std::ostream& os, int indent) const;

    QObject* get_receiver() const { return m_receiver; }
    const std::string& get_slot() const { return m_slot; }
    bool is_empty() const { return m_receiver == nullptr || m_slot.empty(); }

    // Empty: WZErrC_ok, nothing connected. A connection Qt refuses: the
    // warning "Could not connect <signal> to <slot>" (nothing thrown),
    // whose value is returned.
    int connect(QObject* sender, const std::string& signal, Qt::ConnectionType type = Qt::AutoConnection) const;

private:
    QObject* m_receiver;
    std::string m_slot;
};

std::ostream& operator<<(std::ostream& os, const WZSlotQt& slot);
