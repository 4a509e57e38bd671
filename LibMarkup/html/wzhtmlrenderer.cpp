#include "LibMarkup/html/wzhtmlrenderer.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibMarkup/markup/wzmarkupimage.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

// The shape of the text:
//   <html lang="en">, <head>, <title>…</title>, </head>, <body…> and, at
//   the end, </body>, </html> each stand on their own line. A paragraph is
//   one line: <p> or <hN>, one <UL> per indent, its formatting, its pieces.
//   A table is written line by line; each cell's paragraph ends its own
//   line, so </th> and </td> begin the next. Every line feed is followed by
//   a flush, so that a stream shared with other output sees whole lines.
// Attribute tags carry a blank after the tag name plus one before each
// attribute (`<font  color="…">`, `<td  bgcolor="…">`): readers of the
// text expect exactly that.

namespace {
const char C_Escape = 27;

std::ostream& end_line(std::ostream& os)
{
    return os << '\n' << std::flush;
}

bool is_heading(int level)
{
    return level >= 1 && level <= 7;
}

// The stream to_string renders into: the text goes into blocks of a fixed
// size and is joined once at the end, so a large page's text (a table
// export runs to megabytes) is copied once into a string of its exact
// size, instead of being regrown by doubling and then copied out as a
// string stream does. Flushing a line is free.
class BlockBuffer : public std::streambuf
{
public:
    BlockBuffer() { next_block(); }
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;

