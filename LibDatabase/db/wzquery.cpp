/*
 * Holds a named query text and compiles it into the conditions, output fields and prompts it owns.
 * parse tokenises the expanded text and sends a statement, by its leading token, to a helper that
 * takes the tags it knows with get_val. A query with prompts needs three calls in order: parse to
 * find them, supply_prompts to give them values, expand_prompts to put the values into a fresh
 * copy of the text and parse that. The lists are derived from the text and refilled by a parse,
 * which serialise also runs before writing, so pointers into them must not be kept across these
 * calls.
 */
#include "LibDatabase/db/wzquery.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzregexp.h"
#include "LibDatabase/db/wzquerycond.h"
#include "LibDatabase/db/wzqueryconddate.h"
#include "LibDatabase/db/wzquerycondid.h"
#include "LibDatabase/db/wzquerycondnum.h"
#include "LibDatabase/db/wzquerycondregex.h"
#include "LibDatabase/db/wzquerycondspec.h"
#include "LibDatabase/db/wzquerycondtext.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryprompt.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrlobjectarray.h"

#include <algorithm>
#include <ostream>
#include <sstream>

// Allotted while statics are initialised, so the code is a run-time value and cannot serve as a
// case label.
int WZQuery::WZErrC_MissingObjectType = get_wzerror()->allocate_code("WZErrC_MissingObjectType",
                                                                     "Object type missing from the query.");

// Ties the class name to its factory before any query exists, so that an object can be made from
// the name alone.
static WZObjectPreReg s_preRegWZQuery("WZQuery", &WZQuery::create_wzobject);

namespace {

// Turns a syntax error into a user warning and hands back its code; the helpers return it at once,
// which ends the parse.
int statement_error(const std::string& prefix, const std::string& message)
{
    return wzwarnuser(WZErrC_FileLineInvalid, wzlocation(__FILE__, __LINE__), "%s %s", prefix.c_str(), message.c_str());
}

// The pairs no known tag took, as "tag=value" joined by ",".
std::string qualifier_text(const WZQueryPairs& pairs)
{
    // The order of the pairs is kept: Start=1 and End=9 give "Start=1,End=9", the form that the
    // WZQueryCond constructor splits again at the commas.
    std::string text;
    for (size_t i = 0; i < pairs.size(); ++i)
        text += (i == 0 ? "" : ",") + pairs[i].first + "=" + pairs[i].second;
    return text;
}

template <class T>
void copy_by_value(WZPtrArray<T>& to, const WZPtrArray<T>& from)
{
    // The target is emptied first, so the two lists must not be the same one. Null elements are
    // copied as null, which keeps every index in step with the source.
    to.clear();
    for (const T* element : from)
        to.push_back(element ? new T(*element) : nullptr);
}

// Appends an element the list then owns; a null one is refused.
template <class T>
int append_owned(WZPtrArray<T>& list, T* element)
{
    if (element == nullptr)
        return wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s", "Assertion Failed: nentry != nullptr");
    list.push_back(element);
    return WZErrC_ok;
}

} // namespace

// Only the first pair of a tag is taken. A second one stays in the list, and the helpers that
// build qualifiers from the leftovers then treat it as a qualifier.
std::string get_val(const std::string& tag, WZQueryPairs& pairs)
{
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == tag) {
            // Copied before the erase, which destroys the pair the iterator points at.
            std::string value = it->second;
            pairs.erase(it);
            return value;
        }
    }
    return std::string();
}

WZQuery::WZQuery()
{
    set_defaults(false);
}

// The defaults come first so that the members without a constructor of their own, such as
// m_fileLine, have a value and the class name is registered; the assignment then copies the rest.
WZQuery::WZQuery(const WZQuery& other)
    : WZDBObject(other)
{
    set_defaults(false);
    *this = other;
}

// Defined here rather than in the header, where the element types of the three lists are only
// declared: destroying what the lists own needs the complete types.
WZQuery::~WZQuery() = default;

