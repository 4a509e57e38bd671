#pragma once

#include "LibCore/ptrarray/wzptrarray.h"

#include <ostream>
#include <string>

class WZDump;

// A piece of a markup document, and the five formatting attributes that
// every piece carries (the page, paragraphs, text runs, images, tables and
// cells). Colours are HTML colour texts ("red", "#FF0000"); an empty text
// means none. Which attributes a piece's output uses is the renderer's
// business.
class WZMarkupElement
{
public:
    // The separators of a link target's query and of its parameters.
    static const char cSepProgram = '?';
    static const char cSepParam = '&';

    // With useDefaults the piece starts from the current default base style
    // of the markup settings, otherwise unformatted.
    explicit WZMarkupElement(bool useDefaults);
    WZMarkupElement(const WZMarkupElement& other);
    virtual ~WZMarkupElement();

    // Copies and compares the five attributes only.
    WZMarkupElement& operator=(const WZMarkupElement& other);
    bool operator==(const WZMarkupElement& other) const;
    bool operator!=(const WZMarkupElement& other) const { return !(*this == other); }

    // Clears the attributes, then with useDefaults copies the current
    // default base style's. The second flag is there for the derived
    // classes' calls and changes nothing.
    void set_defaults(bool useDefaults, bool resetBase);

    // A deep copy of the same dynamic class, owned by the caller.
    virtual WZMarkupElement* clone() const;
    virtual std::ostream& dump(std::ostream& os, int indent) const;
    // The piece's text without markup; the base has none.
    virtual std::string get_raw_text() const;

    const std::string& get_foreground() const { return m_foregroundColour; }
    void set_foreground(const std::string& colour) { m_foregroundColour = colour; }
    const std::string& get_background() const { return m_backgroundColour; }
    void set_background(const std::string& colour) { m_backgroundColour = colour; }
    bool get_bold() const { return m_bold; }
    void set_bold(bool bold) { m_bold = bold; }
    bool get_italics() const { return m_italics; }
    void set_italics(bool italics) { m_italics = italics; }
    const std::string& get_anchor() const { return m_anchor; }
    void set_anchor(const std::string& anchor) { m_anchor = anchor; }

private:
    std::string m_foregroundColour;
    std::string m_backgroundColour;
    bool m_bold;
    bool m_italics;
    std::string m_anchor;
};

std::ostream& operator<<(std::ostream& os, const WZMarkupElement& element);

// The owning list of pieces of a paragraph or a page.
using WZMarkupPieces = WZPtrArray<WZMarkupElement>;

// Empties target and fills it with clones of the pieces of source, in
// order, so that the two share no piece.
void wz_markup_copy_pieces(WZMarkupPieces& target, const WZMarkupPieces& source);
// True when both lists are as long and the pieces at each position have
// equal attributes; what the pieces hold is not compared.
bool wz_markup_same_attributes(const WZMarkupPieces& a, const WZMarkupPieces& b);
// Writes each piece under a heading of the name and its index, one level
// deeper than the writer d.
void wz_markup_dump_pieces(WZDump& d, const std::string& name, const WZMarkupPieces& pieces);
