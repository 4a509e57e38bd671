#pragma once

#include <string>
#include <vector>

// One caller's keyword of a child's output protocol: every output line that
// begins with the keyword and a colon gives its value to the matcher, in
// output order. A run keeps at most WZProcess::C_ValueLimit values per
// matcher; later values are dropped.
class WZKeywordMatch
{
public:
    explicit WZKeywordMatch(const std::string& keyword = std::string());

    bool operator==(const WZKeywordMatch& other) const;
    bool operator!=(const WZKeywordMatch& other) const { return !(*this == other); }

    const std::string& get_keyword() const { return m_keyword; }
    const std::vector<std::string>& get_results() const { return m_results; }
    // Appends the value unless limit values are already held.
    void add_result(const std::string& value, size_t limit);
    void clear_results() { m_results.clear(); }

private:
    std::string m_keyword;
    std::vector<std::string> m_results;
};