// A plain copy through the base type would cut a condition down to WZQueryCond and lose its test,
// hence the cloning. Fields and prompts have one concrete type here and are copied directly.
void WZQuery::copy_lists(const WZQuery& other)
{
    m_condition.clear();
    // Conditions are copied as their own kind through the class registry.
    for (const WZQueryCond* condition : other.m_condition)
        m_condition.push_back(condition ? dynamic_cast<WZQueryCond*>(condition->clone_class()) : nullptr);
    copy_by_value(m_field, other.m_field);
    copy_by_value(m_prompt, other.m_prompt);
}

WZQuery& WZQuery::operator=(const WZQuery& other)
{
    // More than a shortcut: copy_lists clears the target before it reads the source, so assigning
    // a query to itself would lose its conditions.
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    m_dateRange = other.m_dateRange;
    m_format = other.m_format;
    m_name = other.m_name;
    m_text = other.m_text;
    m_expanded = other.m_expanded;
    copy_lists(other);
    m_fileName = other.m_fileName;
    m_fileLine = other.m_fileLine;
    return *this;
}

namespace {
template <class T>
bool lists_equal(const WZPtrArray<T>& a, const WZPtrArray<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Null matches only null. This is settled before the elements are dereferenced below.
        if ((a[i] == nullptr) != (b[i] == nullptr))
            return false;
        if (a[i] && !(*a[i] == *b[i]))
            return false;
    }
    return true;
}
} // namespace

// Compares the working state as well as the stored one: two queries with the same name and text
// differ when one has had its prompts expanded or when they were read from different files or
// lines.
bool WZQuery::operator==(const WZQuery& other) const
{
    return WZDBObject::operator==(other) && m_dateRange == other.m_dateRange && m_format == other.m_format
           && m_name == other.m_name && m_text == other.m_text && m_expanded == other.m_expanded
           && lists_equal(m_condition, other.m_condition) && lists_equal(m_field, other.m_field)
           && lists_equal(m_prompt, other.m_prompt) && m_fileName == other.m_fileName && m_fileLine == other.m_fileLine;
}

// The constructors pass false because the base part has just been built; true resets that part
// too.
void WZQuery::set_defaults(bool all)
{
    if (all)
        WZDBObject::set_defaults(true);
    m_dateRange = WZDateSlot(WZDate::E_Blank);
    m_format.clear();
    m_name.clear();
    m_text.clear();
    m_expanded.clear();
    m_condition.clear();
    m_field.clear();
    m_prompt.clear();
    m_fileName.clear();
    // No line known. parse adds m_fileLine to a message only when a file name is set, so
    // set_file_info sets the two together.
    m_fileLine = -1;
    register_wzobject();
}

int WZQuery::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQuery>(out, source, "WZQuery");
}

void WZQuery::register_wzobject()
{
    register_objectname("WZQuery", &WZQuery::create_wzobject);
}

// Null elements are passed over, so the position of an element in the output need not be its index
// in the list.
void WZQuery::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQuery", os, indent);
    std::ostringstream range;
    range << m_dateRange;
    d.add_entry("m_dateRange", range.str());
    d.add_entry("m_format", m_format);
    d.add_entry("m_name", m_name);
    d.add_entry("m_text", m_text);
    d.add_entry("m_expanded", m_expanded);
    for (int i = 0; i < m_condition.size(); ++i) {
        if (m_condition[i])
            m_condition[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int i = 0; i < m_field.size(); ++i) {
        if (m_field[i])
            m_field[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int i = 0; i < m_prompt.size(); ++i) {
        if (m_prompt[i])
            m_prompt[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.add_entry("m_fileName", m_fileName);
    d.add_entry("m_fileLine", std::to_string(m_fileLine));
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQuery& query)
{
    query.dump(os, 0);
    return os;
}

int WZQuery::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    if (out != nullptr) {
        // Values put in by expand_prompts must not reach the record, so the lists are rebuilt from
        // the text as written. This changes the query itself: the prompts are made anew with the
        // values from their statements, and a caller must supply and expand again before the next
        // run.
        m_expanded = m_text;
        // A syntax error must not fail a save or a journal write: the name
        // and text are what matter, and the error is reported when the
        // queries are parsed. The lists written are what the parse read.
        const int parsed = parse(false, nullptr);
        // The warning is dropped here so that it is not left behind as the last error of a write
        // that went well.
        if (iswzwarn(parsed))
            get_wzerror()->clear_last_error();
    }
    // The expanded text follows the read text whether or not the read went
    // through to the end.
    const auto steps = [&]() -> int {
        // The same sequence serves reading and writing, so the order and the names of these steps
        // are the record format. The first step that warns ends the sequence and leaves the
        // members after it as they were.
        WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "name", m_name, false));
        WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "text", m_text, false));
        WZ_RETURN_ON_WARN(serialise_object(in, out, prefix, "cond", WZSrlObjectArray<WZQueryCond>(m_condition, flags)));
        WZ_RETURN_ON_WARN(serialise_object(in, out, prefix, "field", WZSrlObjectArray<WZQueryField>(m_field, flags)));
        WZ_RETURN_ON_WARN(
            serialise_object(in, out, prefix, "prompt", WZSrlObjectArray<WZQueryPrompt>(m_prompt, flags)));
        WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, base_prefix(), flags));
        return WZErrC_ok;
    };
    const int ret = steps();
    if (in != nullptr)
        m_expanded = m_text;
    return ret;
}

