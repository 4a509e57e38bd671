/*
 * Implements a text run as a markup element with a string and a preformatted flag; both
 * constructors clear these through set_defaults and then fill them, and clone goes through the
 * copy constructor.
 */
#include "LibMarkup/markup/wzmarkuptextelement.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"

WZMarkupTextElement::WZMarkupTextElement(const std::string& text, bool preformatted)
    : WZMarkupElement(true)
{
    set_defaults(false);
    m_text = text;
    m_preformatted = preformatted;
}

WZMarkupTextElement::WZMarkupTextElement(const WZMarkupTextElement& other)
    : WZMarkupElement(false)
{
    // This gives m_preformatted a value before the assignment replaces it.
    set_defaults(false);
    *this = other;
}

WZMarkupTextElement::~WZMarkupTextElement() = default;

WZMarkupTextElement& WZMarkupTextElement::operator=(const WZMarkupTextElement& other)
{
    WZMarkupElement::operator=(other);
    m_text = other.m_text;
    m_preformatted = other.m_preformatted;
    return *this;
}

bool WZMarkupTextElement::operator==(const WZMarkupTextElement& other) const
{
    return WZMarkupElement::operator==(other) && m_text == other.m_text && m_preformatted == other.m_preformatted;
}

void WZMarkupTextElement::set_defaults(bool useDefaults)
{
    // With false the base attributes stay as they are and only the text and the flag are reset,
    // which is what the constructors rely on after the base has been set up.
    if (useDefaults)
        WZMarkupElement::set_defaults(true, true);
    m_text.clear();
    m_preformatted = false;
}

WZMarkupElement* WZMarkupTextElement::clone() const
{
    return new WZMarkupTextElement(*this);
}

std::ostream& WZMarkupTextElement::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupTextElement", os, indent);
    d.add_entry("m_text", m_text);
    d.add_entry("m_preformatted", wz_bool_to_string(m_preformatted));
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}
