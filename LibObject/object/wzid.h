#pragma once

#include <QMetaType>

#include <iosfwd>
#include <string>

class QLine;

// Identifier of a stored object, a row of a choice list or a selected item:
// the id proper, a sequence and a group, each -1 when unset. In matching
// (compare) a negative sequence or group matches anything; the id never does.
// Text form: the three numbers, each followed by '/', e.g. "12/3/-1/".
class WZId
{
public:
    static const WZId C_Empty;
    static const char C_Sep = '/';

    WZId(int id = -1, int seq = -1, int group = -1);
    WZId(const WZId& other);
    virtual ~WZId();

    WZId& operator=(const WZId& other);
    void set_defaults(bool base = true);

    bool operator==(const WZId& other) const;
    bool operator!=(const WZId& other) const;
    bool operator==(int id) const;

    // Wildcard match: equal ids, and sequence and group equal or negative on either side.
    bool compare(const WZId& other) const;

    std::string to_string() const;
    static WZId from_string(const std::string& text);
    // What operator>> reads from a stream holding the text.
    static WZId from_stream_form(const std::string& text);

    QLine to_qline() const;
    static WZId from_qline(const QLine& line);

    virtual void dump(std::ostream& out, int indent) const;

    int m_id;
    int m_seq;
    int m_group;
};

std::ostream& operator<<(std::ostream& out, const WZId& id);
std::istream& operator>>(std::istream& in, WZId& id);

// Carried in QVariant item data; registered by the application object.
Q_DECLARE_METATYPE(WZId)
