// Integers read from text that comes from outside (typed, configured, sent
// by another program): one reading for every width.
//   Forms:    every number of a set of edge values (zero, the limits of int,
//             long and long long, one past each, far past any), written
//             with the blanks, signs, zeros and tails that may surround it,
//             read at each width and held to the value clamped to that
//             width, worked out here in 128-bit arithmetic.
//   Nothing:  texts that do not start with a number read as 0 (the empty
//             text as the caller's default).
#include "LibCore/textstr/wznumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using Wide = __int128;

// The decimal text of a 128-bit value.
std::string decimal(Wide value)
{
    if (value == 0)
        return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0) {
        const int digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    }
    return negative ? "-" + digits : digits;
}

template <typename T>
T clamped(Wide value)
{
    if (value > static_cast<Wide>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (value < static_cast<Wide>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(value);
}

// One text and what each reader must give for it: `number` false when the
// text does not start with a number.
struct Form
{
    std::string name;
    std::string text;
    bool number;
    Wide value;
};

// A named piece of text written around a number.
struct Piece
{
    const char* name;
    std::string text;
};

// Every edge value in every surrounding.
std::vector<Form> number_forms()
{
    const Wide intMax = std::numeric_limits<int>::max();
    const Wide intMin = std::numeric_limits<int>::min();
    const Wide longMax = std::numeric_limits<long>::max();
    const Wide longMin = std::numeric_limits<long>::min();
    const Wide wideMax = std::numeric_limits<long long>::max();
    const Wide wideMin = std::numeric_limits<long long>::min();
    const Wide far = std::numeric_limits<Wide>::max() / 10;
    const struct
    {
        const char* name;
        Wide value;
        std::string tail; // digits after the value's own: only far past any width
    } values[] = {
        {"zero", 0, ""},
        {"seven", 7, ""},
        {"minus seven", -7, ""},
        {"the largest int", intMax, ""},
        {"one past the largest int", intMax + 1, ""},
        {"the smallest int", intMin, ""},
        {"one past the smallest int", intMin - 1, ""},
        {"2^32 + 5, whose low 32 bits are 5", (Wide(1) << 32) + 5, ""},
        {"-(2^32) - 5", -(Wide(1) << 32) - 5, ""},
        {"the largest long", longMax, ""},
        {"one past the largest long", longMax + 1, ""},
        {"the smallest long", longMin, ""},
        {"one past the smallest long", longMin - 1, ""},
        {"the largest long long", wideMax, ""},
        {"one past the largest long long", wideMax + 1, ""},
        {"the smallest long long", wideMin, ""},
        {"one past the smallest long long", wideMin - 1, ""},
        {"far past any width", far, "000000000000000000000000000000"},
        {"far past any width, negative", -far, "000000000000000000000000000000"},
    };
    const Piece befores[] = {
        {"", ""},
        {"a blank before", " "},
        {"every blank before", " \t\n\v\f\r"},
        {"a plus before", "+"},
        {"blanks and a plus before", "  +"},
    };
    const Piece afters[] = {
        {"", ""},
        {"a blank after", " "},
        {"letters after", "abc"},
        {"a minus and digits after", "-3"},
        {"a point after", ".5"},
        {"an exponent after", "e5"},
        {"a NUL and digits after", std::string("\0"
                                               "9",
                                               2)},
    };
    std::vector<Form> forms;
    for (const auto& v : values) {
        const std::string written = decimal(v.value) + v.tail;
        const std::string sign = v.value < 0 ? "-" : "";
        const std::string digits = written.substr(sign.size());
        for (const bool zeros : {false, true}) {
            for (const auto& before : befores) {
                for (const auto& after : afters) {
                    Form form;
                    form.name = std::string(v.name) + (zeros ? ", leading zeros" : "") + ", " + before.name + ", "
                                + after.name;
                    form.text = before.text + sign + (zeros ? "000" : "") + digits + after.text;
                    // A plus and a minus together are no sign.
                    const bool plus = before.text.find('+') != std::string::npos;
                    form.number = !(plus && v.value < 0);
                    form.value = form.number ? v.value : 0;
                    forms.push_back(form);
                }
            }
        }
    }
    for (const char* text : {"+", "-", "+-5", "-+5", "- 5", "+ 5", "--5", "++5", "abc", "x12", ".5", "0x", " ",
                             "\x01"
                             "5"}) {
        forms.push_back(Form{std::string("not a number: \"") + text + "\"", text, false, 0});
    }
    forms.push_back(Form{"not a number: a NUL first",
                         std::string("\0"
                                     "5",
                                     2),
                         false, 0});
    forms.push_back(Form{"not a number: empty", "", false, 0});
    return forms;
}

} // namespace

TEST(WZNumberText, EveryFormReadsAsItsValueClampedToTheWidth)
{
    const int intDefault = 9;
    const long longDefault = 11;
    for (const Form& form : number_forms()) {
        SCOPED_TRACE(form.name);
        const bool empty = form.text.empty();
        EXPECT_EQ(wz_string_to_int(form.text, intDefault), empty ? intDefault : clamped<int>(form.value));
        EXPECT_EQ(wz_string_to_long(form.text, longDefault), empty ? longDefault : clamped<long>(form.value));
        EXPECT_EQ(wz_string_to_bool(form.text, true), empty || clamped<int>(form.value) != 0);
        EXPECT_EQ(wz_text_to_integer<int>(form.text), clamped<int>(form.value));
        EXPECT_EQ(wz_text_to_integer<long long>(form.text), clamped<long long>(form.value));
    }
}
