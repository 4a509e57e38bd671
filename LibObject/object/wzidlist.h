#pragma once

#include "LibObject/object/wzid.h"

#include <iosfwd>
#include <vector>

// Ordered list of identifiers with set-like adding: an identifier that an
// element already matches (WZId::compare, wildcards on either side) is not added.
class WZIdList
{
public:
    typedef std::vector<WZId>::iterator iterator;
    typedef std::vector<WZId>::const_iterator const_iterator;
    typedef std::vector<WZId>::reverse_iterator reverse_iterator;
    typedef std::vector<WZId>::const_reverse_iterator const_reverse_iterator;

    WZIdList();
    WZIdList(const WZIdList& other);
    virtual ~WZIdList();
    WZIdList& operator=(const WZIdList& other);
    void set_defaults(bool base = true);

    bool operator==(const WZIdList& other) const;
    bool operator!=(const WZIdList& other) const;

    void clear();
    int size() const;
    void add(const WZId& id);
    void add(int id, int seq, int group);
    void insert(const WZId& id);
    void append(const WZIdList& other);
    void set_ids(const std::vector<int>& ids);
    std::vector<int> get_ids() const;
    bool is_marked(const WZId& id) const;
    bool is_marked(int id, int seq, int group) const;
    int index_of(const WZId& id) const;
    void remove(const WZId& id);
    void remove(int id, int seq, int group);
    WZId pop();
    const WZId& first() const;
    int first_id() const;
    int first_sequence() const;
    const WZId& operator[](int index) const;
    int sequence(int index) const;
    void replace(WZId id, int index);

    iterator begin() { return m_ids.begin(); }
    iterator end() { return m_ids.end(); }
    const_iterator begin() const { return m_ids.begin(); }
    const_iterator end() const { return m_ids.end(); }
    const_iterator cbegin() const { return m_ids.cbegin(); }
    const_iterator cend() const { return m_ids.cend(); }
    reverse_iterator rbegin() { return m_ids.rbegin(); }
    reverse_iterator rend() { return m_ids.rend(); }
    const_reverse_iterator rbegin() const { return m_ids.rbegin(); }
    const_reverse_iterator rend() const { return m_ids.rend(); }
    const_reverse_iterator crbegin() const { return m_ids.crbegin(); }
    const_reverse_iterator crend() const { return m_ids.crend(); }

    virtual void dump(std::ostream& out, int indent) const;

private:
    std::vector<WZId> m_ids;
};

std::ostream& operator<<(std::ostream& out, const WZIdList& list);

Q_DECLARE_METATYPE(WZIdList)
