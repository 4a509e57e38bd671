/*
 * Counts how often each value occurs and answers its queries by walking the whole table. The
 * entries stay in the order of their first add, which decides ties in mode and takes part in
 * equality. Counts are plain ints that add sums without checking their sign, so an entry can fall
 * to 0 and still stay in the table.
 */
#include "LibCore/values/wzstatset.h"

#include "LibCore/diagnostics/wzdump.h"

#include <limits>
#include <sstream>

WZStatSet::WZStatSet() = default;

WZStatSet::WZStatSet(const WZStatSet& other)
    : m_entry(other.m_entry)
{
}

WZStatSet::~WZStatSet() = default;

WZStatSet& WZStatSet::operator=(const WZStatSet& other)
{
    m_entry = other.m_entry;
    return *this;
}

bool WZStatSet::operator==(const WZStatSet& other) const
{
    return m_entry == other.m_entry;
}

void WZStatSet::set_defaults(bool)
{
}

void WZStatSet::add(double value, int n)
{
    for (auto& entry : m_entry) {
        // The exact comparison keeps 0.3 and 0.1 + 0.2 as separate entries.
        if (entry.first == value) {
            entry.second += n;
            return;
        }
    }
    m_entry.emplace_back(value, n);
}

double WZStatSet::mode() const
{
    double best = 0;
    int bestCount = 0;
    for (const auto& entry : m_entry) {
        // The strict comparison keeps the earliest of equal counts, and starting from 0 rules out
        // entries whose count is 0 or less.
        if (entry.second > bestCount) {
            best = entry.first;
            bestCount = entry.second;
        }
    }
    return best;
}

double WZStatSet::get_minimum() const
{
    double minimum = std::numeric_limits<double>::max();
    // The counts are not looked at, so an entry with count 0 still takes part in the extremes.
    for (const auto& entry : m_entry) {
        if (entry.first < minimum)
            minimum = entry.first;
    }
    return minimum;
}

double WZStatSet::get_maximum() const
{
    // lowest() is the most negative double; min() would be the smallest positive one and would
    // hide negative values.
    double maximum = std::numeric_limits<double>::lowest();
    for (const auto& entry : m_entry) {
        if (entry.first > maximum)
            maximum = entry.first;
    }
    return maximum;
}

double WZStatSet::get_average() const
{
    double sum = 0;
    long counts = 0;
    for (const auto& entry : m_entry) {
        sum += entry.second * entry.first;
        counts += entry.second;
    }
    // The values 2 (three times) and 5 (once) give 11 / 4 = 2.75.
    return counts == 0 ? sum : sum / static_cast<double>(counts);
}

int WZStatSet::rank_low(double value) const
{
    // Equal values share a rank, and the value need not be in the table. With 10 counted twice and
    // 20 and 30 once each, rank_low(20) is 3 and rank_high(20) is 2.
    int rank = 1;
    for (const auto& entry : m_entry) {
        if (entry.first < value)
            rank += entry.second;
    }
    return rank;
}

int WZStatSet::rank_high(double value) const
{
    int rank = 1;
    for (const auto& entry : m_entry) {
        if (entry.first > value)
            rank += entry.second;
    }
    return rank;
}

std::ostream& WZStatSet::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZStatSet", os, indent);
    for (size_t i = 0; i < m_entry.size(); ++i) {
        std::ostringstream text;
        text << m_entry[i].first << "," << m_entry[i].second;
        dumper.add_entry("m_entry", text.str(), static_cast<int>(i));
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZStatSet& set)
{
    return set.dump(os, 0);
}
