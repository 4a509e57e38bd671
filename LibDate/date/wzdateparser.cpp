/*
 * Turns typed date text into an ordered list of terms. parse_date cleans the text, splits it into
 * tokens and then loops, handing the front of the token set to word(), number() or offset(), which
 * consume tokens and append terms to the shared expression. A false result ends the loop, and the
 * terms read so far are returned. Days, months and week numbers are typed from 1 but stored from
 * 0. A month name waits in pendingMonth until a later number supplies its day or the text ends.
 */
#include "LibDate/date/wzdateparser.h"

#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wztokenset.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzlocale.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using Term = WZDateExpTerm;

// The state of one parse: the tokens, the month of a name not yet used by a
// day, and the expression being built.
struct Parse
{
    WZTokenSet tokens;
    // Counted from 0, with -1 for none. word() sets it, number() and numeric_date() use it up, and
    // parse_date adds what is left as a SetMonth term.
    int pendingMonth = -1;
    WZDateExp exp;
    const WZLocale* locale = wzlocale();

    void add(Term::E_Type type, int value, const std::string& tag = std::string()) { exp.add_term(type, value, tag); }

    // Clears everything read so far: the text holds something unreadable.
    void invalid()
    {
        exp.set_defaults(true);
        add(Term::Invalid, 0);
    }

    bool is_word() const
    {
        const std::string first = tokens.first_token();
        return !first.empty() && tokens.is_alphabetic();
    }

    // A number token's value; numbers beyond the int range are taken as the
    // largest int, so later arithmetic on them stays defined.
    int number_token(int* digits = nullptr)
    {
        const std::string token = tokens.pop_token();
        // The digit count includes leading zeros, so "0005" gives the value 5 with 4 digits.
        // numeric_date relies on this to tell a written-out year from a short number.
        if (digits != nullptr)
            *digits = static_cast<int>(token.size());
        return WZDateUtils::clamp_int(wz_string_to_long(token, 0));
    }

    // The day comes in counted from 1 and is lowered here, while the month must already be counted
    // from 0. For 15 March callers pass 15 and 2, which gives SetDay 14 and SetMonth 2. No range
    // is checked.
    void add_date(int day, int month, bool hasYear, int year)
    {
        add(Term::SetDay, day - 1);
        add(Term::SetMonth, month);
        if (hasYear)
            add(Term::SetYear, year);
    }

    bool word();
    bool zone();
    bool number();
    bool numeric_date(int n1, int d1);
    bool offset();
};

// Each construct returns false when parsing has to end there.

bool Parse::zone()
{
    // The sign is kept apart from the hours because it applies to the minutes too: "GMT-3:30"
    // gives -3 hours and -30 minutes, which is -12600 seconds.
    int sign = 1;
    bool signed_ = false;
    if (tokens.match('+')) {
        signed_ = true;
    } else if (tokens.match('-')) {
        sign = -1;
        signed_ = true;
    }
    if (!signed_)
        tokens.pop_whitespace();
    int hours = 0;
    int minutes = 0;
    if (tokens.is_numeric() && !tokens.first_token().empty()) {
        hours = WZDateUtils::clamp_int(static_cast<long>(sign) * number_token());
        if (tokens.match(':')) {
            // A colon with no number behind it ends the parse before any Zone term is added.
            if (!tokens.is_numeric() || tokens.first_token().empty())
                return false;
            minutes = WZDateUtils::clamp_int(static_cast<long>(sign) * number_token());
        }
    }
    // Reached without a number as well, so a bare "GMT" or "UTC" adds a zone with offset 0.
    add(Term::Zone, WZDateUtils::seconds_to_zone(minutes * 60L + hours * 3600L, false, false));
    return true;
}