// The compiled lists are not touched: they still describe the former text until parse is called.
void WZQuery::set_text(const std::string& text)
{
    // A record line drops CR and NUL, so the text keeps neither: it is what
    // a save reads back (the spec file reader drops CR too).
    m_text = text;
    m_text.erase(std::remove_if(m_text.begin(), m_text.end(), [](char c) { return c == '\r' || c == '\0'; }),
                 m_text.end());
    m_expanded = m_text;
}

void WZQuery::set_file_info(const std::string& fileName, int line)
{
    m_fileName = fileName;
    m_fileLine = line;
}

// Conditions and fields are emptied before the text is even tokenised, so a failed parse never
// leaves those of an earlier text. The return value alone tells success: errLine is set at the
// start of each statement, and after a good parse it holds the line of the last one.
int WZQuery::parse(bool keepPrompts, int* errLine)
{
    if (errLine)
        *errLine = -1;
    m_condition.clear();
    m_field.clear();
    if (!keepPrompts)
        m_prompt.clear();
    if (m_expanded.empty())
        m_expanded = m_text;
    WZQueryParser parser;
    const int tokenised = WZ_PASS_ON(parser.tokenise(m_expanded));
    if (iswzerr(tokenised))
        return tokenised;
    // Blanks are removed here and after each statement because the loop looks only at the first
    // token and ends when none is left; a trailing blank would otherwise be taken for an unknown
    // symbol.
    parser.pop_whitespace();
    while (parser.size() > 0) {
        const int line = parser.get_line_no();
        // The name or file name as a shown text: it comes with the document.
        const std::string prefix = wz_short_text(m_fileName.empty() ? m_name : m_fileName) + ":"
                                   + std::to_string(m_fileName.empty() ? line : m_fileLine + line) + ": error ";
        if (errLine)
            *errLine = line;
        int ret = WZErrC_ok;
        // The check on first_is_text keeps a text token that merely equals the comment sign from
        // starting a comment. The comment's body, where there is one, is a text token of its own
        // and goes with the sign.
        if (parser.first_token() == std::string(1, WZDBParser::C_Comment) && !parser.first_is_text()) {
            parser.pop_token();
            if (parser.first_is_text())
                parser.pop_token();
        } else if (parser.first_is_text()) {
            ret = statement_error(prefix, "Unknown symbol \"" + parser.pop_token() + "\"");
        } else if (parser.first_token() == WZQueryParser::C_FieldToken) {
            parser.pop_token();
            ret = parse_field(parser, prefix);
        } else if (parser.first_token() == WZQueryParser::C_CondToken) {
            parser.pop_token();
            ret = parse_condition(parser, prefix);
        } else if (parser.first_token() == WZQueryParser::C_PromptToken) {
            parser.pop_token();
            if (keepPrompts) {
                // The statement must still be read to move past its tokens and to find syntax
                // errors. The pairs are thrown away, as the prompt already exists and may hold a
                // supplied value.
                WZQueryPairs pairs;
                ret = parser.extract_cond(pairs, prefix, WZQueryParser::C_PromptToken);
            } else {
                ret = parse_prompt(parser, prefix);
            }
        } else {
            ret = statement_error(prefix, "Unknown symbol \"" + parser.pop_token() + "\"");
        }
        if (iswzwarn(ret))
            return WZ_PASS_ON(ret);
        parser.pop_whitespace();
    }
    return WZErrC_ok;
}

