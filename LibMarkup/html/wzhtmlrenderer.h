#pragma once

#include "LibMarkup/markup/wzmarkuprenderer.h"

#include <string>

// Renders a markup page as the one fixed, line-oriented HTML text that the
// program's rich-text views show, the release notes are written in and the
// table export produces; that text is relied on byte for byte.
//
// Only text runs and image names are escaped. The title, colours and link
// targets are written as they are, so they must come from the program, not
// from outside; a caller showing outside text keeps it in text runs, with
// no ESC characters.
class WZHtmlRenderer : public WZMarkupRenderer
{
public:
    explicit WZHtmlRenderer(const WZMarkupPage& page);
    WZHtmlRenderer(const WZHtmlRenderer& other);
    ~WZHtmlRenderer() override;

    using WZMarkupRenderer::operator=;
    // No effect, as the base's.
    void set_defaults(bool withBase);

    // The HTML text of page. When the walk stops at a warning, the text
    // written so far; a thrown error record passes on.
    static std::string to_string(const WZMarkupPage& page);
    // Line feeds become <br>, & < > their entities. ESC (27) is not
    // written and makes the next byte go out as it is (ESC ESC writes one
    // ESC; a final ESC writes nothing). Every other byte, multi-byte UTF-8
    // included, is copied.
    static std::string escape_characters(const std::string& text);

    // The tags of a piece's attributes, opened in the order link, font
    // (colours), bold, italics, and closed in the reverse order.
    int open_formatting(const WZMarkupElement& piece, std::ostream& os) const;
    int close_formatting(const WZMarkupElement& piece, std::ostream& os) const;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int start_page(const WZMarkupPage& page, std::ostream& os) const override;
    int end_page(const WZMarkupPage& page, std::ostream& os) const override;
    int start_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const override;
    int end_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const override;
    int render_base_text(const WZMarkupTextElement& run, std::ostream& os) const override;
    int render_table(const WZMarkupTable& table, std::ostream& os) const override;
    int render_image(const WZMarkupImage& image, std::ostream& os) const override;
};

// Renders the renderer's page into os.
std::ostream& operator<<(std::ostream& os, const WZHtmlRenderer& renderer);