bool Parse::word()
{
    // The order of the tests decides what a word means: the locale's weekday and month names win
    // over the fixed keywords below.
    const std::string word = tokens.pop_token();
    const int day = locale->weekday_number(word);
    if (day >= 0) {
        add(Term::SetWeekday, day);
        // Takes one separator written after the name. A "/" left in place would reach the last
        // branch of parse_date's loop and turn the whole text into Invalid.
        date_separator(tokens);
        return true;
    }
    const int month = locale->month_number(word);
    if (month >= 0) {
        // No term yet, because the day usually follows: in "MAY 5" number() adds both SetDay 4 and
        // SetMonth 4. A second month name met before that replaces the first.
        pendingMonth = month;
        date_separator(tokens);
        return true;
    }
    if (word == "NEXT" || word == "LAST") {
        const int s = word == "NEXT" ? 1 : -1;
        const std::string next = tokens.pop_token();
        const int weekday = locale->weekday_number(next);
        if (weekday >= 0) {
            // The week shift goes in before the weekday, so "NEXT FRI" becomes AddDay 7 followed
            // by SetWeekday, and "LAST FRI" starts with AddDay -7.
            add(Term::AddDay, 7 * s);
            add(Term::SetWeekday, weekday);
            date_separator(tokens);
        } else if (next == "WEEK") {
            add(Term::AddDay, 7 * s);
        } else if (next == "MONTH") {
            add(Term::AddMonth, s);
        } else if (next == "YEAR") {
            add(Term::AddYear, s);
        } else if (next == "WORKDAY") {
            add(Term::WorkDay, s);
        } else if (next == "WORKDAYFOR") {
            add(Term::WorkDay, s, tokens.pop_token());
        } else {
            // An unknown word here ends the parse but keeps the earlier terms, unlike an unknown
            // word standing alone, which clears them through invalid().
            return false;
        }
        return true;
    }
    struct Simple
    {
        const char* word;
        Term::E_Type type;
        int value;
    };
    static const Simple simple[] = {
        {"NOW", Term::Now, 0},
        {"TOMORROW", Term::Tomorrow, 0},
        {"TOM", Term::Tomorrow, 0},
        {"YESTERDAY", Term::Yesterday, 0},
        {"YES", Term::Yesterday, 0},
        {"TODAY", Term::Today, 0},
        {"TOD", Term::Today, 0},
        {"DST", Term::DST, 1},
        {"NODST", Term::DST, 0},
        {"DEFAULTZONE", Term::Zone, WZDate::C_DefaultTime},
        {"LOCAL", Term::Zone, WZDate::C_LocalTime},
        {"WORKDAY", Term::WorkDay, 0},
        {"FIXED", Term::Fixed, 0},
    };
    // Whole words are compared, so the short form "TOM" does not catch "TOMORROW" and the order of
    // the table does not matter.
    for (const Simple& entry : simple) {
        if (word == entry.word) {
            add(entry.type, entry.value);
            return true;
        }
    }
    if (word == "WORKDAYFOR") {
        // The token after the keyword is not interpreted here; it travels as the tag of the term.
        add(Term::WorkDay, 0, tokens.pop_token());
        return true;
    }
    if (word == "FIXEDFOR") {
        add(Term::Fixed, 0, tokens.pop_token());
        return true;
    }
    if (word == "GMT" || word == "UTC")
        return zone();

    // A field keyword takes the number that follows, if any.
    static const std::pair<const char*, Term::E_Type> fields[] = {
        {"HOUR", Term::SetHour},     {"MINUTE", Term::SetMinute}, {"SECOND", Term::SetSecond},
        {"USECOND", Term::SetMicro}, {"WEEK", Term::SetWeek},
    };
    for (const auto& field : fields) {
        if (word != field.first)
            continue;
        // "HOUR" goes through handle_am_pm so that "HOUR 3 PM" adds SetHour 3 and PM without
        // touching minutes or seconds. "WEEK 1" is stored as SetWeek 0. A keyword with no number
        // adds nothing, and parsing goes on.
        tokens.pop_whitespace();
        if (tokens.is_numeric() && !tokens.first_token().empty()) {
            const int n = number_token();
            if (field.second == Term::SetHour)
                handle_am_pm(tokens, n, 0, 0, 0, true, true, exp);
            else
                add(field.second, field.second == Term::SetWeek ? WZDateUtils::clamp_int(n - 1L) : n);
        }
        return true;
    }
    invalid();
    return false;
}

