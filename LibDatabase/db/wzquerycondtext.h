/*
 * Declares a query condition built on WZQueryCond that adds one text of its own and answers
 * evaluate from that text alone.
 */
#pragma once

#include "LibDatabase/db/wzquerycond.h"

#include <iosfwd>
#include <string>

// A condition that holds when the field's text equals its text exactly
// (whole text, case-sensitive).
class WZQueryCondText : public WZQueryCond
{
public:
    WZQueryCondText(const std::string& from = std::string(), const std::string& field = std::string(),
                    const std::string& text = std::string(), const std::string& qualifiers = std::string());
    WZQueryCondText(const WZQueryCondText& other);
    ~WZQueryCondText() override;
    WZQueryCondText& operator=(const WZQueryCondText& other);
    bool operator==(const WZQueryCondText& other) const;
    bool operator!=(const WZQueryCondText& other) const { return !(*this == other); }
    // With false only the text is emptied and the class registered again; with true the base is
    // reset as well.
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    // The value is what the query read for this condition's field; db plays no part in the answer.
    bool evaluate(const std::string& value, const WZDatabase& db) const override;

    const std::string& get_text() const { return m_text; }

private:
    std::string m_text;
};

std::ostream& operator<<(std::ostream& os, const WZQueryCondText& condition);
