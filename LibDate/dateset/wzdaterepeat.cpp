#include "LibDate/dateset/wzdaterepeat.h"

#include "LibCore/diagnostics/wzdump.h"

#include <istream>
#include <iterator>
#include <ostream>

WZDateRepeat::WZDateRepeat() = default;

WZDateRepeat::WZDateRepeat(const std::string& rule)
    : m_rule(rule)
{
}

WZDateRepeat::WZDateRepeat(const WZDateRepeat& other) = default;

WZDateRepeat::~WZDateRepeat() = default;

WZDateRepeat& WZDateRepeat::operator=(const WZDateRepeat& other) = default;

bool WZDateRepeat::operator==(const WZDateRepeat& other) const
{
    return m_rule == other.m_rule;
}

void WZDateRepeat::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateRepeat", out, indent);
    dump.add_entry("m_rule", m_rule);
}

std::string wz_read_rest(std::istream& in)
{
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Taking everything is no failure.
    in.clear(std::ios::eofbit);
    return text;
}

std::ostream& operator<<(std::ostream& out, const WZDateRepeat& repeat)
{
    return out << repeat.get_rule();
}

std::istream& operator>>(std::istream& in, WZDateRepeat& repeat)
{
    repeat.set_rule(wz_read_rest(in));
    return in;
}
