#pragma once

#include "LibObject/object/wzentrylist.h"

#include <cstddef>
#include <string>

// A short text that many objects repeat (a container, member or link tag, a
// location, a host name), held once for the whole program: a tag is one
// pointer to the shared copy, null for the empty text, and two tags are
// equal exactly when they point to the same copy. The shared copies live as
// long as the program; a document names few distinct tags.
class WZDBTag
{
public:
    WZDBTag() = default;
    WZDBTag(const std::string& text) { assign(text.data(), text.size()); }

    WZDBTag& operator=(const std::string& text)
    {
        assign(text.data(), text.size());
        return *this;
    }
    // Takes the text of size bytes (it may hold any byte, NUL too). A load
    // sets the same tag record after record: the one found last on the
    // thread is looked at inline.
    void assign(const char* text, std::size_t size)
    {
        const std::string* last = t_last;
        if (last != nullptr && last->size() == size && WZEntryList::same_bytes(last->data(), text, size))
            m_text = last;
        else
            assign_other(text, size);
    }
    void clear() { m_text = nullptr; }

    bool empty() const { return m_text == nullptr; }
    // The text; the empty text for none.
    const std::string& str() const { return m_text ? *m_text : empty_text(); }
    operator const std::string&() const { return str(); }

    bool operator==(const WZDBTag& other) const { return m_text == other.m_text; }
    bool operator!=(const WZDBTag& other) const { return m_text != other.m_text; }
    bool operator==(const std::string& text) const { return str() == text; }
    bool operator!=(const std::string& text) const { return str() != text; }

private:
    static const std::string& empty_text();
    void assign_other(const char* text, std::size_t size);

    static inline thread_local const std::string* t_last = nullptr;

    const std::string* m_text = nullptr;
};
