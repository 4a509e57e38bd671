#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzqueryparser.h"
#include "LibDate/date/wzdateslot.h"

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

class WZDatabase;
class WZQueryCond;
class WZQueryField;
class WZQueryPrompt;
class WZQueryResult;

// Takes the first pair of the tag out of the list and returns its value;
// the empty value, the list untouched, when there is none.
std::string get_val(const std::string& tag, WZQueryPairs& pairs);

// A stored query: a name and a text in the query language, compiled by
// parse into its conditions, output fields and prompts. The stored record
// holds the name, the text and the lists of a fresh parse of the text; the
// export form is a block "<" name, the text, ">" after a separator line.
class WZQuery : public WZDBObject
{
public:
    static int WZErrC_MissingObjectType;

    WZQuery();
    WZQuery(const WZQuery& other);
    ~WZQuery() override;
    WZQuery& operator=(const WZQuery& other);
    bool operator==(const WZQuery& other) const;
    bool operator!=(const WZQuery& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    // Writing parses the text afresh and writes the name and text whatever
    // the parse found, so that a query with a syntax error never fails a
    // save or a journal write (the error is reported by parse_queries).
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool uses_spec() const override { return false; }
    bool can_run_scripts() const override { return false; }

    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const std::string& get_text() const { return m_text; }
    // Also resets the expanded text to the text.
    void set_text(const std::string& text);
    const std::string& get_expanded() const { return m_expanded; }
    // Messages then point into the file: its line plus the text's line.
    void set_file_info(const std::string& fileName, int line);

    // Compiles the expanded text. The first syntax error is a user warning
    // (WZErrC_FileLineInvalid) whose text starts "name:line: error " (or
    // "file:fileLine+line: error "); errLine gets the line of the failing
    // statement in the text (-1 before any). What was read before it stays.
    // With keepPrompts the prompts are kept and their statements only read.
    int parse(bool keepPrompts, int* errLine);

    int get_nconditions() const;
    WZQueryCond* get_condition(int index) const;
    int add_condition(WZQueryCond* condition);
    int get_nfields() const;
    WZQueryField* get_field_no(int index) const;
    int add_field(WZQueryField* field);
    int clear_fields();

    // Prompts.
    int add_prompt(WZQueryPrompt* prompt);
    int get_nprompts() const;
    WZQueryPrompt* get_prompt_no(int index) const;
    WZQueryPrompt* get_prompt_by_name(const std::string& title) const;
    int clear_prompts();
    std::vector<std::string> get_prompts() const;
    // Supplies the values to the prompts by index; surplus values are ignored.
    void supply_prompts(const std::vector<std::string>& values);
    // Replaces each prompt's markers in the text as written by its value
    // and parses the result, keeping the prompts. Each marker present is
    // replaced once: a value that holds its own marker stays as written
    // (searching goes on after the inserted value), a later prompt's marker
    // in a value is still replaced when that prompt's turn comes.
    int expand_prompts();

    // The export block: the separator line, "<" name, the text (ending in a
    // line feed), ">".
    int export_query(std::ostream& os) const;

    // Runs the query into the result: its columns, one row per combination
    // of objects that passes every condition (ids in binding order), the
    // cells, finalised. Prompts are the caller's (expand_prompts first).
    // The first warning ends the run with the result as far as it got; a
    // join that would make more rows than the row limit is the user
    // warning "The query %s gives more than %d rows.".
    //
    // Its Regex conditions are matched first, each pattern once against
    // the distinct values its conditions may be tested on, in the script
    // worker (WZPatternRun); the join then reads their verdicts. The
    // patterns of one run share the pattern limit, in processor time of the
    // program and the worker; past it the run ends with the user warning
    // "The query Q was stopped at its pattern "P": its patterns may take
    // 3 s together.", naming the pattern it was at. A pattern past
    // WZRegExp's bounds is the warning "The query Q refused its pattern
    // "P": " and the bound's sentence; a worker that failed on one, "The
    // query Q was stopped at its pattern "P": " and what happened.
    int execute(const WZDatabase& db, WZQueryResult& result);
    // The rows a run may make: C_MaxRows unless a test lowers it.
    static const int C_MaxRows = 1000000;
    static void set_row_limit(int rows);
    static int get_row_limit();
    // The work the join of a run may do, in steps: one per object bound and
    // per condition tested. A join whose conditions reject every
    // combination makes no rows, but tries them all. C_MaxWork unless a
    // test lowers it; a run that needs more ends, before the step past the
    // limit, with the user warning "The query %s needs more work than one
    // run may do: at most %.0f steps.".
    static constexpr double C_MaxWork = 10e6;
    static void set_work_limit(double steps);
    static double get_work_limit();
    // The processor time the patterns of one run may take together
    // (C_PatternLimitMs unless a test changes it).
    static const int C_PatternLimitMs = 3000;
    static void set_pattern_limit(int ms);
    static int get_pattern_limit();
    // The join from one condition on, with the objects bound so far: each
    // unbound From type of the condition binds every object of that type in
    // index order (never one in state 'D'; "DB" binds the database), and a
    // condition is tested once all of its types are bound.
    int expand_condition(const WZDatabase& db, WZQueryResult& result, int index, WZPtrArray<WZDBObject>& binding);
    // Every cell from the result's rows and columns. A column reading a type
    // that no object of its row has is the user warning "Object type %s used
    // in %s field is missing from the query.".
    int fill_cells(const WZDatabase& db, WZQueryResult& result);
    // The text the field of a condition or column reads from the first
    // object: "ID" its id, "ObjectSpec" its spec's name, "*" its own
    // variables' values each followed by a blank, else the variable of that
    // tag. WZErrC_okFailed, the value untouched, when there is no object,
    // no such variable, or no spec (a new object has none until specs are
    // applied again).
    virtual int get_value(const WZDatabase& db, const WZPtrArray<WZDBObject>& objects, const WZQueryCond& condition,
                          std::string& value);
    // Sets the date range and format from the qualifiers read next.
    virtual int extract_qualifiers(const WZQueryCond& condition);

private:
    int parse_field(WZQueryParser& parser, const std::string& prefix);
    int parse_condition(WZQueryParser& parser, const std::string& prefix);
    int parse_prompt(WZQueryParser& parser, const std::string& prefix);
    void copy_lists(const WZQuery& other);
    // The objects of each type in index order, made once per run, so that
    // a binding visits its own type rather than every object.
    using TypeIndex = std::unordered_map<std::string, std::vector<WZDBObject*>>;
    // One run's type index, the verdicts of its patterns, and the lists a
    // tested condition reads into.
    struct JoinRun;
    // Matches every Regex condition's pattern against the values it may be
    // tested on, into the run's verdicts.
    int match_patterns(const WZDatabase& db, JoinRun& run);
    int join(const WZDatabase& db, WZQueryResult& result, int index, WZPtrArray<WZDBObject>& binding, JoinRun& run);
    // The warning that ends a run past the work limit.
    int too_much_work() const;

    WZDateSlot m_dateRange;
    std::string m_format;
    std::string m_name;
    std::string m_text;
    std::string m_expanded;
    WZPtrArray<WZQueryCond> m_condition;
    WZPtrArray<WZQueryField> m_field;
    WZPtrArray<WZQueryPrompt> m_prompt;
    std::string m_fileName;
    int m_fileLine;
};

std::ostream& operator<<(std::ostream& os, const WZQuery& query);
