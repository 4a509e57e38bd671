#pragma once

#include <string>

class WZIdString;

// The catalogue of measurement units. Every unit has an int code; codes are
// grouped by hundreds into measurement types (0 energy, 1 mass, 2 volume,
// 3 length, 4 time, 5 speed, 6 count, 7 percent, 8 pressure), each with one
// base unit in which values are held. Unit codes are stored settings (the
// altitude unit), so they must not change. A negative measurement stands for
// "no value". A code not in the catalogue has no name, type -1 and converts
// as the identity.
class WZUnits
{
public:
    static const double C_JoulePerCalorie;
    static const double C_GramPerPound;
    static const double C_PintPerLitre;
    static const double C_GallonPerLitre;
    static const double C_MeterPerInch;
    static const double C_MeterPerMile;
    static const double C_PascalPerMMHG;

    WZUnits();
    virtual ~WZUnits();
    void set_defaults(bool base = true);

    static int get_base_type(int code);
    static std::string get_unit_name(int code);
    // The units of a type in catalogue order, ids (code, -1, -1). A negative
    // type gives "---" (-1, -1, -1) and then every unit; above 8 nothing.
    static WZIdString get_units(int type);
    // The code of a typed unit word (case-insensitive), -1 when unknown.
    static int unit_code(const std::string& text);

    // Base value to the unit, and a value in the unit to the base.
    static double to_unit(double value, int code);
    static double from_unit(double value, int code);

    // Reads "5 kg", "5kg" or "5" (in the unit `code`) into the base unit;
    // an empty text reads -1 when empty_is_negative is set.
    static double from_text(const std::string& text, int code, bool empty_is_negative);
    // Rounds the value as shown in the unit to `digits` digits (digits - 2
    // decimals below 10^(digits-2), else whole); a negative value is left
    // alone unless `round_negative` is set.
    static double round_to_units(double value, int code, int digits, bool round_negative);
    // Formats a base value in the unit; "" for a negative value when
    // `negative_blank` is set; the unit name follows when `show_unit` is set.
    static std::string to_text(double value, int code, int digits, bool negative_blank, bool show_unit);
};
