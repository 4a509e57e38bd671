#pragma once

#include <iosfwd>
#include <map>

// Counts occurrences of integer keys.
class WZCountSet
{
public:
    // The argument is kept unchanged and read by nothing else.
    explicit WZCountSet(int size = 0);
    WZCountSet(const WZCountSet& other);
    virtual ~WZCountSet();

    // Copies the counts only.
    WZCountSet& operator=(const WZCountSet& other);
    // The same keys with the same counts.
    bool operator==(const WZCountSet& other) const;
    // Removes all counts.
    void set_defaults(bool base = true);

    // Adds n to the key's count (a new key starts at n).
    void add(int key, int n);
    // The key's count, 0 for a key not present.
    int count(int key) const;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    [[maybe_unused]] int m_size;
    std::map<int, int> m_count;
};

std::ostream& operator<<(std::ostream& os, const WZCountSet& set);
