#pragma once

#include "LibCore/textstr/wzregexp.h"
#include "LibDatabase/db/wzquerycond.h"

#include <iosfwd>
#include <string>

// A condition that holds when the whole of the field's text matches its
// regular expression, ignoring case (".*" at both ends finds a part). The
// pattern is compiled whenever it is set, not for each value tested.
class WZQueryCondRegex : public WZQueryCond
{
public:
    WZQueryCondRegex(const std::string& from = std::string(), const std::string& field = std::string(),
                     const std::string& pattern = std::string(), const std::string& qualifiers = std::string());
    WZQueryCondRegex(const WZQueryCondRegex& other);
    ~WZQueryCondRegex() override;
    WZQueryCondRegex& operator=(const WZQueryCondRegex& other);
    bool operator==(const WZQueryCondRegex& other) const;
    bool operator!=(const WZQueryCondRegex& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    const std::string& get_text() const { return m_text; }
    // The work of testing a value (WZRegExp::match_cost).
    double match_cost(const std::string& value) const { return m_compiled.match_cost(value.size()); }

private:
    std::string m_text;
    // m_text compiled, case ignored.
    WZRegExp m_compiled;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondRegex& condition);