bool Parse::number()
{
    // One number can open many constructs, so what follows it is tested in a fixed order: time,
    // numeric date, AM or PM, ordinal, month name. Only when none fits does the value itself
    // decide, as a year or as the day of a pending month.
    int digits = 0;
    const int n = number_token(&digits);
    tokens.pop_whitespace();

    if (time_separator(tokens)) {
        if (!tokens.is_numeric() || tokens.first_token().empty())
            return false;
        const int minute = number_token();
        int second = 0;
        int micro = 0;
        if (tokens.match(':')) {
            if (!tokens.is_numeric() || tokens.first_token().empty())
                return false;
            second = number_token();
            if (tokens.first_token() == ".") {
                tokens.pop_token();
                if (tokens.is_numeric() && !tokens.first_token().empty()) {
                    const std::string fraction = tokens.pop_token();
                    // Six digits are already microseconds and are read as an integer, with no
                    // floating-point step. Other lengths are scaled as a fraction: "25" becomes
                    // 0.25 and then 250000, and digits past the sixth are cut off.
                    micro = fraction.size() == 6
                                ? wz_string_to_int(fraction, 0)
                                : static_cast<int>(std::trunc(wz_string_to_double("0." + fraction, 0.0) * 1e6));
                }
            }
        }
        // Forced, so the time is added with or without a marker. The result only tells whether a
        // marker was found and is not needed here.
        handle_am_pm(tokens, n, minute, second, micro, true, false, exp);
        return true;
    }
    // Since '.' and ',' also count as date separators, "MAY 5, 2024" goes this way too, with 5 as
    // the first number.
    if (date_separator(tokens))
        return numeric_date(n, digits);
    // Not forced: without AM or PM nothing is added, and the number is still free for the readings
    // below.
    if (handle_am_pm(tokens, n, 0, 0, 0, false, false, exp))
        return true;

    const std::string next = tokens.first_token();
    if (next == "ST" || next == "ND" || next == "RD" || next == "TH") {
        tokens.pop_token();
        tokens.pop_whitespace();
        const int weekday = is_word() ? locale->weekday_number(tokens.first_token()) : -1;
        if (weekday >= 0) {
            tokens.pop_token();
            // "2ND FRI" packs the ordinal, counted from 0, and the weekday into one term:
            // encode_weekday_month gets 1 and the weekday's index. Without a weekday, as in "5TH",
            // the number is a plain day and a pending month stays pending.
            add(Term::SetWeekday, Term::encode_weekday_month(n - 1, weekday));
            if (tokens.first_token() == ".")
                tokens.pop_token();
        } else {
            add(Term::SetDay, n - 1);
        }
        return true;
    }
    const int month = is_word() ? locale->month_number(next) : -1;
    if (month >= 0) {
        tokens.pop_token();
        add(Term::SetDay, n - 1);
        add(Term::SetMonth, month);
        if (tokens.first_token() == ".")
            tokens.pop_token();
        return true;
    }
    // Tested before the pending month, so "MAY 2024" sets the year and leaves May for the end of
    // parse_date. The value 100 itself is not taken as a year.
    if (n > 100) {
        add(Term::SetYear, n);
        return true;
    }
    if (pendingMonth >= 0) {
        add(Term::SetDay, n - 1);
        add(Term::SetMonth, pendingMonth);
        pendingMonth = -1;
        return true;
    }
    // A number with no unit, separator or month to go with it adds no term and ends the parse.
    return false;
}

