/*
 * Converts measurements between the units people type or read and the base unit in which values
 * are held. Text goes through from_text, which finds the unit word with unit_code and converts
 * with from_unit; to_text goes the other way with to_unit and rounds what it shows. The methods
 * are static and share constant tables, with the codes as the link between them. A new unit needs
 * a row in C_Units, a case in both conversions unless it is a base unit, and a word row if it is
 * to be recognised in text.
 */
#include "LibCore/values/wzunits.h"

#include "LibCore/textstr/wzextract.h"
#include "LibCore/values/wzidstring.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "LibObject/object/wzid.h"

#include <cctype>
#include <cmath>
#include <vector>

const double WZUnits::C_JoulePerCalorie = 4.1858;
const double WZUnits::C_GramPerPound = 453.592;
const double WZUnits::C_PintPerLitre = 1.759753;
const double WZUnits::C_GallonPerLitre = 0.264172;
const double WZUnits::C_MeterPerInch = 0.0254;
const double WZUnits::C_MeterPerMile = 1609.344;
const double WZUnits::C_PascalPerMMHG = 133.322;

namespace {

struct UnitRow
{
    int code;
    int type;
    const char* name;
};

// In the order in which get_units lists them.
const UnitRow C_Units[] = {
    {0, 0, "cal"},   {1, 0, "kj"},    {100, 1, "g"},   {101, 1, "mg"},   {102, 1, "ug"},  {103, 1, "kg"},
    {104, 1, "lb"},  {105, 1, "oz"},  {200, 2, "l"},   {201, 2, "cl"},   {202, 2, "ml"},  {203, 2, "qt"},
    {204, 2, "gl"},  {205, 2, "pt"},  {300, 3, "m"},   {301, 3, "cm"},   {302, 3, "mm"},  {303, 3, "km"},
    {310, 3, "ft"},  {311, 3, "in"},  {312, 3, "mi"},  {400, 4, "s"},    {401, 4, "min"}, {402, 4, "hr"},
    {403, 4, "day"}, {404, 4, "hms"}, {500, 5, "ms"},  {501, 5, "kmh"},  {502, 5, "mih"}, {600, 6, "count"},
    {700, 7, "%"},   {800, 8, "Pa"},  {801, 8, "KPa"}, {802, 8, "MMHg"},
};

// The pointer leads into the constant table, so it stays good for the whole run; callers must test
// it for null.
const UnitRow* find_unit(int code)
{
    for (const UnitRow& row : C_Units) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// One row of the unit-word table: the words the text may start with, the
// words it may equal, and the code. Tested in order; the first match wins.
struct WordRow
{
    // Long words stand here so that plurals match too: GRAMS starts with GRAM. Short forms belong
    // in words, since M as a prefix would claim MINUTES and MILE, whose rows come later.
    std::vector<const char*> prefixes;
    std::vector<const char*> words;
    int code;
};

const std::vector<WordRow>& word_rows()
{
    // Built once, on the first call. Codes 404 and 600 have no row, so text cannot name them and
    // they come only from the caller.
    static const std::vector<WordRow> rows = {
        {{"CAL"}, {}, 0},
        {{"KILOJOULE"}, {"KJ"}, 1},
        {{"GRAM"}, {"G"}, 100},
        {{"MILLIGRAM"}, {"MG"}, 101},
        {{"KILOGRAM"}, {"KG"}, 103},
        {{"POUND"}, {"LB"}, 104},
        {{"OUNCE"}, {"OZ"}, 105},
        {{"MICROGRAM"}, {"UG"}, 102},
        {{"LITRE"}, {"L"}, 200},
        {{"CENTILITRE"}, {"CL"}, 201},
        {{"MILLILITRE"}, {"ML"}, 202},
        {{"QUART"}, {"QT"}, 203},
        {{"GALLON"}, {"GL"}, 204},
        {{"PINT"}, {"PT"}, 205},
        {{"METER"}, {"M"}, 300},
        {{"CENTIMETER"}, {"CM"}, 301},
        {{"MILLIMETER"}, {"MM"}, 302},
        {{"KILOMETER"}, {"KM"}, 303},
        {{"FOOT"}, {"FT"}, 310},
        {{"INCH"}, {"IN"}, 311},
        {{"MILE"}, {"MI"}, 312},
        {{"SEC"}, {"S"}, 400},
        {{"MIN"}, {}, 401},
        {{"HOUR"}, {"H", "HR"}, 402},
        {{"DAY"}, {"DY", "D"}, 403},
        {{}, {"MS", "M/S"}, 500},
        {{}, {"KMH", "KM/H", "KMPH"}, 501},
        {{}, {"MIH", "MI/H", "M/H", "MPH"}, 502},
        {{}, {"%", "PER", "PERCENT"}, 700},
        {{}, {"PA", "PASCAL"}, 800},
        {{}, {"KPA", "KILOPASCAL"}, 801},
        {{}, {"MMHG"}, 802},
    };
    return rows;
}

} // namespace

WZUnits::WZUnits() = default;

WZUnits::~WZUnits() = default;

void WZUnits::set_defaults(bool)
{
}

int WZUnits::get_base_type(int code)
{
    const UnitRow* row = find_unit(code);
    return row ? row->type : -1;
}

std::string WZUnits::get_unit_name(int code)
{
    const UnitRow* row = find_unit(code);
    return row ? row->name : "";
}

WZIdString WZUnits::get_units(int type)
{
    WZIdString list;
    if (type < 0)
        list.add(WZId(-1, -1, -1), "---");
    for (const UnitRow& row : C_Units) {
        if (type < 0 || row.type == type)
            list.add(WZId(row.code, -1, -1), row.name);
    }
    return list;
}

int WZUnits::unit_code(const std::string& text)
{
    std::string upper(text);
    for (char& ch : upper) {
        // Converts ASCII letters only, so the result does not depend on the C locale.
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    for (const WordRow& row : word_rows()) {
        for (const char* prefix : row.prefixes) {
            // A text shorter than the prefix does not match, so an empty text falls through to -1.
            if (upper.compare(0, std::string(prefix).size(), prefix) == 0)
                return row.code;
        }
        for (const char* word : row.words) {
            if (upper == word)
                return row.code;
        }
    }
    return -1;
}

// The base of each type is a unit that reaches the default branch. For energy that is code 1, not
// code 0: 4.1858 kj show as 1 cal.
double WZUnits::to_unit(double x, int code)
{
    switch (code) {
    case 0:
        return x / C_JoulePerCalorie;
    case 101:
        return x * 1000;
    case 102:
        return x * 1000000;
    case 103:
        return x / 1000;
    case 104:
        return x / C_GramPerPound;
    case 105:
        return x / C_GramPerPound * 16;
    case 201:
        return x * 100;
    case 202:
        return x * 1000;
    case 203:
        // A quart is two pints, hence the half.
        return x * C_PintPerLitre * 0.5;
    case 204:
        return x * C_GallonPerLitre;
    case 205:
        return x * C_PintPerLitre;
    case 301:
        return x * 100;
    case 302:
        return x * 1000;
    case 303:
        return x / 1000;
    case 310:
        return x / C_MeterPerInch / 12;
    case 311:
        return x / C_MeterPerInch;
    case 312:
        return x / C_MeterPerMile;
    case 401:
        return x / 60;
    case 402:
        return x / 3600;
    case 403:
        return x / 86400;
    case 501:
        // Metres per second to kilometres per hour: 10 gives 36.
        return x * 3600 / 1000;
    case 502:
        return x / C_MeterPerMile * 3600;
    case 801:
        return x / 1000;
    case 802:
        return x / C_PascalPerMMHG;
    default:
        // Base units, 404, 600, 700 and unknown codes pass unchanged. to_text relies on this when
        // it rounds with code -1.
        return x;
    }
}

// Undoes to_unit case by case. The two switches must change together, or a value shown and typed
// back would come out different.
double WZUnits::from_unit(double x, int code)
{
    switch (code) {
    case 0:
        return x * C_JoulePerCalorie;
    case 101:
        return x / 1000;
    case 102:
        return x / 1000000;
    case 103:
        return x * 1000;
    case 104:
        return x * C_GramPerPound;
    case 105:
        // 0.0625 is 1/16, the pounds in an ounce.
        return x * C_GramPerPound * 0.0625;
    case 201:
        return x / 100;
    case 202:
        return x / 1000;
    case 203:
        return (x / C_PintPerLitre) * 2;
    case 204:
        return x / C_GallonPerLitre;
    case 205:
        return x / C_PintPerLitre;
    case 301:
        return x / 100;
    case 302:
        return x / 1000;
    case 303:
        return x * 1000;
    case 310:
        return x * C_MeterPerInch * 12;
    case 311:
        return x * C_MeterPerInch;
    case 312:
        return x * C_MeterPerMile;
    case 401:
        return x * 60;
    case 402:
        return x * 3600;
    case 403:
        return x * 86400;
    case 501:
        return x / 3600 * 1000;
    case 502:
        return x * C_MeterPerMile / 3600;
    case 801:
        return x * 1000;
    case 802:
        return x * C_PascalPerMMHG;
    default:
        return x;
    }
}

double WZUnits::from_text(const std::string& text, int code, bool empty_is_negative)
{
    const std::vector<std::string> tokens = wz_tokenise(text, ' ');
    std::string number;
    std::string unit;
    // Without empty_is_negative an empty text goes on with an empty number in the unit of code.
    if (tokens.empty()) {
        if (empty_is_negative)
            return -1;
    } else if (tokens.size() == 1) {
        const std::string& token = tokens[0];
        size_t letter = 0;
        // A single token splits at its first letter: 5kg becomes 5 and kg, and a bare 5 leaves the
        // unit empty.
        while (letter < token.size() && !wz_is_ascii_letter(token[letter]))
            ++letter;
        number = token.substr(0, letter);
        unit = token.substr(letter);
    } else {
        // Tokens after the second are ignored.
        number = tokens[0];
        unit = tokens[1];
    }
    int unitCode = unit_code(unit);
    // A missing or unknown unit word falls back to the caller's unit without an error, while a
    // known one overrides it: "5 kg" gives 5000 even when code is 104.
    if (unitCode == -1)
        unitCode = code;
    // A duration text cannot be read as one number, so it is parsed by WZDuration and returned in
    // seconds.
    if (unitCode == 404) {
        WZDuration duration;
        duration.from_string(number, 0);
        return static_cast<double>(duration.get_as_seconds());
    }
    return from_unit(wzlocale()->to_double(number), unitCode);
}

double WZUnits::round_to_units(double value, int code, int digits, bool round_negative)
{
    // Rounding could wipe out the "no value" mark: -1 in code 103 with 3 digits is -0.001 kg,
    // which would round to zero.
    if (!round_negative && value < 0)
        return value;
    const double v = to_unit(value, code);
    // Rounding the magnitude and restoring the sign below sends halves away from zero: with 2
    // digits, -2.5 becomes -3, where floor(v + 0.5) would give -2.
    const double m = std::fabs(v);
    // Serves as both threshold and scale. With 3 digits it is 10: 7.26 becomes floor(73.1) / 10 =
    // 7.3, while 72.6 is not below 10 and becomes 73.
    const double c = std::pow(10.0, digits - 2);
    double r;
    if (c > m)
        r = std::floor(0.5 + m * c) / c;
    else
        r = std::floor(m + 0.5);
    if (v < 0)
        r = -r;
    // The result is in the base unit again, not in the unit it was rounded in.
    return from_unit(r, code);
}

std::string WZUnits::to_text(double value, int code, int digits, bool negative_blank, bool show_unit)
{
    if (negative_blank && value < 0)
        return "";
    // Formatted as a duration of whole seconds, the fraction cut off; digits and show_unit play no
    // part here.
    if (code == 404)
        return WZDuration(static_cast<long>(static_cast<int>(value))).to_string(true);
    double v = to_unit(value, code);
    // v is already in the shown unit, so code -1 keeps round_to_units from converting it a second
    // time. With digits below 1 the value is not rounded here.
    if (digits >= 1)
        v = round_to_units(v, -1, digits, true);
    std::string text = wzlocale()->to_string(v, "%g");
    // A count is shown as a bare number.
    if (show_unit && code != 600)
        text += " " + get_unit_name(code);
    return text;
}
