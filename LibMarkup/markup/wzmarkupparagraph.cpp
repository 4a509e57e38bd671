/*
 * Holds a paragraph as the shared attributes, two levels and an owned list of inline pieces. The
 * constructors first bring the object to its empty state through set_defaults and then fill it, by
 * adding one text run or by assigning from another paragraph. The assignment clones the pieces,
 * and clone relies on it through the copy constructor. Raw text is gathered by asking the pieces
 * in order.
 */
#include "LibMarkup/markup/wzmarkupparagraph.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"

#include <memory>

WZMarkupParagraph::WZMarkupParagraph()
    : WZMarkupElement(true)
{
    set_defaults(false);
}

WZMarkupParagraph::WZMarkupParagraph(const std::string& text, int headerLevel, int indentLevel)
    : WZMarkupElement(true)
{
    // Has to come before the piece and the levels are stored, since it empties the list and sets
    // both levels to 0.
    set_defaults(false);
    add_element(new WZMarkupTextElement(text, false));
    m_headerLevel = headerLevel;
    m_indentLevel = indentLevel;
}

WZMarkupParagraph::WZMarkupParagraph(const WZMarkupParagraph& other)
    : WZMarkupElement(false)
{
    set_defaults(false);
    *this = other;
}

WZMarkupParagraph::~WZMarkupParagraph() = default;

WZMarkupParagraph& WZMarkupParagraph::operator=(const WZMarkupParagraph& other)
{
    // Copying the pieces empties the target list first, so a self-assignment would delete the
    // paragraph's own content.
    if (this == &other)
        return *this;
    WZMarkupElement::operator=(other);
    m_headerLevel = other.m_headerLevel;
    m_indentLevel = other.m_indentLevel;
    wz_markup_copy_pieces(m_element, other.m_element);
    return *this;
}

bool WZMarkupParagraph::operator==(const WZMarkupParagraph& other) const
{
    // Two paragraphs that differ only in the words of their runs compare equal here.
    return WZMarkupElement::operator==(other) && m_headerLevel == other.m_headerLevel
           && m_indentLevel == other.m_indentLevel && wz_markup_same_attributes(m_element, other.m_element);
}

void WZMarkupParagraph::set_defaults(bool useDefaults)
{
    if (useDefaults)
        WZMarkupElement::set_defaults(true, true);
    m_element.clear();
    m_headerLevel = 0;
    m_indentLevel = 0;
}

void WZMarkupParagraph::add_element(WZMarkupElement* piece)
{
    // push_back raises the refusal of a null piece itself; the pass-on adds
    // this place to it.
    (void)WZ_PASS_ON((m_element.push_back(piece), WZErrC_ok));
}

int WZMarkupParagraph::insert_element(WZMarkupElement* piece, int pos)
{
    // Holds the piece until the array has taken it, so that it is deleted both when the insertion
    // throws and when it returns a warning or worse.
    std::unique_ptr<WZMarkupElement> handedOver(piece);
    const int ret = WZ_PASS_ON(m_element.insert(pos, piece));
    // Leaving here still lets handedOver delete the piece, so the caller must not use the pointer
    // after a failed call.
    if (iswzwarn(ret))
        return ret;
    handedOver.release(); // the array owns it now
    return WZErrC_ok;
}

WZMarkupElement* WZMarkupParagraph::clone() const
{
    return new WZMarkupParagraph(*this);
}

std::ostream& WZMarkupParagraph::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupParagraph", os, indent);
    wz_markup_dump_pieces(d, "m_element", m_element);
    d.add_entry("m_headerLevel", wz_int_to_string(m_headerLevel));
    d.add_entry("m_indentLevel", wz_int_to_string(m_indentLevel));
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}

std::string WZMarkupParagraph::get_raw_text() const
{
    std::string text;
    // The call is virtual, so a piece without its own version, such as an image, adds an empty
    // text.
    for (const WZMarkupElement* piece : m_element)
        text += piece->get_raw_text();
    return text;
}
