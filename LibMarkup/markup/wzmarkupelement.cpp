/*
 * Keeps the attributes common to markup pieces (colours, bold, italics and link target) and offers
 * helpers that copy, compare and dump whole lists of pieces. An element starts out plain, or with
 * the shared markup settings applied on top when defaults are asked for. The list helpers use each
 * piece without a null check, so lists must hold no null entries.
 */
#include "LibMarkup/markup/wzmarkupelement.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibMarkup/markup/wzmarkupsettings.h"

WZMarkupElement::WZMarkupElement(bool useDefaults)
{
    set_defaults(useDefaults, false);
}

WZMarkupElement::WZMarkupElement(const WZMarkupElement& other)
{
    // The settings are not consulted for a copy, as the assignment replaces all five attributes.
    set_defaults(false, false);
    *this = other;
}

WZMarkupElement::~WZMarkupElement() = default;

WZMarkupElement& WZMarkupElement::operator=(const WZMarkupElement& other)
{
    m_foregroundColour = other.m_foregroundColour;
    m_backgroundColour = other.m_backgroundColour;
    m_bold = other.m_bold;
    m_italics = other.m_italics;
    m_anchor = other.m_anchor;
    return *this;
}

bool WZMarkupElement::operator==(const WZMarkupElement& other) const
{
    return m_foregroundColour == other.m_foregroundColour && m_backgroundColour == other.m_backgroundColour
           && m_bold == other.m_bold && m_italics == other.m_italics && m_anchor == other.m_anchor;
}

void WZMarkupElement::set_defaults(bool useDefaults, bool)
{
    m_foregroundColour.clear();
    m_backgroundColour.clear();
    m_bold = false;
    m_italics = false;
    m_anchor.clear();
    // Runs last, so that the settings start from cleared fields and their choices are not wiped
    // again.
    if (useDefaults)
        wzmarkupsettings()->default_base(*this);
}

WZMarkupElement* WZMarkupElement::clone() const
{
    return new WZMarkupElement(*this);
}

std::ostream& WZMarkupElement::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupElement", os, indent);
    d.add_entry("m_foregroundColour", m_foregroundColour);
    d.add_entry("m_backgroundColour", m_backgroundColour);
    d.add_entry("m_bold", wz_bool_to_string(m_bold));
    d.add_entry("m_italics", wz_bool_to_string(m_italics));
    d.add_entry("m_anchor", m_anchor);
    return os;
}

std::string WZMarkupElement::get_raw_text() const
{
    return std::string();
}

std::ostream& operator<<(std::ostream& os, const WZMarkupElement& element)
{
    return element.dump(os, 0);
}

void wz_markup_copy_pieces(WZMarkupPieces& target, const WZMarkupPieces& source)
{
    // Emptied first, so target and source must be different lists. Each piece is cloned, leaving
    // the two lists with separate objects.
    target.clear();
    for (const WZMarkupElement* piece : source)
        target.push_back(piece->clone());
}

bool wz_markup_same_attributes(const WZMarkupPieces& a, const WZMarkupPieces& b)
{
    // Equal sizes keep the index valid for both lists below; two empty lists count as the same.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // The qualified call compares the five shared attributes only, so pieces with different
        // texts can still match.
        if (!(a[i]->WZMarkupElement::operator==(*b[i])))
            return false;
    }
    return true;
}

void wz_markup_dump_pieces(WZDump& d, const std::string& name, const WZMarkupPieces& pieces)
{
    for (int i = 0; i < pieces.size(); ++i) {
        d.write_heading(name, i);
        pieces[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
}
