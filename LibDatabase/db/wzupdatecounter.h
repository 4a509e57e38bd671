#pragma once

#include <atomic>
#include <ctime>
#include <ostream>

// Change stamp of a database object. One process-wide counter orders every
// change; each object remembers the counter value of its own last change so
// that "changed since mark" is an integer comparison. The counter is
// advanced from any thread (a save's verification reads a copy of the
// document on a thread of its own while the document is edited): each
// value is handed out once.
class WZUpdateCounter
{
public:
    WZUpdateCounter();
    WZUpdateCounter(const WZUpdateCounter& other);
    virtual ~WZUpdateCounter();
    virtual void dump(std::ostream& os, int indent) const;

    WZUpdateCounter& operator=(const WZUpdateCounter& other);
    bool operator==(const WZUpdateCounter& other) const;
    void set_defaults(bool all);

    // Advances the counter first when increment is true; returns its value.
    static long get_counter(bool increment);

    void mark_update();
    void restore_update(long stamp);
    long get_last_update() const { return m_lastUpdate; }
    bool has_changed_since(long mark) const { return m_lastUpdate > mark; }
    // Seconds since the last change of any object in the process.
    long time_since_update() const;

private:
    static std::atomic<long> m_mainCounter;
    static std::atomic<time_t> m_lastTime;
    long m_lastUpdate;
};
