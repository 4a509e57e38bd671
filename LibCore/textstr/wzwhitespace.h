#pragma once

#include <string>

// Whitespace handling, cleaning and one-line escaping of text. All tests are on
// single bytes, so a byte of a multi-byte UTF-8 character is never a blank.

// Index of the first byte at or after `pos` that is not a space or a tab, or
// the string length. A null array raises WZErrC_Assert, a position outside
// 0..length raises WZErrC_StringBounds.
int wz_skip_space(const char* strng, int pos);
int wz_skip_space(const std::string& strng, int pos);

// Edits the text in place, each step only when its flag is set, in this order:
// tabs become spaces; every LF and CR is removed; leading spaces, tabs and LFs
// are removed (a leading CR stays); trailing spaces, tabs, LFs and CRs are
// removed. The string form works on the text up to its first NUL byte.
void wz_elim_whitespace(char* strng, bool tabs, bool line_breaks, bool leading, bool trailing);
void wz_elim_whitespace(std::string& strng, bool tabs, bool line_breaks, bool leading, bool trailing);

// A cleaned copy: with `trailing` / `leading` the ends are trimmed of spaces,
// tabs, LFs and CRs; then a tab becomes a space with `tabs`, and an LF or a CR
// each become one space with `line_breaks`.
std::string wz_clean_string(const std::string& text, bool tabs, bool line_breaks, bool leading, bool trailing);

// Typographic single and double quotes become ASCII quotes, and the paragraph
// separator U+2029 becomes an LF.
std::string wz_clean_unicode(const std::string& text);

// One-line escaping for stored text values: NUL and CR are dropped, an LF is
// written as backslash n and a backslash is doubled.
std::string wz_stream_out(const std::string& text);
// Whether wz_stream_out would change the text (callers can then use the text
// as it is instead of a copy).
bool wz_stream_out_changes(const std::string& text);
// The reverse: backslash n gives an LF, a backslash before any other byte gives
// that byte, and a backslash at the very end stays a backslash.
std::string wz_stream_in(const std::string& text);

// Reflows text into paragraphs: the lines of a paragraph are joined by single
// spaces (each non-empty line is followed by one space), and every run of blank
// lines becomes one paragraph break of two LFs.
std::string wz_clean_paragraphs(const std::string& text);
