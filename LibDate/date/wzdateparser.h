#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/date/wzdateexp.h"

#include <cstddef>
#include <string>
#include <vector>

class WZTokenSet;

// Reads typed date and time text ("tomorrow 9am", "15/3/2024 14:30",
// "next fri", "+2 days", "(9:00 | 17:00)") into a date expression. The
// grammar is English and case-insensitive; numeric dates follow the locale's
// date style. It never fails: unreadable text gives one Invalid term.
class WZDateParser
{
public:
    // The longest text read, in bytes: typed dates and stored expressions
    // take tens of characters; a longer text is unreadable (one Invalid
    // term), so that its terms and tokens are never built (a text of
    // millions of terms took seconds and hundreds of megabytes).
    static constexpr std::size_t C_MaxTextLength = 1000;

    static WZDateExp parse_date(const std::string& text);
    // Date tokens: digit runs, upper-cased letter runs, one " " per
    // whitespace run, any other character alone.
    static void split_tokens(WZTokenSet& tokens, const std::string& text);
    // Duration tokens: runs of digits and '.', upper-cased letter runs, and
    // each of "#()+-/:|" alone; other characters separate.
    static void split_tokens(std::vector<std::string>& tokens, const std::string& text);
    // The same tokens appended as new strings to an owning array.
    static void split_tokens(WZPtrArray<std::string>& tokens, const std::string& text);
    static bool compare_token(const std::string* token, char first, char last);
    static bool compare_token(const std::string* token, const char* text);
};

bool handle_am_pm(WZTokenSet& tokens, int hour, int minute, int second, int micro, bool forced, bool hourOnly,
                  WZDateExp& exp);
bool date_separator(WZTokenSet& tokens);
bool time_separator(WZTokenSet& tokens);
int adjusted_year(int year, int digits);
