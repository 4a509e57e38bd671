#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

// A frequency table of double values (compared exactly), in the order in
// which the values were first added, with mode, extremes, weighted average
// and rank queries.
class WZStatSet
{
public:
    WZStatSet();
    WZStatSet(const WZStatSet& other);
    virtual ~WZStatSet();

    WZStatSet& operator=(const WZStatSet& other);
    // The same entries, in the same order.
    bool operator==(const WZStatSet& other) const;
    // Changes nothing.
    void set_defaults(bool base = true);

    // Adds n to the count of the entry holding exactly this value, or appends
    // the entry (value, n).
    void add(double value, int n);

    // The value with the highest count above 0 (the earliest among equals);
    // 0 when none qualifies.
    double mode() const;
    // The largest double for an empty set.
    double get_minimum() const;
    // The lowest double for an empty set.
    double get_maximum() const;
    // Sum of count x value over the sum of the counts; 0 for an empty set,
    // the undivided sum when the counts add up to 0.
    double get_average() const;
    // 1 plus the counts of the entries below (above) the value.
    int rank_low(double value) const;
    int rank_high(double value) const;

    int size() const { return static_cast<int>(m_entry.size()); }

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    std::vector<std::pair<double, int>> m_entry;
};

std::ostream& operator<<(std::ostream& os, const WZStatSet& set);
