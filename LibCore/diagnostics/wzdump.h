#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The writer behind every class's dump(std::ostream&, int): a title line,
// then aligned "name: value" entries and nested headings, indented by
// m_spaces spaces per level. Queued entries are printed by write(), by the
// next write_heading() or by the destructor.
class WZDump
{
public:
    WZDump(const std::string& title, std::ostream& os, int indent);
    WZDump(const WZDump& other);
    virtual ~WZDump();
    WZDump& operator=(const WZDump& other);
    bool operator==(const WZDump& other) const;

    void set_defaults(bool withBase = true);

    void add_entry(const std::string& name, const std::string& value, int index = -1);
    std::ostream& write_heading(const std::string& name, int index = -1);
    std::ostream& write();

    std::ostream& get_stream() const { return *m_stream; }
    int get_indent() const { return m_indent; }
    std::string indent_string() const;

    static std::string format_name(const std::string& name, int index);
    static void add_leader(const std::string& prefix);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    std::string m_name;
    std::ostream* m_stream;
    int m_indent;
    std::vector<std::pair<std::string, std::string>> m_entries;

    static int m_spaces;
    static std::vector<std::string>& leaders();
};

std::ostream& operator<<(std::ostream& os, const WZDump& dump);
