/*
 * Compares ids of three numbers and carries them to and from text, streams and a QLine. Equality
 * of two ids needs all three parts to agree, while compare() is looser. Text is read in two ways
 * that differ on absent parts: from_string() leaves them at -1, whereas read_parts(), which
 * operator>> and from_stream_form() share, makes them 0 unless all three are empty.
 */
#include "LibObject/object/wzid.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <QLine>
#include <charconv>
#include <cstdlib>
#include <istream>
#include <ostream>

const WZId WZId::C_Empty(-1, -1, -1);

namespace {

// A part of the text form: empty gives 0, otherwise the number it starts with.
int part_to_int(const std::string& text)
{
    return wz_text_to_integer<int>(text);
}

} // namespace

WZId::WZId(int id, int seq, int group)
    : m_id(id)
    , m_seq(seq)
    , m_group(group)
{
}

WZId::WZId(const WZId& other)
    : m_id(other.m_id)
    , m_seq(other.m_seq)
    , m_group(other.m_group)
{
}

WZId::~WZId() = default;

WZId& WZId::operator=(const WZId& other)
{
    if (this != &other) {
        m_id = other.m_id;
        m_seq = other.m_seq;
        m_group = other.m_group;
    }
    return *this;
}

void WZId::set_defaults(bool)
{
    m_id = -1;
    m_seq = -1;
    m_group = -1;
}

bool WZId::operator==(const WZId& other) const
{
    return m_id == other.m_id && m_seq == other.m_seq && m_group == other.m_group;
}

bool WZId::operator!=(const WZId& other) const
{
    return !(*this == other);
}

bool WZId::operator==(int id) const
{
    return m_id == id;
}

// Matching is not transitive: 5/-1/-1 matches both 5/1/1 and 5/2/1, which do not match each other.
// An id number of -1 matches only another -1.
bool WZId::compare(const WZId& other) const
{
    if (m_id != other.m_id)
        return false;
    if (m_seq != other.m_seq && m_seq >= 0 && other.m_seq >= 0)
        return false;
    if (m_group != other.m_group && m_group >= 0 && other.m_group >= 0)
        return false;
    return true;
}

std::string WZId::to_string() const
{
    // An int takes at most 11 characters, as -2147483648 does, and its separator one more, so
    // three parts never need more than these 36 bytes.
    char buffer[3 * 12];
    char* at = buffer;
    for (int part : {m_id, m_seq, m_group}) {
        at = std::to_chars(at, buffer + sizeof(buffer), part).ptr;
        *at++ = C_Sep;
    }
    return std::string(buffer, at);
}

WZId WZId::from_string(const std::string& text)
{
    // Fields split at every '/', leading and inner empty fields kept, one
    // trailing empty field dropped; a part without a field stays -1.
    WZId result;
    int* parts[3] = {&result.m_id, &result.m_seq, &result.m_group};
    // For "7/" start becomes 2, the size of the text, after the first field, so sequence and group
    // stay -1; "7//" has an empty second field, which sets the sequence to 0.
    size_t start = 0;
    for (int part = 0; part < 3 && start < text.size(); ++part) {
        size_t sep = text.find(C_Sep, start);
        if (sep == std::string::npos)
            sep = text.size();
        *parts[part] = part_to_int(text.substr(start, sep - start));
        start = sep + 1;
    }
    return result;
}

QLine WZId::to_qline() const
{
    return QLine(m_id, m_seq, m_group, 0);
}

WZId WZId::from_qline(const QLine& line)
{
    return WZId(line.x1(), line.y1(), line.x2());
}

void WZId::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZIdSeq", out, indent);
    dump.add_entry("m_id", std::to_string(m_id));
    dump.add_entry("m_seq", std::to_string(m_seq));
    dump.add_entry("m_group", std::to_string(m_group));
}

std::ostream& operator<<(std::ostream& out, const WZId& id)
{
    return out << id.m_id << WZId::C_Sep << id.m_seq << WZId::C_Sep << id.m_group << WZId::C_Sep;
}

namespace {

// The stream form: up to three parts separated by '/', ended by the '/'
// after the third part, a newline or the end of the input (the ending
// character is consumed). next() gives the next character or -1.
template <class Next>
void read_parts(WZId& id, Next next)
{
    std::string parts[3];
    int part = 0;
    for (;;) {
        const int c = next();
        if (c < 0 || c == '\n')
            break;
        if (c == WZId::C_Sep) {
            if (++part > 2)
                break;
            continue;
        }
        parts[part] += static_cast<char>(c);
    }
    // One part with a character is enough to make the empty ones 0, so "7/" gives 7/0/0 here,
    // while "//" gives the defaults.
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) {
        id.set_defaults(true);
    } else {
        id.m_id = part_to_int(parts[0]);
        id.m_seq = part_to_int(parts[1]);
        id.m_group = part_to_int(parts[2]);
    }
}

} // namespace

WZId WZId::from_stream_form(const std::string& text)
{
    WZId id;
    size_t at = 0;
    // The cast keeps bytes above 127 from turning negative, which read_parts() would take for the
    // end of the input.
    read_parts(id, [&]() { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; });
    return id;
}

std::istream& operator>>(std::istream& in, WZId& id)
{
    read_parts(id, [&]() {
        // A stream that is not good gives no characters, so the id gets its defaults instead of
        // keeping its old parts.
        if (!in.good())
            return -1;
        const int c = in.get();
        return c == std::char_traits<char>::eof() ? -1 : c;
    });
    return in;
}