// The known tags are taken out first, so whatever remains becomes the qualifiers: a leftover
// Format=x reaches the field as "Format=x".
int WZQuery::parse_field(WZQueryParser& parser, const std::string& prefix)
{
    WZQueryPairs pairs;
    const int ret = parser.extract_cond(pairs, prefix, WZQueryParser::C_FieldToken);
    if (iswzwarn(ret))
        return ret;
    const std::string title = get_val(WZQueryParser::C_TitleTag, pairs);
    const std::string from = get_val(WZQueryParser::C_FromTag, pairs);
    const std::string value = get_val(WZQueryParser::C_ValueTag, pairs);
    const std::string rangeType = get_val(WZQueryParser::C_RangeTypeTag, pairs);
    const std::string rangeStart = get_val(WZQueryParser::C_RangeStartTag, pairs);
    const std::string rangeEnd = get_val(WZQueryParser::C_RangeEndTag, pairs);
    const std::string rangeDiv = get_val(WZQueryParser::C_RangeDivTag, pairs);
    const std::pair<const std::string*, const std::string*> required[] = {
        {&WZQueryParser::C_TitleTag, &title}, {&WZQueryParser::C_FromTag, &from}, {&WZQueryParser::C_ValueTag, &value}};
    // get_val gives the empty text both for an absent tag and for one without a value, so both
    // count as missing. The first gap in the order title, from, value is the one reported.
    for (const auto& r : required) {
        if (r.second->empty())
            return statement_error(prefix, "Missing " + *r.first + " for Field");
    }
    const std::string qualifiers = qualifier_text(pairs);
    WZQueryField* field = nullptr;
    // Only "Date" and "Number", spelled exactly so, make a range. Another type gives a plain field
    // that is still handed the range texts; with no type at all they are dropped, since get_val
    // has already taken them out of the qualifiers.
    if (!rangeType.empty()) {
        const WZQueryField::E_FieldType type = rangeType == "Date" || rangeType == "Number" ? WZQueryField::FT_Range
                                                                                            : WZQueryField::FT_Plain;
        field = new WZQueryField(title, from, value, qualifiers, type, rangeStart, rangeEnd, rangeDiv);
    } else {
        field = new WZQueryField(title, from, value, qualifiers);
    }
    return add_field(field);
}