// Called with the first number and its separator already consumed. It reads one or two more parts,
// then decides which is day, month and year from the digit counts, any month name and the locale's
// style.
bool Parse::numeric_date(int n1, int d1)
{
    tokens.pop_whitespace();
    bool middleIsWord = false;
    int middleMonth = -1; // a month name's index
    int n2 = 0;
    int d2 = 0;
    if (is_word()) {
        middleIsWord = true;
        middleMonth = locale->month_number(tokens.pop_token());
    } else if (tokens.is_numeric() && !tokens.first_token().empty()) {
        n2 = number_token(&d2);
    } else {
        return false;
    }
    bool three = false;
    int n3 = 0;
    int d3 = 0;
    if (date_separator(tokens)) {
        if (!tokens.is_numeric() || tokens.first_token().empty())
            return false;
        n3 = number_token(&d3);
        three = true;
    }
    // As used below, style 1 puts the day first, style 2 puts the year first in three-part dates,
    // and other styles put the month first.
    const int style = locale->get_date_style();

    if (!three) {
        if (pendingMonth >= 0) {
            const int month = pendingMonth;
            pendingMonth = -1;
            // With the month known from a name, the first number is the day, and the second is a
            // year only when it has three or more digits: "MAY 5, 2024" gives SetDay 4, SetMonth
            // 4, SetYear 2024.
            add_date(n1, month, !middleIsWord && d2 >= 3, n2);
        } else if (middleIsWord && middleMonth >= 0) {
            add_date(n1, middleMonth, false, 0);
        } else {
            // A word that is no month name counts as the number -1.
            const int second = middleIsWord ? -1 : n2;
            // "15/3" in style 1 and "3/15" in the other styles both give SetDay 14 and SetMonth 2.
            if (style == 1)
                add_date(n1, second - 1, false, 0);
            else
                add_date(second, n1 - 1, false, 0);
        }
        return true;
    }

    // A name fixes the month, so only day and year remain to be told apart. A pending month wins
    // over the middle part.
    if (pendingMonth >= 0 || middleIsWord) {
        const int month = pendingMonth >= 0 ? pendingMonth : middleMonth;
        pendingMonth = -1;
        if (d1 >= 3)
            add_date(n3, month, true, n1);
        else if (d3 >= 3)
            add_date(n1, month, true, n3);
        else if (style == 2)
            add_date(n3, month, true, adjusted_year(n1, d1));
        else
            add_date(n1, month, true, adjusted_year(n3, d3));
        return true;
    }
    // Three or more digits mark the year whatever the style, so "2024/3/15" reads the same
    // everywhere. The style decides alone only when both outer numbers are short, and the short
    // year then goes through adjusted_year.
    if (d1 >= 3)
        add_date(n3, n2 - 1, true, n1);
    else if (d3 >= 3)
        style == 1 ? add_date(n1, n2 - 1, true, n3) : add_date(n2, n1 - 1, true, n3);
    else if (style == 2)
        add_date(n3, n2 - 1, true, adjusted_year(n1, d1));
    else if (style == 1)
        add_date(n1, n2 - 1, true, adjusted_year(n3, d3));
    else
        add_date(n2, n1 - 1, true, adjusted_year(n3, d3));
    return true;
}

