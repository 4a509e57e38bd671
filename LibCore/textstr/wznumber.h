#pragma once

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

// Number and flag conversions. The format of the *_to_string functions must
// hold exactly one conversion for a value of the function's type; a format
// that does not is replaced by the default ("%d", "%ld", "%f"). A double
// equal to blank prints as the empty text (the NaN default never matches).
// Doubles are written and read with a point and without grouping whatever
// the process's locale (the "C" locale; see WZCLocale).
std::string wz_int_to_string(int value, const std::string& format = "");
std::string wz_long_to_string(long value, const std::string& format = "");
std::string wz_double_to_string(double value, const std::string& format = "",
                                double blank = std::numeric_limits<double>::quiet_NaN());
// The integer a text from outside starts with (wz_text_to_integer, below);
// the default for the empty text only.
int wz_string_to_int(const std::string& text, int default_value = 0);
long wz_string_to_long(const std::string& text, long default_value = 0);
double wz_string_to_double(const std::string& text, double default_value = 0.0);
// The plain decimal at the start of the text (blanks before it skipped): an
// optional sign, digits with at most one point, an optional exponent; 0 when
// the text does not start with one. Never "nan", "inf" or hexadecimal, and
// a point whatever the process's locale. Overflow gives an infinity.
double wz_decimal_to_double(const std::string& text);

// A decimal integer read from bytes (std::from_chars): an optional '-' (for
// a signed T only) and one or more digits, leading zeros allowed; no blank
// before it, no '+', no base prefix, whatever the process's locale.
// wz_read_integer reads the number the text starts with and returns how
// many bytes it took, 0 when the text does not start with one (empty, a
// blank, a '+', a lone '-'), value then left as it was. A number beyond T's
// range is read to its last digit and gives T's limit on its side.
// wz_read_whole_integer is true, value set, only when the whole text is one
// such number within T's range; otherwise false, value left as it was.
// Both are inline: dates, ids and records are read with them on load.
template <typename T>
inline std::size_t wz_read_integer(std::string_view text, T& value)
{
    const char* first = text.data();
    const std::from_chars_result read = std::from_chars(first, first + text.size(), value);
    if (read.ec == std::errc::result_out_of_range)
        value = *first == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    return static_cast<std::size_t>(read.ptr - first);
}

template <typename T>
inline bool wz_read_whole_integer(std::string_view text, T& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    T read = 0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = read;
    return true;
}

// The integer a text from outside starts with (typed, configured, sent by
// another program), read as strtol reads one but within T's range: blanks
// before it skipped (' ' and '\t' to '\r'), an optional '+' or '-', then the
// digits up to the first other byte (a NUL too); 0 when the text does not
// start so ("", "abc", "+", "-", "+-5"). A number beyond T's range gives T's
// limit on its side, at every width: no reading keeps the low bits of a
// number. The one reader of such texts: every conversion of outside text to
// an integer comes here (wz_string_to_int and wz_string_to_long too), while
// the numbers of stored formats, which allow no blank and no '+', are read
// with wz_read_integer, which this one calls.
template <typename T>
inline T wz_text_to_integer(std::string_view text)
{
    static_assert(std::is_signed<T>::value, "a '-' is read: the type holds it");
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    if (at < text.size() && text[at] == '+') {
        ++at;
        if (at < text.size() && text[at] == '-')
            return 0; // one sign only
    }
    T value = 0;
    wz_read_integer(text.substr(at), value);
    return value;
}

std::string wz_bool_to_string(bool value);
bool wz_string_to_bool(const std::string& text, bool default_value = false);

// Equality of the two texts after upper-casing both (not an ordering).
bool wz_compare_nocase(const std::string& a, const std::string& b);
// Position of needle in haystack, both upper-cased; npos when absent.
size_t wz_find_nocase(const std::string& needle, const std::string& haystack);
// Index of the one entry of list that matches text (equal, or beginning with
// it when prefix is set); -1 when none or several match.
int wz_find_in_vector(const std::string& text, const std::vector<std::string>& list, bool prefix, bool nocase);
