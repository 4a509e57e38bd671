#pragma once

#include "LibMarkup/table/wzcolour.h"
#include "LibObject/object/wzid.h"

#include <iosfwd>
#include <string>

// One cell or header of a WZTable: a text, the id of the object it stands
// for, a background colour and a unit code (-1 none; the table never reads
// it, the graph view does).
class WZTableEntry
{
public:
    WZTableEntry(const std::string& text, const WZId& id, const WZColour& colour, int unit);
    WZTableEntry(const WZTableEntry& other);
    // Moves let a growing or sorted table move its cells, not copy them.
    WZTableEntry(WZTableEntry&& other) noexcept;
    virtual ~WZTableEntry();
    WZTableEntry& operator=(const WZTableEntry& other);
    WZTableEntry& operator=(WZTableEntry&& other) noexcept;
    bool operator==(const WZTableEntry& other) const;
    bool operator!=(const WZTableEntry& other) const { return !(*this == other); }
    // Empty text, id -1/-1/-1, opaque black, unit -1.
    void set_defaults(bool bases);

    // The entry a table makes whenever it grows: empty, white, no id, no unit.
    static WZTableEntry new_cell();
    // A cell of a text with no id of its own: white, id -1/-1/-1, unit -1.
    static WZTableEntry plain(const std::string& text);

    const std::string& get_text() const { return m_text; }
    void set_text(const std::string& text) { m_text = text; }
    const WZId& get_id() const { return m_id; }
    void set_id(const WZId& id) { m_id = id; }
    const WZColour& get_colour() const { return m_colour; }
    void set_colour(const WZColour& colour) { m_colour = colour; }
    int get_unit() const { return m_unit; }
    void set_unit(int unit) { m_unit = unit; }

    // The text as one CSV field (quoted, quotes doubled), nothing after it.
    int export_csv(std::ostream& os) const;

    virtual void dump(std::ostream& os, int indent) const;

private:
    std::string m_text;
    WZId m_id;
    WZColour m_colour;
    int m_unit;
};

std::ostream& operator<<(std::ostream& os, const WZTableEntry& entry);
