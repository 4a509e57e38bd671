#pragma once

#include <iosfwd>
#include <string>

// A recurrence rule, held as its rule text. This build keeps the text only
// (the next-occurrence computation is not part of it): the text is stored
// and read back unchanged, so rules in a file survive a load and a save.
class WZDateRepeat
{
public:
    WZDateRepeat();
    explicit WZDateRepeat(const std::string& rule);
    WZDateRepeat(const WZDateRepeat& other);
    virtual ~WZDateRepeat();

    WZDateRepeat& operator=(const WZDateRepeat& other);
    bool operator==(const WZDateRepeat& other) const;
    bool operator!=(const WZDateRepeat& other) const { return !(*this == other); }

    const std::string& get_rule() const { return m_rule; }
    void set_rule(const std::string& rule) { m_rule = rule; }

    virtual void dump(std::ostream& out, int indent) const;

private:
    std::string m_rule;
};

// The rule text; input takes the rest of the stream.
std::ostream& operator<<(std::ostream& out, const WZDateRepeat& repeat);
std::istream& operator>>(std::istream& in, WZDateRepeat& repeat);

// The rest of the stream as one text (the value of one stored entry).
std::string wz_read_rest(std::istream& in);
