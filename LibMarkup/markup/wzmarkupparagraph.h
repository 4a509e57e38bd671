#pragma once

#include "LibMarkup/markup/wzmarkupelement.h"

// A paragraph: an ordered list of inline pieces (text runs, images,
// tables), a heading level (1 to 7 make a heading, any other value a plain
// paragraph) and the number of list indents around it. The paragraph owns
// its pieces.
class WZMarkupParagraph : public WZMarkupElement
{
public:
    // An empty plain paragraph in the current default base style.
    WZMarkupParagraph();
    // One text run (default style) of text; the levels are kept as given.
    WZMarkupParagraph(const std::string& text, int headerLevel, int indentLevel);
    // A deep copy: every piece is cloned.
    WZMarkupParagraph(const WZMarkupParagraph& other);
    ~WZMarkupParagraph() override;

    // Replaces the attributes, the levels and the pieces by clones of the
    // source's.
    WZMarkupParagraph& operator=(const WZMarkupParagraph& other);
    // The attributes, the levels and the number of pieces are equal, and so
    // are the attributes of the pieces pair by pair (not their content).
    bool operator==(const WZMarkupParagraph& other) const;

    // With useDefaults the attributes take the default base style first;
    // the pieces are deleted and both levels set to 0.
    void set_defaults(bool useDefaults);

    // The paragraph owns piece from now on. A null piece raises the
    // assertion error (thrown) and nothing is stored.
    void add_element(WZMarkupElement* piece);
    // Inserts piece before pos (0 to the number of pieces). Another
    // position raises the array-bounds error and stores nothing; the piece,
    // handed over with the call, is then deleted.
    int insert_element(WZMarkupElement* piece, int pos);

    int get_nelements() const { return m_element.size(); }
    // Unchecked: 0 <= index < get_nelements().
    WZMarkupElement* get_element_by_index(int index) const { return m_element[index]; }
    int get_header_level() const { return m_headerLevel; }
    void set_header_level(int level) { m_headerLevel = level; }
    int get_indent() const { return m_indentLevel; }

    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;
    // The raw texts of the pieces joined without separators.
    std::string get_raw_text() const override;

private:
    WZMarkupPieces m_element;
    int m_headerLevel;
    int m_indentLevel;
};
