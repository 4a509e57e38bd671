#pragma once

#include <map>
#include <ostream>
#include <string>

// One row of a database list model: the id of its object, a text or a
// numeric sort key and optionally the cached texts of its columns.
class WZDBModelEntry
{
public:
    explicit WZDBModelEntry(int id = -1);
    WZDBModelEntry(const WZDBModelEntry& other);
    virtual ~WZDBModelEntry();
    virtual void dump(std::ostream& os, int indent) const;

    WZDBModelEntry& operator=(const WZDBModelEntry& other);
    bool operator==(const WZDBModelEntry& other) const;
    // The sort order: by number when this entry sorts by number, else by
    // the text keys compared byte-wise.
    bool operator>(const WZDBModelEntry& other) const;
    void set_defaults(bool all);

    int get_id() const { return m_id; }
    bool cached() const { return !m_cache.empty(); }
    std::string get_value(int column) const;
    void set_value(int column, const std::string& text) { m_cache[column] = text; }
    void set_text_sort(const std::string& text);
    void set_numeric_sort(double value);

private:
    int m_id;
    std::string m_sortValue;
    double m_sortNumeric;
    bool m_isNumeric;
    std::map<int, std::string> m_cache;
};

std::ostream& operator<<(std::ostream& os, const WZDBModelEntry& entry);