    std::string text() const
    {
        const size_t last = static_cast<size_t>(pptr() - pbase());
        std::string joined;
        joined.reserve((m_blocks.size() - 1) * C_BlockSize + last);
        for (size_t i = 0; i + 1 < m_blocks.size(); ++i)
            joined.append(m_blocks[i].get(), C_BlockSize);
        joined.append(pbase(), last);
        return joined;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (pptr() == epptr()) // every block but the last is full
            next_block();
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

private:
    // Below the size the allocator maps from the system one by one.
    static constexpr size_t C_BlockSize = 32 * 1024;

    void next_block()
    {
        m_blocks.emplace_back(new char[C_BlockSize]);
        char* block = m_blocks.back().get();
        setp(block, block + C_BlockSize);
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
};

// ` name="value"` when the value is not empty.
void write_attribute(std::ostream& os, const char* name, const std::string& value)
{
    if (!value.empty())
        os << ' ' << name << "=\"" << value << '"';
}
} // namespace

WZHtmlRenderer::WZHtmlRenderer(const WZMarkupPage& page)
    : WZMarkupRenderer(page)
{
    set_defaults(false);
}

WZHtmlRenderer::WZHtmlRenderer(const WZHtmlRenderer& other) = default;

WZHtmlRenderer::~WZHtmlRenderer() = default;

void WZHtmlRenderer::set_defaults(bool withBase)
{
    if (withBase)
        WZMarkupRenderer::set_defaults(true);
}

std::string WZHtmlRenderer::to_string(const WZMarkupPage& page)
{
    const WZHtmlRenderer renderer(page);
    BlockBuffer buffer;
    std::ostream os(&buffer);
    // A warning leaves it pending for the caller's handler; the text made
    // up to that point is still the answer.
    renderer.render(os);
    return buffer.text();
}

std::string WZHtmlRenderer::escape_characters(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case C_Escape:
            if (++i < text.size())
                out += text[i];
            break;
        case '\n':
            out += "<br>";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int WZHtmlRenderer::open_formatting(const WZMarkupElement& piece, std::ostream& os) const
{
    if (!piece.get_anchor().empty())
        os << "<a href=\"" << piece.get_anchor() << "\">";
    if (!piece.get_foreground().empty() || !piece.get_background().empty()) {
        os << "<font ";
        write_attribute(os, "color", piece.get_foreground());
        write_attribute(os, "bgcolor", piece.get_background());
        os << '>';
    }
    if (piece.get_bold())
        os << "<b>";
    if (piece.get_italics())
        os << "<i>";
    return WZErrC_ok;
}

int WZHtmlRenderer::close_formatting(const WZMarkupElement& piece, std::ostream& os) const
{
    if (piece.get_italics())
        os << "</i>";
    if (piece.get_bold())
        os << "</b>";
    if (!piece.get_foreground().empty() || !piece.get_background().empty())
        os << "</font>";
    if (!piece.get_anchor().empty())
        os << "</a>";
    return WZErrC_ok;
}

std::ostream& WZHtmlRenderer::dump(std::ostream& os, int indent) const
{
    WZDump d("WZHtmlRenderer", os, indent);
    d.write_heading("Base Class");
    WZMarkupRenderer::dump(d.get_stream(), indent + 1);
    return os;
}

int WZHtmlRenderer::start_page(const WZMarkupPage& page, std::ostream& os) const
{
    end_line(os << "<html lang=\"en\">");
    end_line(os << "<head>");
    end_line(os << "<title>" << page.get_title() << "</title>");
    end_line(os << "</head>");
    os << "<body";
    write_attribute(os, "bgcolor", page.get_background());
    write_attribute(os, "text", page.get_foreground());
    end_line(os << '>');
    return WZErrC_ok;
}

int WZHtmlRenderer::end_page(const WZMarkupPage&, std::ostream& os) const
{
    end_line(os << "</body>");
    end_line(os << "</html>");
    return WZErrC_ok;
}

int WZHtmlRenderer::start_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const
{
    const int level = paragraph.get_header_level();
    if (is_heading(level))
        os << "<h" << level << '>';
    else
        os << "<p>";
    for (int i = 0; i < paragraph.get_indent(); ++i)
        os << "<UL>";
    return WZ_PASS_ON(open_formatting(paragraph, os));
}

int WZHtmlRenderer::end_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const
{
    const int ret = WZ_PASS_ON(close_formatting(paragraph, os));
    if (iswzwarn(ret))
        return ret;
    for (int i = 0; i < paragraph.get_indent(); ++i)
        os << "</UL>";
    const int level = paragraph.get_header_level();
    if (is_heading(level))
        end_line(os << "</h" << level << '>');
    else
        end_line(os << "</p>");
    return WZErrC_ok;
}

int WZHtmlRenderer::render_base_text(const WZMarkupTextElement& run, std::ostream& os) const
{
    if (run.get_preformatted())
        os << "<pre>";
    int ret = WZ_PASS_ON(open_formatting(run, os));
    if (iswzwarn(ret))
        return ret;
    os << escape_characters(run.get_text());
    ret = WZ_PASS_ON(close_formatting(run, os));
    if (iswzwarn(ret))
        return ret;
    if (run.get_preformatted())
        os << "</pre>";
    return WZErrC_ok;
}

int WZHtmlRenderer::render_table(const WZMarkupTable& table, std::ostream& os) const
{
    end_line(os << "<table border cellpadding=5>");
    if (table.has_titles()) {
        end_line(os << "<tr>");
        for (int c = 0; c < table.get_ncolumns(); ++c) {
            os << "<th>";
            const int ret = WZ_PASS_ON(handle_paragraph(table.get_title(c).get_paragraph(), os));
            if (iswzwarn(ret))
                return ret;
            end_line(os << "</th>");
        }
        end_line(os << "</tr>");
    }
    for (int r = 0; r < table.get_nrows(); ++r) {
        end_line(os << "<tr>");
        for (int c = 0; c < table.get_ncolumns(); ++c) {
            const WZMarkupTableCell& cell = table.get_cell(c, r);
            if (cell.get_foreground().empty() && cell.get_background().empty()) {
                os << "<td>";
            } else {
                os << "<td ";
                write_attribute(os, "style", cell.get_foreground().empty() ? "" : "color:" + cell.get_foreground());
                write_attribute(os, "bgcolor", cell.get_background());
                os << '>';
            }
            const int ret = WZ_PASS_ON(handle_paragraph(cell.get_paragraph(), os));
            if (iswzwarn(ret))
                return ret;
            end_line(os << "</td>");
        }
        end_line(os << "</tr>");
    }
    end_line(os << "</table>");
    return WZErrC_ok;
}

int WZHtmlRenderer::render_image(const WZMarkupImage& image, std::ostream& os) const
{
    std::string name = image.get_image();
    // Built-in pictures are named ":images/…"; a browser reaches them
    // through the qrc scheme. Other names (":/…" included) go out as given.
    if (name.compare(0, 6, ":image") == 0)
        name = "qrc" + name;
    if (!name.empty())
        end_line(os << "<img src=\"" << escape_characters(name) << "\">");
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZHtmlRenderer& renderer)
{
    // As to_string: a warning stays pending and the text so far stands.
    renderer.render(os);
    return os;
}
