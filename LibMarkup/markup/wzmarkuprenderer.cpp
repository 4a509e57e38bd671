/*
 * Walks a page and turns it into a sequence of virtual calls that write to one stream. Rendering
 * starts the page, sends each paragraph through handle_paragraph and other pieces through
 * handle_element, then ends the page. handle_element picks the operation by the piece's dynamic
 * class. Each step's result is tested before the next one, so a failure ends the walk early.
 * Errors are shown by the same walk, over a small page made for the purpose.
 */
#include "LibMarkup/markup/wzmarkuprenderer.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibMarkup/markup/wzmarkupimage.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"

WZMarkupRenderer::WZMarkupRenderer(const WZMarkupPage& page)
    : m_page(page)
{
    set_defaults(false);
}

WZMarkupRenderer::WZMarkupRenderer(const WZMarkupRenderer& other)
    : m_page(other.m_page)
{
    set_defaults(false);
}

WZMarkupRenderer::~WZMarkupRenderer() = default;

WZMarkupRenderer& WZMarkupRenderer::operator=(const WZMarkupRenderer&)
{
    // The page is held by reference, which cannot be bound to another object after construction,
    // so there is nothing to assign.
    return *this;
}

bool WZMarkupRenderer::operator==(const WZMarkupRenderer&) const
{
    return true;
}

void WZMarkupRenderer::set_defaults(bool)
{
}

std::ostream& WZMarkupRenderer::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupRenderer", os, indent);
    d.write_heading("m_page");
    m_page.dump(d.get_stream(), indent + 1);
    return os;
}

int WZMarkupRenderer::start_page(const WZMarkupPage&, std::ostream&) const
{
    // Returning WZErrC_ok lets the walk go on, so a derived renderer needs to override only the
    // events it writes something for.
    return WZErrC_ok;
}

int WZMarkupRenderer::end_page(const WZMarkupPage&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::start_paragraph(const WZMarkupParagraph&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::end_paragraph(const WZMarkupParagraph&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::render_base_text(const WZMarkupTextElement&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::render_table(const WZMarkupTable&, std::ostream&) const
{
    // The walk does not enter a table's cells; an override has to visit them itself, using
    // handle_paragraph for their paragraphs.
    return WZErrC_ok;
}

int WZMarkupRenderer::render_reference(const WZMarkupReference&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::render_image(const WZMarkupImage&, std::ostream&) const
{
    return WZErrC_ok;
}

int WZMarkupRenderer::handle_error(const WZErrDetails& details, std::ostream& os) const
{
    WZMarkupPage errorPage(true);
    errorPage.append(new WZMarkupParagraph(details.get_details(WZErrAspectUser), 0, 0));
    // The walk passes errorPage, not m_page, to start_page and end_page. Overrides should
    // therefore take colours and title from their argument, or an error page would get those of
    // the bound document.
    return WZ_PASS_ON(render(errorPage, os));
}

int WZMarkupRenderer::render(std::ostream& os) const
{
    return WZ_PASS_ON(render(m_page, os));
}

int WZMarkupRenderer::render(const WZMarkupPage& page, std::ostream& os) const
{
    int ret = WZ_PASS_ON(start_page(page, os));
    // A failure here or in a body piece returns before end_page, so an override cannot count on
    // end_page to close what start_page opened.
    if (iswzwarn(ret))
        return ret;
    for (int i = 0; i < page.get_nelements(); ++i) {
        const WZMarkupElement* piece = page.get_element_by_index(i);
        if (piece == nullptr)
            continue;
        // Paragraphs are recognised only at this level. handle_element does not test for them,
        // which is why a paragraph nested in another one is passed over and the walk cannot
        // recurse through paragraphs.
        if (const auto* paragraph = dynamic_cast<const WZMarkupParagraph*>(piece))
            ret = WZ_PASS_ON(handle_paragraph(*paragraph, os));
        else
            ret = WZ_PASS_ON(handle_element(*piece, os));
        if (iswzwarn(ret))
            return ret;
    }
    ret = WZ_PASS_ON(end_page(page, os));
    if (iswzwarn(ret))
        return ret;
    // A value below a warning does not stop the walk and is dropped here, so callers get WZErrC_ok
    // for every completed walk.
    return WZErrC_ok;
}

int WZMarkupRenderer::handle_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const
{
    int ret = WZ_PASS_ON(start_paragraph(paragraph, os));
    if (iswzwarn(ret))
        return ret;
    for (int i = 0; i < paragraph.get_nelements(); ++i) {
        ret = WZ_PASS_ON(handle_element(*paragraph.get_element_by_index(i), os));
        if (iswzwarn(ret))
            return ret;
    }
    ret = WZ_PASS_ON(end_paragraph(paragraph, os));
    if (iswzwarn(ret))
        return ret;
    return WZErrC_ok;
}

int WZMarkupRenderer::handle_element(const WZMarkupElement& piece, std::ostream& os) const
{
    // The tests run in order and the first match wins, so a new piece class derived from one of
    // these three is rendered as its base unless it is tested earlier.
    if (const auto* run = dynamic_cast<const WZMarkupTextElement*>(&piece))
        return WZ_PASS_ON(render_base_text(*run, os));
    if (const auto* image = dynamic_cast<const WZMarkupImage*>(&piece))
        return WZ_PASS_ON(render_image(*image, os));
    if (const auto* table = dynamic_cast<const WZMarkupTable*>(&piece))
        return WZ_PASS_ON(render_table(*table, os));
    // An unknown kind of piece counts as success, so the pieces after it are still rendered.
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZMarkupRenderer& renderer)
{
    return renderer.dump(os, 1);
}
