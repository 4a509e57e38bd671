/*
 * Turns one query statement into a list of tag and value pairs, and holds the fixed words of the
 * query language. The class keeps no data of its own: assigning and comparing go to WZDBParser,
 * whose tokens extract_cond takes from the front. The caller must already have consumed the
 * keyword, since reading starts at the ':'.
 */
#include "LibDatabase/db/wzqueryparser.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wzformat.h"

#include <ostream>

// Built during static initialisation, so the initialiser of a static object in another source file
// must not count on these strings being ready.
const std::string WZQueryParser::C_FieldToken = "Field";
const std::string WZQueryParser::C_CondToken = "Condition";
const std::string WZQueryParser::C_PromptToken = "Prompt";
const std::string WZQueryParser::C_TitleTag = "Title";
const std::string WZQueryParser::C_FromTag = "From";
const std::string WZQueryParser::C_ValueTag = "Value";
const std::string WZQueryParser::C_RangeTypeTag = "RangeType";
const std::string WZQueryParser::C_RangeStartTag = "RangeStart";
const std::string WZQueryParser::C_RangeEndTag = "RangeEnd";
const std::string WZQueryParser::C_RangeDivTag = "RangeDiv";
const std::string WZQueryParser::C_LessThanTag = "LessThan";
const std::string WZQueryParser::C_GreaterThanTag = "GreaterThan";
const std::string WZQueryParser::C_EqualTag = "Equal";
const std::string WZQueryParser::C_NotEqualTag = "NotEqual";
const std::string WZQueryParser::C_RegexTag = "Regex";
const std::string WZQueryParser::C_MinDate = "MinDate";
const std::string WZQueryParser::C_MaxDate = "MaxDate";
const std::string WZQueryParser::C_IDTag = "ID";
const std::string WZQueryParser::C_SpecTag = "Spec";
const std::string WZQueryParser::C_TextTag = "Text";
const std::string WZQueryParser::C_ExportQueryStart = "<";
const std::string WZQueryParser::C_ExportQueryEnd = ">";

namespace {

bool letters_only(const std::string& token)
{
    // An empty token is no tag; without this test the loop below would accept it.
    if (token.empty())
        return false;
    for (const char c : token) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// Callers return this result directly, which ends the statement at the first mistake. The location
// is always this line, so only the message text tells which check failed.
int syntax_error(const std::string& prefix, const std::string& message)
{
    return wzwarnuser(WZErrC_FileLineInvalid, wzlocation(__FILE__, __LINE__), "%s %s", prefix.c_str(), message.c_str());
}

} // namespace

WZQueryParser::WZQueryParser() = default;

WZQueryParser::WZQueryParser(const WZQueryParser& other) = default;

WZQueryParser::~WZQueryParser() = default;

WZQueryParser& WZQueryParser::operator=(const WZQueryParser& other)
{
    WZDBParser::operator=(other);
    return *this;
}

bool WZQueryParser::operator==(const WZQueryParser& other) const
{
    return WZDBParser::operator==(other);
}

void WZQueryParser::set_defaults(bool)
{
}

std::ostream& WZQueryParser::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryParser", os, indent);
    d.write_heading("Base Class");
    WZDBParser::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZQueryParser& parser)
{
    return parser.dump(os, 0);
}

int WZQueryParser::extract_cond(WZQueryPairs& pairs, const std::string& prefix, const std::string& keyword)
{
    const std::string usage = wz_sprintf("%s should be defined as %s: Tag=Value,Tag=\"Value\";", keyword.c_str(),
                                         keyword.c_str());
    if (!match(':'))
        return syntax_error(prefix, "Missing ':' - " + usage);
    // One pass reads one assignment: Title=Name,Value="a,b"; gives (Title, Name) and (Value, a,b).
    // A ',' leads to another pass, which demands a tag, so a ';' right after a ',' is an error.
    for (;;) {
        pop_whitespace();
        const std::string tag = first_token();
        if (!letters_only(tag) || first_is_text())
            return syntax_error(prefix, "Unknown '" + tag + "' - Should be a new tag - " + usage);
        pop_token();
        pop_whitespace();
        if (!match(C_Equals))
            return syntax_error(prefix, "Unknown '" + first_token() + "' - Should be '=' sign - " + usage);
        pop_whitespace();
        std::string value;
        // The text flag separates a quote that opens a string from a quote character that is
        // itself string content.
        if (first_token() == std::string(1, C_Quotes) && !first_is_text()) {
            pop_token();
            // The tokeniser always gives a string its content token, the
            // empty one included.
            value = pop_token();
            if (!(first_token() == std::string(1, C_Quotes) && !first_is_text()))
                return syntax_error(prefix, "Missing quote after '" + value + "' - " + usage);
            pop_token();
        } else {
            // An unquoted value runs to the first ',' or ';' that is not string content, so it may
            // span several tokens, and what pop_whitespace returns after each is kept. Title=;
            // stops at once and gives an empty value. If the tokens run out, the separator checks
            // below report it.
            while (size() > 0) {
                const std::string token = first_token();
                if (!first_is_text() && (token == "," || token == ";"))
                    break;
                value += pop_token();
                value += pop_whitespace();
            }
        }
        pairs.emplace_back(tag, value);
        pop_whitespace();
        if (match(C_EndLine))
            return WZErrC_ok;
        if (!match(','))
            return syntax_error(prefix, "Unknown '" + first_token() + "' - Should be ';' or ',' - " + usage);
    }
}