bool Parse::offset()
{
    // parse_date has already taken the '+', so a '-' here belongs to a form such as "+-2 DAYS",
    // which gives AddDay -2.
    const int sign = tokens.match('-') ? -1 : 1;
    tokens.pop_whitespace();
    if (!tokens.is_numeric() || tokens.first_token().empty())
        return false;
    const int value = WZDateUtils::clamp_int(static_cast<long>(sign) * number_token());
    // The next token is consumed whatever it is. A unit that matches no prefix below adds no term,
    // and parsing continues.
    const std::string unit = tokens.pop_token();
    if (unit == ":") {
        // "+1:30" gives AddHour 1 and AddMinute 30. The sign is applied to each part, so "+-1:30"
        // gives -1 and -30.
        add(Term::AddHour, value);
        if (tokens.is_numeric() && !tokens.first_token().empty()) {
            add(Term::AddMinute, WZDateUtils::clamp_int(static_cast<long>(sign) * number_token()));
            if (tokens.first_token() == ":") {
                tokens.pop_token();
                add(Term::AddSecond, WZDateUtils::clamp_int(sign * wz_string_to_long(tokens.pop_token(), 0)));
            }
        }
        return true;
    }
    // Units match by prefix, so "D", "DAY" and "DAYS" are equal. The longer W words must be tested
    // first, or "W" would take "WORKDAY" as weeks. Minutes and months need two letters because
    // both begin with M.
    auto starts = [&](const char* prefix) { return unit.compare(0, std::strlen(prefix), prefix) == 0; };
    if (starts("US"))
        add(Term::AddMicro, value);
    else if (starts("S"))
        add(Term::AddSecond, value);
    else if (starts("MI"))
        add(Term::AddMinute, value);
    else if (starts("H"))
        add(Term::AddHour, value);
    else if (starts("D"))
        add(Term::AddDay, value);
    else if (starts("WORKDAYFOR"))
        add(Term::WorkDay, value, tokens.pop_token());
    else if (starts("WORKDAY"))
        add(Term::WorkDay, value);
    else if (starts("W"))
        add(Term::AddDay, WZDateUtils::clamp_int(7L * value));
    else if (starts("MO"))
        add(Term::AddMonth, value);
    else if (starts("Y"))
        add(Term::AddYear, value);
    return true;
}

} // namespace

WZDateExp WZDateParser::parse_date(const std::string& text)
{
    Parse parse;
    // Checked before any copying or splitting, so the work done on a text is bounded by the limit.
    if (text.size() > C_MaxTextLength) {
        parse.invalid();
        return parse.exp;
    }
    std::string copy = parse.locale->get_defaultlocale() ? text : parse.locale->clean_date_string(text);
    wz_elim_whitespace(copy, true, true, true, true);
    if (copy.empty()) {
        // Empty text has its own term, which lets callers tell "nothing typed" from "unreadable".
        parse.add(Term::Blank, 0);
        return parse.exp;
    }
    split_tokens(parse.tokens, copy);
    parse.tokens.pop_whitespace();

    // Every branch consumes at least one token or returns, which is what makes the loop end.
    while (parse.tokens.size() > 0) {
        const std::string first = parse.tokens.first_token();
        bool goOn = true;
        if (parse.is_word()) {
            goOn = parse.word();
        } else if (parse.tokens.is_numeric()) {
            goOn = parse.number();
        } else if (first == "+") {
            parse.tokens.pop_token();
            goOn = parse.offset();
        } else if (first == "@") {
            parse.tokens.pop_token();
            parse.add(Term::Relative, 0, parse.tokens.pop_token());
        } else if (first == "(" || first == "|" || first == ")") {
            parse.tokens.pop_token();
            parse.add(first == "(" ? Term::GroupStart : first == "|" ? Term::GroupOr : Term::GroupEnd, 0);
        } else if (first == "." || first == ",") {
            parse.tokens.pop_token();
        } else {
            parse.invalid();
            return parse.exp;
        }
        // The terms added so far stay in the result, but a month still pending is not added on
        // this path.
        if (!goOn)
            return parse.exp;
        parse.tokens.pop_whitespace();
    }
    // Covers a month with no plain day number after it, as in "MAY", "MAY 2024" or "MAY 5TH".
    if (parse.pendingMonth >= 0)
        parse.add(Term::SetMonth, parse.pendingMonth);
    return parse.exp;
}

