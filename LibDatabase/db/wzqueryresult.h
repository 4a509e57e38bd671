#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryid.h"
#include "LibMarkup/table/wztable.h"

#include <iosfwd>
#include <string>
#include <vector>

// The table a query run fills: one column per output field (a date-range
// field spreads over one column per date slot), one row per combination of
// objects found, identified by their ids. With row headers in use the first
// field is the row label, not a column. After finalise, summary rows and
// post-processing add rows at the end, each with its own row identifier.
class WZQueryResult : public WZTable
{
public:
    enum E_SummaryType { ST_Total = 0, ST_Blank = 1 };
    enum E_PostFunction { PF_Cumulative = 0, PF_PrefixTotals = 1 };
    // One field may give at most this many date slots (columns).
    static const int C_MaxFieldColumns;

    WZQueryResult();
    WZQueryResult(const WZQueryResult& other);
    ~WZQueryResult() override;
    WZQueryResult& operator=(const WZQueryResult& other);
    bool operator==(const WZQueryResult& other) const;
    bool operator!=(const WZQueryResult& other) const { return !(*this == other); }
    void set_defaults(bool bases);
    // Fields and row identifiers go and the table is cleared; the prompt
    // values stay.
    void clear();

    int get_nfields() const { return m_field.size(); }
    // Null outside the range.
    WZQueryField* get_field_no(int index) const;
    int get_nids() const { return m_id.size(); }
    WZQueryId* get_id_no(int index) const;
    const std::vector<std::string>& get_prompt() const { return m_prompt; }
    void set_prompt(const std::vector<std::string>& prompt) { m_prompt = prompt; }

    // One column for a plain field, one per date slot for a range field,
    // none for a field with a division of another type. A field of more
    // than C_MaxFieldColumns slots adds nothing and is the user warning
    // "The field %s gives more than 10000 columns." (its title).
    int add_field(const WZQueryField& field);
    // Takes ownership; null is the assertion error and adds nothing.
    int add_id(WZQueryId* rowId);
    // Row headers: the first field becomes the row label (a result without
    // fields takes none). Column headers become the field titles; ids are
    // mapped to row numbers.
    int finalise();
    void map_row_ids();
    // Appends a summary row when add is set: texts first (the first is the
    // row header when row headers are used), then with ST_Total the column
    // totals written in the number format; a row identifier of id goes
    // with it. Always WZErrC_ok.
    int add_summary(const std::vector<std::string>& texts, const std::string& format, E_SummaryType type, bool add,
                    int id);
    // PF_Cumulative: running totals from column on, along each row.
    // PF_PrefixTotals: one subtotal row per title prefix (ending at a
    // character that is neither letter nor digit) shared by at least two
    // rows, ids -10, -20 ... Always WZErrC_ok.
    int post_process(E_PostFunction function, int column, const std::string& format);

    void dump(std::ostream& os, int indent) const override;

private:
    // The text a row's totals are grouped by: its header, or its first cell
    // when the table has no row headers.
    const std::string& row_title(int row) const;
    void set_plain(const std::string& text, int column, int row);
    void cumulative(int column, const std::string& format);
    void prefix_totals(int column, const std::string& format);

    WZPtrArray<WZQueryField> m_field;
    WZPtrArray<WZQueryId> m_id;
    std::vector<std::string> m_prompt;
};

// True when text begins with prefix (an empty prefix matches every text).
bool match_start(const std::string& prefix, const std::string& text);
// The number of titles that begin with prefix.
int title_matches(const std::string& prefix, const std::vector<std::string>& titles);
// True when list holds an entry equal to text.
bool already_found(const std::string& text, const std::vector<std::string>& list);

std::ostream& operator<<(std::ostream& os, const WZQueryResult& result);
