#include "LibDatabase/db/wzdbobjectlink.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

#include <cstdlib>

WZDBObjectLink::WZDBObjectLink()
{
    set_defaults();
}

WZDBObjectLink::WZDBObjectLink(int id, const std::string& tag)
    : m_id(id)
    , m_tag(tag)
{
}

bool WZDBObjectLink::operator==(const WZDBObjectLink& other) const
{
    return m_id == other.m_id && m_tag == other.m_tag;
}

void WZDBObjectLink::set_defaults()
{
    m_id = -1;
    m_tag.clear();
}

void WZDBObjectLink::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBObjectLink", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.add_entry("m_tag", m_tag.str());
}

std::ostream& operator<<(std::ostream& os, const WZDBObjectLink& link)
{
    os << link.get_tag() << ':' << link.get_id() << ':';
    return os;
}

std::istream& operator>>(std::istream& is, WZDBObjectLink& link)
{
    // The tag runs to the first ':'; the id text to the second ':', a line
    // feed or the end of the input.
    std::string tag;
    std::string idText;
    bool inId = false;
    char c = 0;
    while (is.get(c)) {
        if (!inId) {
            if (c == ':') {
                inId = true;
                continue;
            }
            if (c == '\n')
                break;
            tag += c;
        } else {
            if (c == ':' || c == '\n')
                break;
            idText += c;
        }
    }
    const int id = wz_string_to_int(idText, -1);
    link.set_tag(tag);
    link.set_id(id);
    // Reaching the end of the input is a normal end of a link, not a failure.
    if (is.eof())
        is.clear(std::ios::eofbit);
    return is;
}
