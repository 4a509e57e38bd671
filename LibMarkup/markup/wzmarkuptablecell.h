#pragma once

#include "LibMarkup/markup/wzmarkupparagraph.h"

// One cell of a markup table: a paragraph of content. Of the cell's own
// attributes a renderer uses the two colours, as the cell's; formatting of
// the content belongs on the paragraph or its runs.
class WZMarkupTableCell : public WZMarkupElement
{
public:
    // The default base style and an empty paragraph.
    WZMarkupTableCell();
    WZMarkupTableCell(const WZMarkupTableCell& other);
    ~WZMarkupTableCell() override;

    // Copies the attributes and the paragraph (its pieces cloned).
    WZMarkupTableCell& operator=(const WZMarkupTableCell& other);
    // Compares the paragraphs only, not the cells' colours.
    bool operator==(const WZMarkupTableCell& other) const;

    // Does nothing.
    void set_defaults(bool useDefaults);

    // True when the paragraph holds any piece, even an empty text run.
    bool has_data() const { return m_paragraph.get_nelements() > 0; }
    const WZMarkupParagraph& get_paragraph() const { return m_paragraph; }
    WZMarkupParagraph& get_paragraph() { return m_paragraph; }

    // A cell, so that a cell copied as a piece keeps its content.
    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;

private:
    WZMarkupParagraph m_paragraph;
};
