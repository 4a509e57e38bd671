#pragma once

#include <iosfwd>
#include <string>

// An entry of a date set, held as its text form. This build keeps the text
// only: it is stored and read back unchanged.
class WZDateSetEntry
{
public:
    WZDateSetEntry();
    explicit WZDateSetEntry(const std::string& text);
    WZDateSetEntry(const WZDateSetEntry& other);
    virtual ~WZDateSetEntry();

    WZDateSetEntry& operator=(const WZDateSetEntry& other);
    bool operator==(const WZDateSetEntry& other) const;
    bool operator!=(const WZDateSetEntry& other) const { return !(*this == other); }

    const std::string& get_text() const { return m_text; }

    virtual void dump(std::ostream& out, int indent) const;

private:
    std::string m_text;
};

// The text form; input takes the rest of the stream.
std::ostream& operator<<(std::ostream& out, const WZDateSetEntry& entry);
std::istream& operator>>(std::istream& in, WZDateSetEntry& entry);
