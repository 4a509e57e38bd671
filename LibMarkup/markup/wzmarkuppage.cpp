/*
 * Keeps a page as the shared attributes, a title and an owned list of body pieces. Cloning and
 * copy construction both go through the assignment, which clones the body piece by piece. Plain
 * text enters through add_paragraphs, which cuts it into lines and hands each one to append as a
 * new paragraph. A default page style comes in through set_defaults, where the markup settings
 * assign their current page to this one.
 */
#include "LibMarkup/markup/wzmarkuppage.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkupsettings.h"

WZMarkupPage::WZMarkupPage(bool useDefaults)
    : WZMarkupElement(useDefaults)
{
    // With both flags false the attributes just set by the base constructor stay, and no page
    // style is asked for. The settings build a page themselves while they are being made, so
    // asking here would call back into them.
    set_defaults(false, false);
}

WZMarkupPage::WZMarkupPage(const WZMarkupPage& other)
    : WZMarkupElement(false)
{
    set_defaults(false, false);
    *this = other;
}

WZMarkupPage::~WZMarkupPage() = default;

WZMarkupPage& WZMarkupPage::operator=(const WZMarkupPage& other)
{
    // The body is emptied before it is refilled, so assigning a page to itself would lose its
    // pieces without this test.
    if (this == &other)
        return *this;
    WZMarkupElement::operator=(other);
    m_title = other.m_title;
    wz_markup_copy_pieces(m_body, other.m_body);
    return *this;
}

bool WZMarkupPage::operator==(const WZMarkupPage& other) const
{
    return WZMarkupElement::operator==(other) && m_title == other.m_title
           && wz_markup_same_attributes(m_body, other.m_body);
}

void WZMarkupPage::set_defaults(bool useDefaultPage, bool resetBase)
{
    if (resetBase)
        WZMarkupElement::set_defaults(true, true);
    m_title.clear();
    m_body.clear();
    // This comes last because it assigns a whole page: the style's attributes, title and body
    // replace whatever the steps above left.
    if (useDefaultPage)
        wzmarkupsettings()->default_page(*this);
}

void WZMarkupPage::append(WZMarkupElement* piece)
{
    // push_back raises the refusal of a null piece itself; the pass-on adds
    // this place to it.
    (void)WZ_PASS_ON((m_body.push_back(piece), WZErrC_ok));
}

int WZMarkupPage::insert(int pos, WZMarkupElement* piece)
{
    // With 3 pieces, a pos of -2 becomes 0 and a pos of 9 becomes 3, so the array gets a position
    // from 0 to its size.
    if (pos < 0)
        pos = 0;
    else if (pos > m_body.size())
        pos = m_body.size();
    return WZ_PASS_ON(m_body.insert(pos, piece));
}

int WZMarkupPage::add_paragraphs(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    std::string line;
    for (int pos = 0; pos < length;) {
        // Not passed on as an error value: the result is a position, and pos
        // is always within the text here.
        const int end = wz_read_to(text, line, '\n', pos);
        append(new WZMarkupParagraph(line, 0, 0));
        // Steps over the line feed. For "a\n" the feed is at 1, pos becomes 2, which equals the
        // length, and the loop ends without an empty last paragraph.
        pos = end + 1;
    }
    return WZErrC_ok;
}

WZMarkupElement* WZMarkupPage::clone() const
{
    return new WZMarkupPage(*this);
}

std::ostream& WZMarkupPage::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupPage", os, indent);
    d.add_entry("m_title", m_title);
    wz_markup_dump_pieces(d, "m_body", m_body);
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZMarkupPage&)
{
    return os;
}
