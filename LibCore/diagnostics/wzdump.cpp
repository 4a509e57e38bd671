/*
 * Lays out an object's fields as indented text. The constructor prints the title at once, while
 * entries wait in m_entries until write() runs, because the name column can be sized only when its
 * names are known. A heading, like the destructor, calls write() first, so output keeps the order
 * of the calls. The prefixes to strip from names are shared by every dump in the process.
 */
#include "LibCore/diagnostics/wzdump.h"

#include "LibCore/textstr/wznumber.h"

#include <algorithm>

int WZDump::m_spaces = 4;

std::vector<std::string>& WZDump::leaders()
{
    // Function-local so that dumps made during static initialisation work.
    static std::vector<std::string> list;
    return list;
}

WZDump::WZDump(const std::string& title, std::ostream& os, int indent)
    : m_stream(&os)
    , m_indent(0)
{
    set_defaults();
    m_name = title;
    m_indent = indent;
    *m_stream << indent_string() << m_name << '\n' << std::flush;
}

WZDump::WZDump(const WZDump& other)
    : m_stream(other.m_stream)
    , m_indent(0)
{
    set_defaults();
    *this = other;
}

WZDump::~WZDump()
{
    write();
}

// The stream is not assigned: the target goes on writing to its own. Queued entries are copied, so
// source and copy each print them.
WZDump& WZDump::operator=(const WZDump& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_indent = other.m_indent;
        m_entries = other.m_entries;
    }
    return *this;
}

bool WZDump::operator==(const WZDump& other) const
{
    return m_name == other.m_name && m_entries == other.m_entries && m_indent == other.m_indent;
}

void WZDump::set_defaults(bool)
{
    m_name.clear();
    m_entries.clear();
    m_indent = 0;
}

std::string WZDump::indent_string() const
{
    const int n = m_indent * m_spaces;
    return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

// Strips each listed prefix in list order, then adds an index that is not negative:
// "impl->m_stack" with 0 loses "impl->", then "m_", and gives "stack[0]". With the two in the
// other order "m_" would stay.
std::string WZDump::format_name(const std::string& name, int index)
{
    std::vector<std::string>& list = leaders();
    if (list.empty()) {
        list.push_back("impl->");
        list.push_back("m_");
    }
    std::string out = name;
    for (const std::string& leader : list) {
        if (!leader.empty() && out.compare(0, leader.size(), leader) == 0)
            out.erase(0, leader.size());
    }
    if (index >= 0)
        out += "[" + wz_int_to_string(index, "") + "]";
    return out;
}

void WZDump::add_leader(const std::string& prefix)
{
    leaders().push_back(prefix);
}

void WZDump::add_entry(const std::string& name, const std::string& value, int index)
{
    m_entries.emplace_back(format_name(name, index), value);
}

std::ostream& WZDump::write_heading(const std::string& name, int index)
{
    write();
    *m_stream << indent_string() << ' ' << format_name(name, index) << '\n' << std::flush;
    return *m_stream;
}

namespace {
// Lines of a value: every LF ends a line, text after the last LF is a line
// only when it is not empty, and an empty value is one empty line.
std::vector<std::string> value_lines(const std::string& value)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos = value.find('\n'); pos != std::string::npos; pos = value.find('\n', start)) {
        lines.push_back(value.substr(start, pos - start));
        start = pos + 1;
    }
    if (start < value.size())
        lines.push_back(value.substr(start));
    // write() reads lines[0] without a check, so the list must never be empty.
    if (lines.empty())
        lines.emplace_back();
    return lines;
}
} // namespace

std::ostream& WZDump::write()
{
    if (m_entries.empty())
        return *m_stream;
    size_t width = 0;
    for (const auto& entry : m_entries)
        width = std::max(width, entry.first.size());
    const std::string indent = indent_string();
    // The 3 is the space before the name and the two characters after it. With names "a" and
    // "size" the width is 4, so values start 7 columns past the indent, on continued lines too.
    const std::string continuation = indent + std::string(width + 3, ' ');
    for (const auto& entry : m_entries) {
        const std::vector<std::string> lines = value_lines(entry.second);
        std::ostream& os = *m_stream;
        os << indent << ' ' << entry.first << (entry.first.empty() ? "  " : ": ")
           << std::string(width - entry.first.size(), ' ') << lines[0] << '\n'
           << std::flush;
        for (size_t i = 1; i < lines.size(); ++i)
            os << continuation << lines[i] << '\n' << std::flush;
    }
    // Cleared so that a later heading or the destructor does not print these entries again.
    m_entries.clear();
    return *m_stream;
}

// Shows the writer's own state, leaving queued entries in place for write().
std::ostream& WZDump::dump(std::ostream& os, int indent) const
{
    const std::string pad = indent > 0 ? std::string(static_cast<size_t>(indent) * 4, ' ') : std::string();
    os << pad << "WZDump" << '\n';
    os << pad << " name:   " << m_name << '\n';
    os << pad << " indent: " << wz_int_to_string(m_indent, "") << '\n';
    for (const auto& entry : m_entries)
        os << pad << " entry: " << entry.first << ":" << entry.second << '\n';
    return os << std::flush;
}

std::ostream& operator<<(std::ostream& os, const WZDump& dump)
{
    return dump.dump(os, 0);
}
