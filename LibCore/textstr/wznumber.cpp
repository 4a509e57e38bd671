/*
 * Turns integers, doubles and flags into text and back, and compares or searches texts, with case
 * ignored where asked. On the way out, print_number passes the caller's format through
 * single_conversion and uses a fixed fallback when it is refused. On the way in, integers go
 * through wz_text_to_integer and doubles through strtod while a WZCLocale object is alive. The
 * case-blind functions work on upper-cased copies made by to_upper. The functions keep no state of
 * their own between calls.
 */
#include "LibCore/textstr/wznumber.h"

#include "LibCore/textstr/wzclocale.h"
#include "LibCore/textstr/wzformat.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// True when format holds exactly one conversion of one of the letters in
// conversions, with exactly the length modifier given ("" or "l"), and
// nothing that would read a further argument ('*', '$') or write through a
// pointer ('%n'). "%%" is plain text.
bool single_conversion(const std::string& format, const char* conversions, const char* const* lengths)
{
    int count = 0;
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        ++i;
        if (i < n && format[i] == '%') {
            ++i;
            continue;
        }
        while (i < n && strchr("-+ #0'", format[i]) != nullptr)
            ++i;
        while (i < n && isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < n && format[i] == '.') {
            ++i;
            while (i < n && isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        size_t start = i;
        // The whole run of length letters is taken, so "%lld" yields "ll", which is in none of the
        // lists below and is refused.
        while (i < n && strchr("hlLqjzt", format[i]) != nullptr)
            ++i;
        const std::string length = format.substr(start, i - start);
        if (i >= n)
            return false;
        // A '*' or '$' was skipped by none of the loops above, so in "%*d" or "%1$d" it lands here
        // as the conversion letter and is refused.
        const char conv = format[i++];
        if (strchr(conversions, conv) == nullptr)
            return false;
        bool lengthOk = false;
        for (const char* const* l = lengths; *l != nullptr; ++l)
            lengthOk = lengthOk || length == *l;
        if (!lengthOk)
            return false;
        // Scanning goes on after a match, so "%d of %d" counts 2 and is refused: the second
        // conversion would read an argument that is not passed.
        ++count;
    }
    return count == 1;
}

// The "h" and "hh" forms also take an int argument, since shorter integers are promoted in a
// variadic call; "l" is left out because it would read a long. Each list must end in nullptr,
// which stops the loop over it.
const char* const C_IntLengths[] = {"", "h", "hh", nullptr};
const char* const C_LongLengths[] = {"l", nullptr};
const char* const C_DoubleLengths[] = {"", "l", nullptr};

// The number printed with the checked format; texts of 100 bytes or more
// are kept whole (wz_sprintf grows its buffer).
template <typename V>
std::string print_number(V value, const std::string& format, const char* fallback, const char* conversions,
                         const char* const* lengths)
{
    const char* used = fallback;
    if (!format.empty() && single_conversion(format, conversions, lengths))
        used = format.c_str();
    return wz_sprintf(used, value);
}

} // namespace

std::string wz_int_to_string(int value, const std::string& format)
{
    // Only here is 'c' accepted: "%c" takes an int, so 65 prints as "A".
    return print_number(value, format, "%d", "diouxXc", C_IntLengths);
}

std::string wz_long_to_string(long value, const std::string& format)
{
    return print_number(value, format, "%ld", "diouxX", C_LongLengths);
}

std::string wz_double_to_string(double value, const std::string& format, double blank)
{
    // The exact value is compared, before any rounding: with blank 0 and "%.2f", 0.001 still
    // prints "0.00", while -0.0 equals 0 and gives the empty text.
    if (value == blank)
        return std::string();
    return print_number(value, format, "%f", "fFeEgGaA", C_DoubleLengths);
}

int wz_string_to_int(const std::string& text, int default_value)
{
    if (text.empty())
        return default_value;
    return wz_text_to_integer<int>(text);
}

long wz_string_to_long(const std::string& text, long default_value)
{
    if (text.empty())
        return default_value;
    return wz_text_to_integer<long>(text);
}

double wz_string_to_double(const std::string& text, double default_value)
{
    if (text.empty())
        return default_value;
    // A point is the decimal separator whatever the process's locale.
    const WZCLocale cLocale;
    return strtod(text.c_str(), nullptr);
}

double wz_decimal_to_double(const std::string& text)
{
    // strtod alone would read "Nancy" as not-a-number, "info" as infinite,
    // hexadecimal, and follow the process's decimal separator: only the
    // plain decimal at the start is handed to it, under the C locale.
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    const size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    size_t digits = 0;
    auto skip_digits = [&](size_t& at) {
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            ++digits;
        }
    };
    skip_digits(pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        skip_digits(pos);
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." and
    // "-" give 0.
    if (digits == 0)
        return 0.0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t exp = pos + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        // The exponent is taken only if a digit follows; otherwise pos stays before the 'e', so
        // "3em" reads as 3 and "12.5e3x" as 12500.
        if (exp < text.size() && std::isdigit(static_cast<unsigned char>(text[exp]))) {
            skip_digits(exp);
            pos = exp;
        }
    }
    const WZCLocale cLocale;
    return std::strtod(text.substr(start, pos - start).c_str(), nullptr);
}

std::string wz_bool_to_string(bool value)
{
    return value ? "1" : "0";
}

bool wz_string_to_bool(const std::string& text, bool default_value)
{
    if (text.empty())
        return default_value;
    // Text that starts with no number counts as 0, so "true" gives false, whatever the default;
    // "2" and "-1" give true.
    return wz_string_to_int(text, 0) != 0;
}

namespace {
std::string to_upper(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

bool wz_compare_nocase(const std::string& a, const std::string& b)
{
    return to_upper(a) == to_upper(b);
}

size_t wz_find_nocase(const std::string& needle, const std::string& haystack)
{
    // Upper-casing works byte by byte and keeps the length, so the position also holds in the
    // original haystack; an empty needle is found at 0.
    return to_upper(haystack).find(to_upper(needle));
}

int wz_find_in_vector(const std::string& text, const std::vector<std::string>& list, bool prefix, bool nocase)
{
    const std::string key = nocase ? to_upper(text) : text;
    int matches = 0;
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string entry = nocase ? to_upper(list[i]) : list[i];
        const bool match = prefix ? entry.compare(0, key.size(), key) == 0 && entry.size() >= key.size() : entry == key;
        if (match) {
            ++matches;
            found = static_cast<int>(i);
        }
    }
    // Duplicates count separately, and an exact match has no precedence over a prefix match: "ab"
    // against "ab" and "abc" with prefix set matches twice and gives -1.
    return matches == 1 ? found : -1;
}