void WZDateParser::split_tokens(WZTokenSet& tokens, const std::string& text)
{
    const int length = static_cast<int>(text.size());
    int pos = 0;
    while (pos < length) {
        // The character functions are undefined for negative values, so bytes above 127 have to be
        // converted first.
        const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
        if (std::isdigit(c))
            pos = tokens.push_numeric(text, pos, 0);
        else if (std::isalpha(c))
            pos = tokens.push_alpha(text, pos, true, 0);
        else if (c == ' ' || c == '\t' || c == '\n')
            pos = tokens.push_whitespace(text, pos);
        else
            tokens.push_token(static_cast<char>(c), 0), ++pos;
    }
}

void WZDateParser::split_tokens(std::vector<std::string>& tokens, const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Here '.' belongs to the number, so "1.5h" splits into "1.5" and "H", whereas the date
        // tokens keep the '.' apart.
        if (std::isdigit(c) || c == '.') {
            const size_t start = i;
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            tokens.push_back(text.substr(start, i - start));
        } else if (std::isalpha(c)) {
            std::string word;
            while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
            tokens.push_back(word);
        } else {
            // strchr also finds the terminating zero of its list, so a zero byte in the text has
            // to be excluded explicitly.
            if (std::strchr("#()+-/:|", static_cast<char>(c)) != nullptr && c != 0)
                tokens.push_back(std::string(1, static_cast<char>(c)));
            ++i;
        }
    }
}

void WZDateParser::split_tokens(WZPtrArray<std::string>& tokens, const std::string& text)
{
    std::vector<std::string> split;
    split_tokens(split, text);
    for (std::string& token : split)
        tokens.push_back(new std::string(std::move(token)));
}

bool WZDateParser::compare_token(const std::string* token, char first, char last)
{
    // A null or empty token compares as the character 0. With last left at 0 the test is for first
    // alone, otherwise for the inclusive range.
    const char c = (token == nullptr || token->empty()) ? '\0' : (*token)[0];
    if (last == '\0')
        return c == first;
    return c >= first && c <= last;
}

bool WZDateParser::compare_token(const std::string* token, const char* text)
{
    // A prefix test: the token may be longer than the text, and an empty text matches any token
    // that is not null.
    return token != nullptr && text != nullptr && token->compare(0, std::strlen(text), text) == 0;
}

// Returns whether a marker was found, not whether terms were added: with forced set, the terms are
// added even when the result is false.
bool handle_am_pm(WZTokenSet& tokens, int hour, int minute, int second, int micro, bool forced, bool hourOnly,
                  WZDateExp& exp)
{
    const bool am = tokens.match("AM");
    const bool pm = !am && tokens.match("PM");
    if (!am && !pm && !forced)
        return false;
    // The hour goes in as typed and the marker follows as its own term, so "3 PM" gives SetHour 3
    // and later PM, not 15.
    exp.add_term(Term::SetHour, hour);
    if (!hourOnly) {
        exp.add_term(Term::SetMinute, minute);
        exp.add_term(Term::SetSecond, second);
        exp.add_term(Term::SetMicro, micro);
    }
    if (am)
        exp.add_term(Term::AM, 1);
    else if (pm)
        exp.add_term(Term::PM, 1);
    return am || pm;
}

bool date_separator(WZTokenSet& tokens)
{
    // Takes at most one separator; a second one in a row stays in the token set.
    for (const char separator : {'-', '/', '.', ','}) {
        if (tokens.match(separator))
            return true;
    }
    return false;
}

bool time_separator(WZTokenSet& tokens)
{
    return tokens.match(':') || tokens.match(';');
}

int adjusted_year(int year, int digits)
{
    if (digits > 2)
        return year;
    const WZDateDetails now(WZDateUtils::now(), WZDate::C_OriginalTime);
    // Puts a short year into the current century, then moves it back 100 years if it lies more
    // than ten years ahead. If the current year is 2024, 34 becomes 2034 but 35 becomes 1935.
    int result = year + now.m_year / 100 * 100;
    if (result > now.m_year + 10)
        result -= 100;
    return result;
}
