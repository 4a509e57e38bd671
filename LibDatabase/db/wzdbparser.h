#pragma once

#include "LibCore/textstr/wztokenset.h"

#include <iosfwd>
#include <string>

// The tokeniser of the database languages (object specifications and
// queries): splits a text into name tokens, one-character symbols,
// whitespace runs, comments and strings, each with its line, and holds the
// marks the languages share. A quoted or block string is three tokens: the
// delimiter '"', its text and the closing delimiter (missing when the string
// is not closed). Texts of strings and comments are never taken for
// whitespace, even when they are a single blank.
class WZDBParser : public WZTokenSet
{
public:
    static const std::string C_VarStart;
    static const std::string C_VarAssoc;
    static const std::string C_VarEnd;
    static const std::string C_VarModifier;
    static const std::string C_VarParent;
    static const std::string C_ExprStart;
    static const std::string C_ExprEnd;
    static const std::string C_BlockStart;
    static const std::string C_BlockEnd;
    static const std::string C_ExportSpecSep;
    static const char C_EndLine = ';';
    static const char C_OpenBracket = '(';
    static const char C_CloseBracket = ')';
    static const char C_Equals = '=';
    static const char C_Comment = '#';
    static const char C_Newline = 'n';
    static const char C_Escape = '\\';
    static const char C_Quotes = '"';

    WZDBParser();
    WZDBParser(const WZDBParser& other);
    ~WZDBParser() override;
    WZDBParser& operator=(const WZDBParser& other);
    bool operator==(const WZDBParser& other) const;
    void set_defaults(bool all);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // Empties the stream and fills it from the text; never fails.
    int tokenise(const std::string& text);

    // Letters, digits and '_' only (the empty name passes).
    static bool is_valid_name(const std::string& name);
    // Drops leading whitespace; the first token is a valid name.
    bool is_valid_name();

    // Reads a string at the head of the stream (whitespace skipped): 0 when
    // none starts there, 1 when it is closed, 2 when it runs to the end.
    // The text goes to text.
    int read_string(std::string& text);
    // True when the head of the stream (whitespace skipped) is a delimiter.
    bool at_string();
};

std::ostream& operator<<(std::ostream& os, const WZDBParser& parser);
