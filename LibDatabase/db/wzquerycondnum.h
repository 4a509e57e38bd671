#pragma once

#include "LibDatabase/db/wzquerycond.h"

#include <iosfwd>
#include <string>

// A numeric condition: the field's text read as a plain decimal (no number
// reads as 0) against inclusive bounds widened by a tolerance. Types: 0 no
// test, 1 lower bound, 2 upper bound, 3 range, 4 equal, 5 not equal (4 and
// 5 use the minimum); a stored type outside 0-5 holds always, and so does
// every type for the value "nan".
class WZQueryCondNum : public WZQueryCond
{
public:
    enum E_CondType { CT_None = 0, CT_Minimum = 1, CT_Maximum = 2, CT_Range = 3, CT_Equal = 4, CT_NotEqual = 5 };

    WZQueryCondNum(const std::string& from = std::string(), const std::string& field = std::string(),
                   const std::string& qualifiers = std::string(), int type = CT_None, double minimum = 0.0,
                   double maximum = 0.0);
    WZQueryCondNum(const WZQueryCondNum& other);
    ~WZQueryCondNum() override;
    WZQueryCondNum& operator=(const WZQueryCondNum& other);
    bool operator==(const WZQueryCondNum& other) const;
    bool operator!=(const WZQueryCondNum& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    // Each sets the type and the bounds it names; the other bound stays.
    void set_minimum(double minimum);
    void set_maximum(double maximum);
    void set_range(double minimum, double maximum);
    void set_equal(double value);
    void set_notequal(double value);
    int get_condition_type() const { return m_conditionType; }
    double get_minimum() const { return m_minimum; }
    double get_maximum() const { return m_maximum; }

private:
    int m_conditionType;
    double m_minimum;
    double m_maximum;
    double m_epsilon;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondNum& condition);
