/*
 * Turns text into a queue of tokens and reads quoted strings back off its front. tokenise refills
 * the inherited token set, storing a string as a delimiter token, its text and, if it was closed,
 * a second delimiter; names, blanks and single characters become tokens of their own. The instance
 * is_valid_name, at_string and read_string then look at the front of that set, dropping leading
 * whitespace first, so they change the set even when they only answer a question.
 */
#include "LibDatabase/db/wzdbparser.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <ostream>
#include <utility>

const std::string WZDBParser::C_VarStart = "$<";
const std::string WZDBParser::C_VarAssoc = ":";
const std::string WZDBParser::C_VarEnd = ">";
const std::string WZDBParser::C_VarModifier = "%";
const std::string WZDBParser::C_VarParent = "^";
const std::string WZDBParser::C_ExprStart = "$=(";
const std::string WZDBParser::C_ExprEnd = ")";
// tokenise tests for these two pairs character by character, not through these constants, so a
// change here has to be made there too.
const std::string WZDBParser::C_BlockStart = ">\"";
const std::string WZDBParser::C_BlockEnd = "\"<";
// Needs the parentheses: with braces the two values would be taken as a list of characters, not as
// 72 repeats.
const std::string WZDBParser::C_ExportSpecSep(72, '#');

namespace {

bool is_name_char(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// A carriage return is not blank here, so tokenise makes it a token of its own.
bool is_blank_char(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

const std::string C_Delimiter(1, WZDBParser::C_Quotes);

} // namespace

WZDBParser::WZDBParser() = default;
WZDBParser::WZDBParser(const WZDBParser& other)
    : WZTokenSet(other)
{
}
WZDBParser::~WZDBParser() = default;

WZDBParser& WZDBParser::operator=(const WZDBParser& other)
{
    WZTokenSet::operator=(other);
    return *this;
}

bool WZDBParser::operator==(const WZDBParser& other) const
{
    return WZTokenSet::operator==(other);
}

void WZDBParser::set_defaults(bool)
{
}

std::ostream& WZDBParser::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBParser", os, indent);
    d.write_heading("Base Class");
    WZTokenSet::dump(d.get_stream(), d.get_indent() + 1);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZDBParser& parser)
{
    return parser.dump(os, 0);
}

// Returns WZErrC_ok even when the text ends inside a string; that shows only later, when
// read_string returns 2.
int WZDBParser::tokenise(const std::string& text)
{
    remove_all();
    int line = 1;
    const int length = static_cast<int>(text.size());
    int pos = 0;
    // The stream size just after the closing delimiter of the last string,
    // and whether only one whitespace token has come since: a string that
    // follows then joins it.
    int closedAt = -1;
    bool spaceSinceClose = false;
    // Pushes a string's text and, when it was closed, its closing delimiter.
    auto finish_string = [&](std::string& value, bool closed) {
        push_text(std::move(value), line);
        if (closed) {
            push_token(C_Quotes, line);
            closedAt = size();
            spaceSinceClose = false;
        } else {
            closedAt = -1;
        }
    };
    while (pos < length) {
        const char ch = text[pos];
        if (is_blank_char(ch)) {
            pos = push_whitespace(text, pos, line);
            // In "a" b "c" the first string closes at size 3 and the blank makes 4, so this holds;
            // after b and the next blank it no longer does, and "c" starts a new string.
            spaceSinceClose = closedAt == size() - 1;
            continue;
        }
        if (ch == C_Comment) {
            push_token(C_Comment, line);
            const std::size_t end = text.find('\n', static_cast<std::size_t>(pos) + 1);
            const int stop = end == std::string::npos ? length : static_cast<int>(end);
            push_text(text.substr(static_cast<std::size_t>(pos) + 1, static_cast<std::size_t>(stop - pos - 1)), line);
            pos = stop;
            if (pos < length) {
                ++pos;
                ++line;
            }
            continue;
        }
        if (ch == C_Quotes) {
            std::string value;
            const bool joins = closedAt >= 0 && (size() == closedAt || (size() == closedAt + 1 && spaceSinceClose));
            // Takes back the blank, the closing delimiter and the text but leaves the opening
            // delimiter, so "ab" "cd" ends up as one delimiter, abcd and one delimiter.
            if (joins) {
                pop_last_whitespace();
                pop_last_token();
                value = pop_last_token();
            } else {
                push_token(C_Quotes, line);
            }
            char prev = C_Quotes;
            bool closed = false;
            ++pos;
            while (pos < length) {
                const char c = text[pos++];
                if (c == C_Quotes && prev != C_Escape) {
                    closed = true;
                    break;
                }
                // An escape is held back until the next character is known: before a quote it
                // keeps the quote as text, before C_Newline it gives a line break, and before
                // other characters it is dropped.
                if (c == C_Escape) {
                    if (prev == C_Escape)
                        value += c;
                } else if (c == C_Newline && prev == C_Escape) {
                    value += '\n';
                } else {
                    if (c == '\n')
                        ++line;
                    value += c;
                }
                prev = c;
            }
            finish_string(value, closed);
            continue;
        }
        // A block keeps its text raw: an escape before the closing pair stops it from closing but
        // stays in the value. A line break right after the opening is counted but not stored.
        if (ch == '>' && pos + 1 < length && text[pos + 1] == C_Quotes) {
            push_token(C_Quotes, line);
            pos += 2;
            if (pos < length && text[pos] == '\n') {
                ++pos;
                ++line;
            }
            std::string value;
            bool closed = false;
            while (pos < length) {
                if (text[pos] == C_Quotes && pos + 1 < length && text[pos + 1] == '<'
                    && (value.empty() || text[pos - 1] != C_Escape)) {
                    closed = true;
                    pos += 2;
                    break;
                }
                if (text[pos] == '\n')
                    ++line;
                value += text[pos++];
            }
            finish_string(value, closed);
            continue;
        }
        if (is_name_char(ch))
            pos = push_alphanum(text, pos, false, line);
        else
            push_token(text[pos++], line);
    }
    pop_whitespace();
    return WZErrC_ok;
}

// An empty name passes, and a leading digit is allowed.
bool WZDBParser::is_valid_name(const std::string& name)
{
    for (char ch : name)
        if (!is_name_char(ch))
            return false;
    return true;
}

bool WZDBParser::is_valid_name()
{
    pop_whitespace();
    if (size() == 0)
        return false;
    return is_valid_name(first_token());
}

// The text check tells a real delimiter from a string whose content is a single quote character.
bool WZDBParser::at_string()
{
    pop_whitespace();
    return size() > 0 && !first_is_text() && first_token() == C_Delimiter;
}

// Returns 0 when no string is next, 1 for a closed string and 2 when the closing delimiter is
// missing; with 2 the text read so far is still handed over and its tokens are gone.
int WZDBParser::read_string(std::string& text)
{
    text.clear();
    if (!at_string())
        return 0;
    pop_token();
    if (size() > 0 && first_is_text())
        text = pop_token();
    if (size() > 0 && !first_is_text() && first_token() == C_Delimiter) {
        pop_token();
        return 1;
    }
    return 2;
}
