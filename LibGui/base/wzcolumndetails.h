#pragma once

#include <iosfwd>

// The sizing rule of one column of a list, tree or grid: its width limits,
// whether it follows its content, may take spare width, or is hidden.
class WZColumnDetails
{
public:
    WZColumnDetails();
    WZColumnDetails(const WZColumnDetails& other);
    virtual ~WZColumnDetails();
    WZColumnDetails& operator=(const WZColumnDetails& other);
    bool operator==(const WZColumnDetails& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    int m_min;
    int m_max;
    // Sized to its content width, clamped to [m_min, m_max]; otherwise it
    // keeps its current width.
    bool m_resize;
    // The first such column takes the widget's spare width.
    bool m_fill;
    bool m_hidden;
};

std::ostream& operator<<(std::ostream& os, const WZColumnDetails& details);
