/*
 * Collects the values of one protocol keyword in arrival order; values past the caller's limit are
 * dropped without notice.
 */
#include "LibProcess/process/wzkeywordmatch.h"

WZKeywordMatch::WZKeywordMatch(const std::string& keyword)
    : m_keyword(keyword)
{
}

bool WZKeywordMatch::operator==(const WZKeywordMatch& other) const
{
    return m_keyword == other.m_keyword && m_results == other.m_results;
}

void WZKeywordMatch::add_result(const std::string& value, size_t limit)
{
    if (m_results.size() < limit)
        m_results.push_back(value);
}
