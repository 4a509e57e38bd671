#pragma once

#include "LibDate/date/wzdateexpterm.h"

#include <iosfwd>
#include <string>
#include <vector>

class WZDate;
class WZDateDetails;
class WZRepeatConfig;

// A date expression: an ordered list of terms evaluated on a base date,
// built by the free-text parser and by recurrence rules. m_relative is the
// tag of the last Relative term added.
class WZDateExp
{
public:
    WZDateExp();
    WZDateExp(const WZDateExp& other);
    virtual ~WZDateExp();

    WZDateExp& operator=(const WZDateExp& other);
    bool operator==(const WZDateExp& other) const;
    void set_defaults(bool base = true);

    void add_term(WZDateExpTerm::E_Type type, int value, const std::string& tag = std::string());
    void add_term(const WZDateExpTerm& term);
    void add_exp(const WZDateExp& other);
    int size() const { return static_cast<int>(m_term.size()); }
    const WZDateExpTerm& get_term(int index) const { return m_term.at(index); }
    const std::string& get_relative() const { return m_relative; }

    // The work one evaluation may do, in steps: one for every term applied
    // (a Fixed term's restarts apply the terms again, and each alternative
    // of a group is evaluated on its own), and one for every day a WorkDay
    // term steps over. An ordinary expression takes tens of steps, one with
    // a Fixed term restarted a thousand times some ten thousand; nested
    // groups of restarts multiply, so that a text of forty characters held
    // the program for hours.
    static constexpr long C_MaxSteps = 100000;

    // Evaluates on the base (its own zone), or on now in the default zone
    // when the base is not ok. Groups nested more than 64 deep, and an
    // evaluation that needs more than C_MaxSteps, give the invalid date.
    WZDate apply(const WZDate& base, const WZRepeatConfig* config) const;
    WZDate evaluate(const WZDateDetails& details, const WZRepeatConfig* config, int from, int to) const;
    std::string to_string() const;

    virtual void dump(std::ostream& out, int indent) const;

private:
    // `steps` counts the steps of the whole evaluation (see C_MaxSteps).
    WZDate evaluate_at(const WZDateDetails& details, const WZRepeatConfig* config, int from, int to, int depth,
                       long& steps) const;

    std::vector<WZDateExpTerm> m_term;
    std::string m_relative;
};

std::ostream& operator<<(std::ostream& out, const WZDateExp& exp);
