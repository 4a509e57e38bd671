#pragma once

#include <ostream>

class WZErrDetails;
class WZMarkupElement;
class WZMarkupImage;
class WZMarkupPage;
class WZMarkupParagraph;
class WZMarkupReference;
class WZMarkupTable;
class WZMarkupTextElement;

// The walk over a markup page, independent of the output format: the page,
// its body pieces and the pieces of each paragraph are visited in reading
// order, with one virtual operation per event. A concrete renderer writes
// its format from those operations; this base writes nothing.
//
// Every step of the walk passes failures on: a step that returns a warning
// or worse stops the walk at once (what was written stays written), this
// place is added to the error and its value returned; a thrown error record
// gains this place and is thrown on.
class WZMarkupRenderer
{
public:
    // The renderer neither owns nor copies page, which must outlive it.
    explicit WZMarkupRenderer(const WZMarkupPage& page);
    // Bound to the same page.
    WZMarkupRenderer(const WZMarkupRenderer& other);
    virtual ~WZMarkupRenderer();

    // No effect: a renderer stays bound to the page it was made on.
    WZMarkupRenderer& operator=(const WZMarkupRenderer& other);
    bool operator==(const WZMarkupRenderer& other) const;
    // No effect: there is nothing to reset.
    void set_defaults(bool withBase);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    // The events of the walk; the base writes nothing and returns
    // WZErrC_ok.
    virtual int start_page(const WZMarkupPage& page, std::ostream& os) const;
    virtual int end_page(const WZMarkupPage& page, std::ostream& os) const;
    virtual int start_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const;
    virtual int end_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const;
    virtual int render_base_text(const WZMarkupTextElement& run, std::ostream& os) const;
    virtual int render_table(const WZMarkupTable& table, std::ostream& os) const;
    // Never called by the walk: no such piece is made in this system.
    virtual int render_reference(const WZMarkupReference& reference, std::ostream& os) const;
    virtual int render_image(const WZMarkupImage& image, std::ostream& os) const;
    // Renders, in place of a document, a page holding one plain paragraph
    // of the record's user message.
    virtual int handle_error(const WZErrDetails& details, std::ostream& os) const;

    // Renders the bound page.
    int render(std::ostream& os) const;
    // The walk: start_page, each body piece (a null one skipped, a
    // paragraph through handle_paragraph, any other through
    // handle_element), end_page.
    int render(const WZMarkupPage& page, std::ostream& os) const;
    // start_paragraph, each piece through handle_element, end_paragraph;
    // renderers also call it for the paragraphs of table cells.
    int handle_paragraph(const WZMarkupParagraph& paragraph, std::ostream& os) const;
    // A text run, image or table goes to its operation; any other piece
    // (a paragraph or page inside a paragraph, a lone cell) writes nothing.
    int handle_element(const WZMarkupElement& piece, std::ostream& os) const;

protected:
    const WZMarkupPage& m_page;
};

// Writes the renderer's dump.
std::ostream& operator<<(std::ostream& os, const WZMarkupRenderer& renderer);
