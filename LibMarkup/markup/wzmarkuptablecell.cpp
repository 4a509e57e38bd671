/*
 * Implements a table cell as a markup element around one paragraph; copying and cloning both go
 * through the assignment, which takes the base attributes as well as the paragraph.
 */
#include "LibMarkup/markup/wzmarkuptablecell.h"

#include "LibCore/diagnostics/wzdump.h"

WZMarkupTableCell::WZMarkupTableCell()
    : WZMarkupElement(true)
{
}

WZMarkupTableCell::WZMarkupTableCell(const WZMarkupTableCell& other)
    : WZMarkupElement(false)
{
    *this = other;
}

WZMarkupTableCell::~WZMarkupTableCell() = default;

WZMarkupTableCell& WZMarkupTableCell::operator=(const WZMarkupTableCell& other)
{
    WZMarkupElement::operator=(other);
    m_paragraph = other.m_paragraph;
    return *this;
}

bool WZMarkupTableCell::operator==(const WZMarkupTableCell& other) const
{
    // The base comparison is left out on purpose of the cell's rule: two cells with the same
    // paragraph are equal even when their attributes differ.
    return m_paragraph == other.m_paragraph;
}

void WZMarkupTableCell::set_defaults(bool)
{
}

WZMarkupElement* WZMarkupTableCell::clone() const
{
    return new WZMarkupTableCell(*this);
}

std::ostream& WZMarkupTableCell::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupTableCell", os, indent);
    d.write_heading("m_paragraph");
    m_paragraph.dump(d.get_stream(), indent + 1);
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}
