#pragma once

#include "LibDatabase/db/wzdbparser.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// The (tag, value) pairs of one query statement, in the order written; a tag
// may occur more than once.
using WZQueryPairs = std::vector<std::pair<std::string, std::string>>;

// The tokeniser of the database languages with the vocabulary of queries:
// statements "Field", "Condition" and "Prompt", each a keyword, ":", one or
// more Tag=Value assignments separated by "," and a closing ";". Tags and
// keywords are case-sensitive.
class WZQueryParser : public WZDBParser
{
public:
    static const std::string C_FieldToken;
    static const std::string C_CondToken;
    static const std::string C_PromptToken;
    static const std::string C_TitleTag;
    static const std::string C_FromTag;
    static const std::string C_ValueTag;
    static const std::string C_RangeTypeTag;
    static const std::string C_RangeStartTag;
    static const std::string C_RangeEndTag;
    static const std::string C_RangeDivTag;
    static const std::string C_LessThanTag;
    static const std::string C_GreaterThanTag;
    static const std::string C_EqualTag;
    static const std::string C_NotEqualTag;
    static const std::string C_RegexTag;
    static const std::string C_MinDate;
    static const std::string C_MaxDate;
    static const std::string C_IDTag;
    static const std::string C_SpecTag;
    static const std::string C_TextTag;
    static const std::string C_ExportQueryStart;
    static const std::string C_ExportQueryEnd;

    WZQueryParser();
    WZQueryParser(const WZQueryParser& other);
    ~WZQueryParser() override;
    WZQueryParser& operator=(const WZQueryParser& other);
    bool operator==(const WZQueryParser& other) const;
    void set_defaults(bool all);

    std::ostream& dump(std::ostream& os, int indent) const override;

    // Reads ":" and the assignments of the statement whose keyword was just
    // consumed, through its closing ";", appending one pair per assignment.
    // A syntax error is a user warning (WZErrC_FileLineInvalid) whose text
    // starts with prefix (which ends in a blank); the pairs read before it
    // stay in the list. keyword is used in the messages only.
    int extract_cond(WZQueryPairs& pairs, const std::string& prefix, const std::string& keyword);
};

std::ostream& operator<<(std::ostream& os, const WZQueryParser& parser);
