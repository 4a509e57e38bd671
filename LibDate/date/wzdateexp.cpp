/*
 * Holds a list of date terms and runs it on a base date. Each level of evaluate_at() works on its
 * own broken-down copy and lets the terms change it in turn. A group is passed to a deeper level
 * one alternative at a time, and a Fixed term that is not met sends the run back to the first term
 * of its range. Passes are limited for each level, and one step count is shared by all levels.
 */
#include "LibDate/date/wzdateexp.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateutils.h"

#include <ostream>

namespace {

// Counted afresh in each call of evaluate_at(), so nested groups multiply it; the shared step
// count limits the total.
const int C_MaxPasses = 1000;
const int C_MaxGroupDepth = 64;

} // namespace

WZDateExp::WZDateExp() = default;

WZDateExp::WZDateExp(const WZDateExp& other) = default;

WZDateExp::~WZDateExp() = default;

WZDateExp& WZDateExp::operator=(const WZDateExp& other) = default;

bool WZDateExp::operator==(const WZDateExp& other) const
{
    return m_term == other.m_term && m_relative == other.m_relative;
}

void WZDateExp::set_defaults(bool)
{
    m_term.clear();
    m_relative.clear();
}

void WZDateExp::add_term(WZDateExpTerm::E_Type type, int value, const std::string& tag)
{
    add_term(WZDateExpTerm(type, value, tag));
}

void WZDateExp::add_term(const WZDateExpTerm& term)
{
    m_term.push_back(term);
    if (term.get_type() == WZDateExpTerm::Relative)
        m_relative = term.get_tag();
}

void WZDateExp::add_exp(const WZDateExp& other)
{
    // Goes through add_term() so that a Relative term of the other expression also updates
    // m_relative. The loop reads one list while it appends to the other, so the two must be
    // different objects.
    for (const WZDateExpTerm& term : other.m_term)
        add_term(term);
}

WZDate WZDateExp::apply(const WZDate& base, const WZRepeatConfig* config) const
{
    WZDateDetails details;
    if (base.is_ok())
        details.set_date(base, WZDate::C_OriginalTime);
    else
        details.set_date(WZDateUtils::now(), WZDate::C_DefaultTime);
    return evaluate(details, config, 0, size());
}

WZDate WZDateExp::evaluate(const WZDateDetails& details, const WZRepeatConfig* config, int from, int to) const
{
    long steps = 0;
    const WZDate result = evaluate_at(details, config, from, to, 0, steps);
    return steps > C_MaxSteps ? WZDate::C_Invalid : result;
}

WZDate WZDateExp::evaluate_at(const WZDateDetails& details, const WZRepeatConfig* config, int from, int to, int depth,
                              long& steps) const
{
    // Groups nest by recursion; a nesting no one writes by hand (only a
    // hostile or broken text) would exhaust the stack.
    if (depth > C_MaxGroupDepth)
        return WZDate::C_Invalid;
    // Once the steps are used up every level returns at once; the caller
    // gives the invalid date.
    if (steps > C_MaxSteps)
        return WZDate::C_Invalid;
    // Thanks to the copy, an alternative that is not taken leaves the caller's fields untouched.
    WZDateDetails d(details);
    const WZDate reference = d.get_date(WZDate::C_OriginalTime);
    int passes = C_MaxPasses;
    int i = from;
    while (i < to) {
        const WZDateExpTerm& term = m_term[static_cast<size_t>(i)];
        if (term.get_type() == WZDateExpTerm::GroupStart) {
            // Split the group into its alternatives [start, end).
            std::vector<std::pair<int, int>> alternatives;
            // Only separators at nesting 0 split the group; an inner group stays whole and is
            // split by the deeper call. With the terms ( A | B ) at 0 to 4 the ranges are [1, 2)
            // and [3, 4). Empty alternatives are dropped.
            int start = i + 1;
            int j = i + 1;
            int nesting = 0;
            bool closed = false;
            for (; j < to; ++j) {
                const WZDateExpTerm::E_Type type = m_term[static_cast<size_t>(j)].get_type();
                if (type == WZDateExpTerm::GroupStart) {
                    ++nesting;
                } else if (type == WZDateExpTerm::GroupEnd) {
                    if (nesting == 0) {
                        closed = true;
                        break;
                    }
                    --nesting;
                } else if (type == WZDateExpTerm::GroupOr && nesting == 0) {
                    if (j > start)
                        alternatives.emplace_back(start, j);
                    start = j + 1;
                }
            }
            // Also adds the last alternative of a group that has no end term: it then runs up to
            // `to`.
            if (j > start)
                alternatives.emplace_back(start, j);
            const WZDate current = d.get_date(WZDate::C_OriginalTime);
            for (const auto& alternative : alternatives) {
                const WZDate result = evaluate_at(d, config, alternative.first, alternative.second, depth + 1, steps);
                if (steps > C_MaxSteps)
                    return WZDate::C_Invalid;
                // The first alternative that leads to a later date wins and the rest are not
                // tried. If none does, d stays as it was.
                if (result > current) {
                    d.set_date(result, WZDate::C_OriginalTime);
                    break;
                }
            }
            if (!closed)
                break;
            // i now stands on the GroupEnd term, which term.apply() passes over without effect.
            i = j;
            continue;
        }
        const int result = term.apply(d, config, &steps);
        if (steps > C_MaxSteps)
            return WZDate::C_Invalid;
        if (iswzwarn(result))
            return WZDate::C_Blank;
        if (result == WZErrC_okNotFinished) {
            const WZDate reached = d.get_date(WZDate::C_OriginalTime);
            // d keeps its fields for the next pass: from 15 January, "day 0, +1 month, Fixed"
            // tries 1 February, then 1 March. Fixed alone on a Saturday makes no progress, so that
            // day is returned and the terms after it do not run. The pass limit is needed because
            // Tomorrow with Fixed reaches the same day on every pass.
            if (reference < reached && --passes > 0) {
                i = from;
                continue;
            }
            return reached;
        }
        ++i;
    }
    return d.get_date(WZDate::C_OriginalTime);
}

std::string WZDateExp::to_string() const
{
    std::string text;
    const WZDateExpTerm::E_Type none = WZDateExpTerm::E_TypeCount;
    for (size_t i = 0; i < m_term.size(); ++i) {
        // A term's text depends on its neighbours: hour 9 before minute 5 gives " 9" and ":05",
        // while an hour alone is spelled out.
        const WZDateExpTerm::E_Type previous = i > 0 ? m_term[i - 1].get_type() : none;
        const WZDateExpTerm::E_Type next = i + 1 < m_term.size() ? m_term[i + 1].get_type() : none;
        text += m_term[i].to_string(previous, next);
    }
    return text;
}

void WZDateExp::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateExp", out, indent);
    dump.add_entry("m_relative", m_relative);
    for (size_t i = 0; i < m_term.size(); ++i) {
        dump.write_heading("m_term", static_cast<int>(i));
        m_term[i].dump(dump.get_stream(), dump.get_indent() + 1);
    }
}

std::ostream& operator<<(std::ostream& out, const WZDateExp& exp)
{
    exp.dump(out, 0);
    return out;
}