// Reads every tag before choosing the kind of condition, so that none of the known ones ends up
// among the qualifiers.
int WZQuery::parse_condition(WZQueryParser& parser, const std::string& prefix)
{
    WZQueryPairs pairs;
    const int ret = parser.extract_cond(pairs, prefix, WZQueryParser::C_CondToken);
    if (iswzwarn(ret))
        return ret;
    const std::string from = get_val(WZQueryParser::C_FromTag, pairs);
    const std::string value = get_val(WZQueryParser::C_ValueTag, pairs);
    const std::string lessThan = get_val(WZQueryParser::C_LessThanTag, pairs);
    const std::string greaterThan = get_val(WZQueryParser::C_GreaterThanTag, pairs);
    const std::string equal = get_val(WZQueryParser::C_EqualTag, pairs);
    const std::string notEqual = get_val(WZQueryParser::C_NotEqualTag, pairs);
    const std::string regex = get_val(WZQueryParser::C_RegexTag, pairs);
    const std::string minDate = get_val(WZQueryParser::C_MinDate, pairs);
    const std::string maxDate = get_val(WZQueryParser::C_MaxDate, pairs);
    const std::string id = get_val(WZQueryParser::C_IDTag, pairs);
    const std::string text = get_val(WZQueryParser::C_TextTag, pairs);
    const std::string spec = get_val(WZQueryParser::C_SpecTag, pairs);
    if (from.empty())
        return statement_error(prefix, "Missing " + WZQueryParser::C_FromTag + " for Field");
    // A spec or id condition tests the object itself and is built without a value, so either of
    // them makes the value tag optional.
    if (value.empty() && spec.empty() && id.empty())
        return statement_error(prefix, "Missing " + WZQueryParser::C_ValueTag + " for Field");
    const std::string qualifiers = qualifier_text(pairs);
    WZQueryCond* condition = nullptr;
    // The first tag with a value decides, in the order of this chain; the tags it outranks are
    // ignored. Both bounds have to be tested before either single one, or a range would become a
    // maximum: greater than 5 with less than 10 gives CT_Range with 5 as the first number and 10
    // as the second. The single-number kinds pass 0.0 for the number they do not use.
    if (!spec.empty())
        condition = new WZQueryCondSpec(from, spec, qualifiers);
    else if (!id.empty())
        condition = new WZQueryCondId(from, wz_query_integer(id), qualifiers);
    else if (!text.empty())
        condition = new WZQueryCondText(from, value, text, qualifiers);
    else if (!regex.empty()) {
        // A pattern past the compiler's bounds is kept in the text but
        // makes no condition: the query reports it like a syntax error.
        const std::string refusal = WZRegExp::check_bounds(regex, WZRegExp::Syntax::RegExp);
        // An empty refusal means the pattern is within bounds. Returning here, before the
        // condition is made, leaves nothing to free.
        if (!refusal.empty())
            return statement_error(prefix, WZQueryParser::C_RegexTag + " refused: " + refusal);
        condition = new WZQueryCondRegex(from, value, regex, qualifiers);
    } else if (!minDate.empty())
        condition = new WZQueryCondDate(from, value, minDate, true, qualifiers);
    else if (!maxDate.empty())
        condition = new WZQueryCondDate(from, value, maxDate, false, qualifiers);
    else if (!lessThan.empty() && !greaterThan.empty())
        condition = new WZQueryCondNum(from, value, qualifiers, WZQueryCondNum::CT_Range, wz_query_number(greaterThan),
                                       wz_query_number(lessThan));
    else if (!lessThan.empty())
        condition = new WZQueryCondNum(from, value, qualifiers, WZQueryCondNum::CT_Maximum, 0.0,
                                       wz_query_number(lessThan));
    else if (!greaterThan.empty())
        condition = new WZQueryCondNum(from, value, qualifiers, WZQueryCondNum::CT_Minimum,
                                       wz_query_number(greaterThan), 0.0);
    else if (!equal.empty())
        condition = new WZQueryCondNum(from, value, qualifiers, WZQueryCondNum::CT_Equal, wz_query_number(equal), 0.0);
    else if (!notEqual.empty())
        condition = new WZQueryCondNum(from, value, qualifiers, WZQueryCondNum::CT_NotEqual, wz_query_number(notEqual),
                                       0.0);
    else
        return statement_error(prefix, "Unknown condition type");
    return add_condition(condition);
}

// A title is required because expand_prompts builds the marker from it. The value may be empty,
// and leftover tags are ignored.
int WZQuery::parse_prompt(WZQueryParser& parser, const std::string& prefix)
{
    WZQueryPairs pairs;
    const int ret = parser.extract_cond(pairs, prefix, WZQueryParser::C_PromptToken);
    if (iswzwarn(ret))
        return ret;
    const std::string title = get_val(WZQueryParser::C_TitleTag, pairs);
    const std::string value = get_val(WZQueryParser::C_ValueTag, pairs);
    if (title.empty())
        return statement_error(prefix, "Missing " + WZQueryParser::C_TitleTag + " for Prompt");
    return add_prompt(new WZQueryPrompt(title, value));
}

int WZQuery::get_nconditions() const
{
    return m_condition.size();
}

// An index out of range gives null, and so does a null element. The pointer stays the property of
// the list.
WZQueryCond* WZQuery::get_condition(int index) const
{
    return index < 0 || index >= m_condition.size() ? nullptr : m_condition[index];
}

