#pragma once

#include <iosfwd>
#include <string>
#include <utility>

class WZDateDetails;
class WZRepeatConfig;

// One instruction of a date expression, applied to a broken-down date: set
// a field, add to a field, move to a work day, open or close a group of
// alternatives, and so on. m_value is the term's number, m_tag its name
// argument (work-day configuration tag or relative-reference name).
class WZDateExpTerm
{
public:
    enum E_Type {
        SetMicro = 0,
        SetSecond,
        SetMinute,
        SetHour,
        SetDay,
        SetWeekday,
        SetWeek,
        SetMonth,
        SetYear,
        AddMicro,
        AddSecond,
        AddMinute,
        AddHour,
        AddDay,
        WorkDay,
        Fixed,
        AddWeek,
        AddMonth,
        AddYear,
        Now,
        Today,
        Tomorrow,
        Yesterday,
        Relative,
        Zone,
        DST,
        AM,
        PM,
        Blank,
        GroupStart,
        GroupOr,
        GroupEnd,
        Invalid,
        E_TypeCount // 33: "no term" in to_string contexts
    };

    WZDateExpTerm(E_Type type = Invalid, int value = 0, const std::string& tag = std::string());
    WZDateExpTerm(const WZDateExpTerm& other);
    virtual ~WZDateExpTerm();

    WZDateExpTerm& operator=(const WZDateExpTerm& other);
    bool operator==(const WZDateExpTerm& other) const;
    void set_defaults(bool base = true);

    E_Type get_type() const { return m_type; }
    void set_type(E_Type type) { m_type = type; }
    int get_value() const { return m_value; }
    void set_value(int value) { m_value = value; }
    const std::string& get_tag() const { return m_tag; }
    void set_tag(const std::string& tag) { m_tag = tag; }

    // n-th (0-based, 5 = last) weekday of a month packed as 40 + 10n + weekday.
    static int encode_weekday_month(int n, int weekday);
    static std::pair<int, int> decode_weekday_month(int value);

    // Error value: WZErrC_ok, or WZErrC_okNotFinished from a Fixed term on a
    // day that is not a work day. Adds the steps it took to `steps` when
    // given: one, and for a WorkDay term one for every day it steps over.
    int apply(WZDateDetails& details, const WZRepeatConfig* config, long* steps = nullptr) const;
    std::string to_string(E_Type previous, E_Type next) const;

    virtual void dump(std::ostream& out, int indent) const;

private:
    E_Type m_type;
    int m_value;
    std::string m_tag;
};

std::ostream& operator<<(std::ostream& out, const WZDateExpTerm& term);
