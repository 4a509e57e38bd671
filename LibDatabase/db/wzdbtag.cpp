#include "LibDatabase/db/wzdbtag.h"

#include <mutex>
#include <unordered_set>

void WZDBTag::assign_other(const char* text, std::size_t size)
{
    if (size == 0) {
        m_text = nullptr;
        return;
    }
    // A load sets the same few tags over and over: the copies found last
    // on this thread are looked at before the shared set and its lock.
    thread_local const std::string* t_recent[4] = {};
    thread_local unsigned t_next = 0;
    for (const std::string* recent : t_recent)
        if (recent != nullptr && recent->size() == size && WZEntryList::same_bytes(recent->data(), text, size)) {
            m_text = t_last = recent;
            return;
        }
    static std::mutex mutex;
    static std::unordered_set<std::string> known;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Elements of an unordered set keep their address while it grows.
        m_text = &*known.emplace(text, size).first;
    }
    t_recent[t_next++ % 4] = t_last = m_text;
}

const std::string& WZDBTag::empty_text()
{
    static const std::string none;
    return none;
}
