#pragma once

#include "LibMarkup/markup/wzmarkupelement.h"

// A markup document: a title and a body of paragraphs, text runs, images
// and tables in reading order. The page owns its body. Of the page's own
// attributes a renderer uses the two colours, for the whole body.
class WZMarkupPage : public WZMarkupElement
{
public:
    // With useDefaults the attributes start from the current default base
    // style (never from the default page style); the title and body start
    // empty.
    explicit WZMarkupPage(bool useDefaults);
    // A deep copy: every body piece is cloned.
    WZMarkupPage(const WZMarkupPage& other);
    ~WZMarkupPage() override;

    // Replaces the attributes, the title and the body by clones of the
    // source's.
    WZMarkupPage& operator=(const WZMarkupPage& other);
    // The attributes, the titles and the number of body pieces are equal,
    // and so are the attributes of the pieces pair by pair (not their
    // content).
    bool operator==(const WZMarkupPage& other) const;

    // With resetBase the attributes take the default base style first; the
    // title is emptied and the body deleted; then with useDefaultPage the
    // page becomes a copy of the current default page style.
    void set_defaults(bool useDefaultPage, bool resetBase);

    const std::string& get_title() const { return m_title; }
    void set_title(const std::string& title) { m_title = title; }
    int get_nelements() const { return m_body.size(); }
    // Unchecked: 0 <= index < get_nelements().
    WZMarkupElement* get_element_by_index(int index) const { return m_body[index]; }

    // The page owns piece from now on. A null piece raises the assertion
    // error (thrown) and nothing is stored.
    void append(WZMarkupElement* piece);
    // Inserts piece before pos; a negative pos inserts at the front, one at
    // or beyond the number of pieces appends. A null piece as for append.
    int insert(int pos, WZMarkupElement* piece);
    // Appends one plain paragraph per line of text: an empty text adds
    // none, a final line feed adds no empty paragraph, and every empty line
    // between two line feeds adds an empty one. Carriage returns stay.
    int add_paragraphs(const std::string& text);

    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;

private:
    std::string m_title;
    WZMarkupPieces m_body;
};

// Writes nothing: a page is shown through a renderer.
std::ostream& operator<<(std::ostream& os, const WZMarkupPage& page);
