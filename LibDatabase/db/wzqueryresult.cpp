/*
 * Collects the output of a query run as a table with two parallel lists, one entry of m_field per
 * column and one of m_id per row. Fields, ids and cells are filled in first, then finalise splits
 * off the row labels, writes the column titles and numbers the rows; add_summary and post_process
 * work on that finished layout. Totals loop over get_nids rows and get_nfields columns, so rows
 * and ids must be added in step. Numbers are read back from the cell text and written again
 * through the locale.
 */
#include "LibDatabase/db/wzqueryresult.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzlocale.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>

// The warning text in add_field spells this number out, so the two must change together.
const int WZQueryResult::C_MaxFieldColumns = 10000;

namespace {
WZQueryId* single_id(int id)
{
    // The caller passes the new object on to m_id, which then owns it.
    auto* rowId = new WZQueryId;
    rowId->add_id(WZId(id, -1, -1));
    return rowId;
}

// The end of the run of sorted titles that begin with prefix, from first.
std::vector<std::string>::const_iterator prefix_end(const std::vector<std::string>& sorted,
                                                    std::vector<std::string>::const_iterator first,
                                                    const std::string& prefix)
{
    // The binary search needs all matches at the front of the range. That holds when first is the
    // lower_bound of prefix in the sorted titles: for "a-1", "a-2", "b" and prefix "a-" the run
    // goes from 0 to 2.
    return std::partition_point(first, sorted.end(),
                                [&](const std::string& title) { return match_start(prefix, title); });
}
} // namespace

