#pragma once

#include "LibDatabase/db/wzquerycond.h"
#include "LibDate/date/wzdate.h"

#include <iosfwd>
#include <string>

// A date condition: the field's text read as a date must not be before its
// date (a lower limit) or not after it (an upper limit). A value or limit
// that is no valid date fails. The limit is read once, when the condition
// is made, so a relative date text is fixed then.
class WZQueryCondDate : public WZQueryCond
{
public:
    WZQueryCondDate(const std::string& from = std::string(), const std::string& field = std::string(),
                    const std::string& date = std::string(), bool minimum = false,
                    const std::string& qualifiers = std::string());
    WZQueryCondDate(const WZQueryCondDate& other);
    ~WZQueryCondDate() override;
    WZQueryCondDate& operator=(const WZQueryCondDate& other);
    bool operator==(const WZQueryCondDate& other) const;
    bool operator!=(const WZQueryCondDate& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    const WZDate& get_date() const { return m_date; }
    bool is_minimum() const { return m_min; }

private:
    WZDate m_date;
    bool m_min;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondDate& condition);