// A condition added by hand lasts only until the next parse, which rebuilds the list from the
// text.
int WZQuery::add_condition(WZQueryCond* condition)
{
    return append_owned(m_condition, condition);
}

int WZQuery::get_nfields() const
{
    return m_field.size();
}

WZQueryField* WZQuery::get_field_no(int index) const
{
    return index < 0 || index >= m_field.size() ? nullptr : m_field[index];
}

int WZQuery::add_field(WZQueryField* field)
{
    return append_owned(m_field, field);
}

// Empties the compiled list only. The statements are still in the text, and the next parse brings
// the fields back.
int WZQuery::clear_fields()
{
    m_field.clear();
    return WZErrC_ok;
}

int WZQuery::add_prompt(WZQueryPrompt* prompt)
{
    return append_owned(m_prompt, prompt);
}

int WZQuery::get_nprompts() const
{
    return m_prompt.size();
}

WZQueryPrompt* WZQuery::get_prompt_no(int index) const
{
    return index < 0 || index >= m_prompt.size() ? nullptr : m_prompt[index];
}

// The title must match exactly, case included. Of several prompts with one title the first is
// found; the others can be reached by index only.
WZQueryPrompt* WZQuery::get_prompt_by_name(const std::string& title) const
{
    for (WZQueryPrompt* prompt : m_prompt) {
        if (prompt && prompt->get_title() == title)
            return prompt;
    }
    return nullptr;
}

int WZQuery::clear_prompts()
{
    m_prompt.clear();
    return WZErrC_ok;
}

// A null prompt gives an empty value instead of being skipped, so the positions match the ones
// supply_prompts expects.
std::vector<std::string> WZQuery::get_prompts() const
{
    std::vector<std::string> values;
    for (const WZQueryPrompt* prompt : m_prompt)
        values.push_back(prompt ? prompt->get_value() : std::string());
    return values;
}

// Prompts beyond the end of the values keep what they have. The expanded text does not change
// until expand_prompts is called.
void WZQuery::supply_prompts(const std::vector<std::string>& values)
{
    for (int i = 0; i < m_prompt.size() && i < static_cast<int>(values.size()); ++i) {
        if (m_prompt[i])
            m_prompt[i]->supply_value(values[static_cast<size_t>(i)]);
    }
}

int WZQuery::expand_prompts()
{
    // The prompts come from an earlier parse, so on a query never parsed this returns without
    // expanding or compiling anything.
    if (m_prompt.empty())
        return WZErrC_ok;
    // Starting from the text as written brings the markers back, so the query can be expanded
    // again with other values.
    m_expanded = m_text;
    for (const WZQueryPrompt* prompt : m_prompt) {
        if (prompt == nullptr)
            continue;
        const std::string marker = WZDBParser::C_VarStart + prompt->get_title() + WZDBParser::C_VarEnd;
        // Searching goes on after each inserted value, so a value holding
        // its own marker cannot make the replacement endless.
        size_t pos = 0;
        while ((pos = m_expanded.find(marker, pos)) != std::string::npos) {
            m_expanded.replace(pos, marker.size(), prompt->get_value());
            // A marker at 10 with a value of 4 characters resumes the search at 14. An empty value
            // leaves the position where it is, and the loop still ends because each replacement
            // shortens the text.
            pos += prompt->get_value().size();
        }
    }
    // Prompts are kept, since a parse that rebuilt them would throw away the values just supplied.
    const int ret = parse(true, nullptr);
    return iswzwarn(ret) ? WZ_PASS_ON(ret) : WZErrC_ok;
}

// Writes the text as written, not the expanded one, so the markers survive and the importing side
// can prompt again.
int WZQuery::export_query(std::ostream& os) const
{
    os << WZDBParser::C_ExportSpecSep << '\n' << WZQueryParser::C_ExportQueryStart << m_name << '\n' << m_text;
    // The end mark needs a line of its own: "a" gets a line feed and "a\n" gets no second one. The
    // test for empty must come first, as back() is undefined on an empty string.
    if (m_text.empty() || m_text.back() != '\n')
        os << '\n';
    os << WZQueryParser::C_ExportQueryEnd << '\n';
    return WZErrC_ok;
}