bool match_start(const std::string& prefix, const std::string& text)
{
    // compare cuts the range to the length of text, so a text shorter than prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

int title_matches(const std::string& prefix, const std::vector<std::string>& titles)
{
    return static_cast<int>(
        std::count_if(titles.begin(), titles.end(), [&](const std::string& t) { return match_start(prefix, t); }));
}

bool already_found(const std::string& text, const std::vector<std::string>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

WZQueryResult::WZQueryResult()
    : m_field(true)
    , m_id(true)
{
    set_defaults(false);
}

WZQueryResult::WZQueryResult(const WZQueryResult& other)
    : WZTable(other)
    , m_field(other.m_field)
    , m_id(other.m_id)
    , m_prompt(other.m_prompt)
{
}

WZQueryResult::~WZQueryResult() = default;

WZQueryResult& WZQueryResult::operator=(const WZQueryResult& other)
{
    if (this == &other)
        return *this;
    WZTable::operator=(other);
    // The owning arrays copy their elements.
    m_field = other.m_field;
    m_id = other.m_id;
    m_prompt = other.m_prompt;
    return *this;
}

bool WZQueryResult::operator==(const WZQueryResult& other) const
{
    return WZTable::operator==(other) && m_field == other.m_field && m_id == other.m_id && m_prompt == other.m_prompt;
}

void WZQueryResult::set_defaults(bool bases)
{
    // With false the table keeps its cells although the fields and ids go; the constructor can use
    // that because its table is still new.
    if (bases)
        WZTable::set_defaults(true);
    m_field.clear();
    m_id.clear();
    m_prompt.clear();
}

void WZQueryResult::clear()
{
    m_field.clear();
    m_id.clear();
    WZTable::clear();
}

WZQueryField* WZQueryResult::get_field_no(int index) const
{
    return index < 0 || index >= m_field.size() ? nullptr : m_field[index];
}

WZQueryId* WZQueryResult::get_id_no(int index) const
{
    return index < 0 || index >= m_id.size() ? nullptr : m_id[index];
}

int WZQueryResult::add_field(const WZQueryField& field)
{
    if (!field.needs_expand()) {
        m_field.push_back(new WZQueryField(field));
        return WZErrC_ok;
    }
    if (field.get_field_type() != WZQueryField::FT_Range)
        return WZErrC_ok;
    std::vector<WZDateSlot> periods;
    // All slots are worked out and counted before the first column is added, so a refused field
    // leaves m_field unchanged.
    field.expand_dates(periods, static_cast<size_t>(C_MaxFieldColumns));
    if (static_cast<int>(periods.size()) > C_MaxFieldColumns)
        return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                          "The field %s gives more than 10000 columns.", field.get_title().c_str());
    const std::string objects = field.get_objects();
    const std::string qualifiers = field.get_qualifiers();
    // The slot's start makes the column title, with the field's title passed to to_string;
    // objects, field and qualifiers are the same for each slot.
    for (const WZDateSlot& slot : periods)
        m_field.push_back(new WZQueryField(slot.get_start().to_string(field.get_title()), objects, field.get_field(),
                                           qualifiers, slot));
    return WZErrC_ok;
}

int WZQueryResult::add_id(WZQueryId* rowId)
{
    if (rowId == nullptr)
        return wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s", "Assertion Failed: nentry != nullptr");
    m_id.push_back(rowId);
    return WZErrC_ok;
}

int WZQueryResult::finalise()
{
    // Without any field there is no row label to take: the rows go without
    // one rather than the run failing on the missing field.
    if (get_userowheaders() && !m_field.empty()) {
        // Field 0 and column 0 must go together, or titles and cells would be off by one; the
        // labels are copied before the column is removed. Fields Name and Price with a row "A",
        // "5" become the label "A" and the single column Price. Another call would take off a
        // further column.
        m_field.remove(0);
        for (int i = 0; i < get_rows(); ++i)
            set_row_header(get_entry(0, i), i);
        remove_column(0);
    }
    for (int j = 0; j < m_field.size(); ++j)
        set_column_header(WZTableEntry::plain(m_field[j]->get_title()), j);
    // Comes last so that the row headers just set get their row's id as well.
    map_row_ids();
    return WZErrC_ok;
}

void WZQueryResult::map_row_ids()
{
    for (int i = 0; i < get_rows(); ++i) {
        // The row number also serves as the index for get_id_no, as long as each row has had its
        // add_id.
        const WZId id(i, -1, -1);
        edit_row_header(i).set_id(id);
        for (int c = 0; c < get_columns(); ++c)
            edit_entry(c, i).set_id(id);
    }
}

void WZQueryResult::set_plain(const std::string& text, int column, int row)
{
    WZTableEntry entry = WZTableEntry::plain(text);
    // Gives the cell the same id map_row_ids would, so rows appended after finalise need no new
    // mapping.
    entry.set_id(WZId(row, -1, -1));
    set_entry(entry, column, row);
}

int WZQueryResult::add_summary(const std::vector<std::string>& texts, const std::string& format, E_SummaryType type,
                               bool add, int id)
{
    if (!add)
        return WZErrC_ok;
    // Taken before anything is written, so that the header and all cells land in the same new row.
    const int row = get_rows();
    size_t next = 0;
    if (get_userowheaders() && !texts.empty()) {
        WZTableEntry header = WZTableEntry::plain(texts[0]);
        header.set_id(WZId(row, -1, -1));
        set_row_header(header, row);
        next = 1;
    }
    const WZLocale* locale = wzlocale();
    // next runs ahead of j by one when texts[0] went to the row header. With row headers, three
    // fields and the texts "Sum" and "x", the header is "Sum", column 0 is "x" and columns 1 and 2
    // get totals, or stay empty for ST_Blank.
    for (int j = 0; j < get_nfields(); ++j, ++next) {
        std::string text;
        if (next < texts.size()) {
            text = texts[next];
        } else if (type == ST_Total) {
            double sum = 0;
            // The new row has no id yet and so is not summed, but an earlier summary row has one
            // and is.
            for (int r = 0; r < get_nids(); ++r)
                sum += locale->to_double(get_entry(j, r).get_text());
            text = locale->to_string(sum, format);
        }
        set_plain(text, j, row);
    }
    // Must follow the loop above, because it raises get_nids and would draw the new row into its
    // own totals.
    m_id.push_back(single_id(id));
    return WZErrC_ok;
}

int WZQueryResult::post_process(E_PostFunction function, int column, const std::string& format)
{
    if (function == PF_Cumulative)
        cumulative(column, format);
    else if (function == PF_PrefixTotals)
        prefix_totals(column, format);
    return WZErrC_ok;
}

void WZQueryResult::cumulative(int column, const std::string& format)
{
    const WZLocale* locale = wzlocale();
    // Starts one past column, and never below 1, because each cell needs a left neighbour. Going
    // left to right, that neighbour already holds the running sum: with column 1 the row 5, 2, 3,
    // 4 becomes 5, 2, 5, 9. Since sums are read back from text, any rounding by format carries on
    // to the right.
    for (int c = std::max(column + 1, 1); c < get_nfields(); ++c) {
        for (int r = 0; r < get_nids(); ++r) {
            const double sum = locale->to_double(get_entry(c - 1, r).get_text())
                               + locale->to_double(get_entry(c, r).get_text());
            edit_entry(c, r).set_text(locale->to_string(sum, format));
        }
    }
}

const std::string& WZQueryResult::row_title(int row) const
{
    return get_userowheaders() ? get_row_header(row).get_text() : get_entry(0, row).get_text();
}

void WZQueryResult::prefix_totals(int column, const std::string& format)
{
    // Fixed here, since get_nids grows with each subtotal row added further down.
    const int rows = get_nids();
    // The rows in title order: a group of one prefix is one run of them, so
    // counting a prefix is two searches, and its totals a difference of
    // running sums, never a walk over every row per prefix.
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[static_cast<size_t>(i)] = i;
    // This is the same byte order that lower_bound and prefix_end rely on; rows with equal titles
    // keep their table order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return row_title(a) < row_title(b); });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (int i : order)
        sorted.push_back(row_title(i));

    std::set<std::string> prefixes; // byte order, each once
    // Titles share few prefixes: each is counted once.
    std::unordered_map<std::string, int> counted;
    for (int i = 0; i < rows; ++i) {
        const std::string& title = row_title(i);
        int remembered = 0;
        for (size_t n = 0; n < title.size(); ++n) {
            // The cast keeps bytes above 127 inside the range that isalpha and isdigit accept.
            const unsigned char c = static_cast<unsigned char>(title[n]);
            if (std::isalpha(c) || std::isdigit(c))
                continue;
            // The prefix includes the separator at n. The -1 only marks a new entry and is
            // replaced at once by the real count.
            const auto known = counted.emplace(title.substr(0, n + 1), -1);
            const std::string& prefix = known.first->first;
            int& count = known.first->second;
            if (known.second) {
                const auto first = std::lower_bound(sorted.cbegin(), sorted.cend(), prefix);
                count = static_cast<int>(prefix_end(sorted, first, prefix) - first);
            }
            // Within one title a longer prefix covers part of the rows of a shorter one, so an
            // equal count means the same group and is skipped. "A-B-1" and "A-B-2" alone give just
            // "A-"; with "A-C" added, "A-" counts 3 and "A-B-" counts 2, and both are kept.
            if (count >= 2 && count != remembered) {
                prefixes.insert(prefix);
                remembered = count;
            }
        }
    }
    if (prefixes.empty())
        return;

    const WZLocale* locale = wzlocale();
    const int fields = get_nfields();
    const int firstSum = std::max(column, 0);
    // Running sums of each summed column over the rows in title order.
    std::vector<std::vector<double>> running(static_cast<size_t>(std::max(fields - firstSum, 0)));
    for (int j = firstSum; j < fields; ++j) {
        std::vector<double>& sums = running[static_cast<size_t>(j - firstSum)];
        // Entry k is the sum of the first k rows, hence one entry more than rows and a leading 0.
        // Values 1, 2, 3 give 0, 1, 3, 6, and the last two rows total 6 - 1 = 5.
        sums.assign(static_cast<size_t>(rows) + 1, 0.0);
        for (int k = 0; k < rows; ++k)
            sums[static_cast<size_t>(k) + 1] = sums[static_cast<size_t>(k)]
                                               + locale->to_double(
                                                   get_entry(j, order[static_cast<size_t>(k)]).get_text());
    }
    // A subtotal row's own title is its prefix, or, without row headers
    // and with sums from column 0, the total written in cell 0: only then
    // can a later prefix take in an earlier subtotal row.
    const bool subtotalsCount = !get_userowheaders() && column <= 0;
    std::vector<int> subtotalRows;

    int n = 0;
    for (const std::string& prefix : prefixes) {
        // Read anew for each prefix, as every pass appends one row.
        const int t = get_rows();
        m_id.push_back(single_id(-10 * (n + 1)));
        set_row_header(WZTableEntry::plain(prefix), t);
        // The cells left of the first summed column have no total and repeat the prefix instead.
        for (int c = 0; c < column; ++c)
            set_plain(prefix, c, t);
        const auto first = std::lower_bound(sorted.cbegin(), sorted.cend(), prefix);
        // from is the first row of the group and to is one past its last, both as positions in
        // title order, not table rows.
        const size_t from = static_cast<size_t>(first - sorted.cbegin());
        const size_t to = static_cast<size_t>(prefix_end(sorted, first, prefix) - sorted.cbegin());
        std::vector<double> sums(running.size());
        for (size_t s = 0; s < running.size(); ++s)
            sums[s] = running[s][to] - running[s][from];
        if (subtotalsCount) {
            // The running sums cover only the rows present at the start, so matching subtotal rows
            // are added one by one. A total written as "12.5" in cell 0, for example, matches a
            // later prefix "12.".
            for (int earlier : subtotalRows) {
                if (!match_start(prefix, row_title(earlier)))
                    continue;
                for (size_t s = 0; s < sums.size(); ++s)
                    sums[s] += locale->to_double(get_entry(firstSum + static_cast<int>(s), earlier).get_text());
            }
        }
        for (size_t s = 0; s < sums.size(); ++s)
            set_plain(locale->to_string(sums[s], format), firstSum + static_cast<int>(s), t);
        subtotalRows.push_back(t);
        ++n;
    }
}

void WZQueryResult::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryResult", os, indent);
    for (int i = 0; i < m_field.size(); ++i) {
        d.write_heading("m_field", i);
        // A null entry still gets its heading, so the numbering in the dump matches the array.
        if (m_field[i])
            m_field[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int i = 0; i < m_id.size(); ++i) {
        d.write_heading("m_id", i);
        if (m_id[i])
            m_id[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    for (size_t i = 0; i < m_prompt.size(); ++i)
        d.add_entry("m_prompt", m_prompt[i], static_cast<int>(i));
    d.write_heading("Base Class");
    WZTable::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryResult& result)
{
    result.dump(os, 0);
    return os;
}
