#pragma once

#include <cstdarg>
#include <istream>
#include <string>
#include <vector>

// printf-style formatting into a std::string of any length. A null format
// gives the empty text.
std::string wz_sprintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The same from an argument list. Taken by reference so that a literal 0
// argument of the variadic form (wz_sprintf("%d", 0)) can never be taken
// for a null argument list.
std::string wz_sprintf(const char* format, va_list& args)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 0)))
#endif
    ;

// One always-quoted CSV field: the text with every double quote doubled.
std::string wz_csv_out(const std::string& text);
// Appends ", " when list is not empty, then the entry unchanged.
std::string& wz_add_csv_entry(std::string& list, const std::string& entry);
// A copy with every byte passed through tolower.
std::string wz_tolower(const std::string& text);
// Breaks text in place at spaces so that lines stay within width bytes.
void wz_line_wrap(std::string& text, int width, int indent, bool add_leading);
// Reads one CSV record (which may span lines) from the stream.
std::vector<std::string> wz_read_csv(std::istream& stream);
