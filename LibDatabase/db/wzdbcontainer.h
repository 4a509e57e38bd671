#pragma once

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbcontainerbase.h"
#include "LibDatabase/db/wzdbobject.h"

#include <sstream>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// The members of a container in the order they were added, with an index
// from object id to member. Adding an object twice lists it twice; a second
// object under an id already indexed takes over the index entry. Owns
// nothing.
//
// The id index is brought up to date only when it is asked: a load adds
// every object of the document to its containers and seldom looks one up
// by id, so an add costs a push onto two vectors instead of a hash node.
// The ids are kept as they were when added (an object's id may change
// after), and the index takes them in order, so the latest still wins.
template <class T>
class WZDBMemberIndex
{
public:
    int size() const { return static_cast<int>(m_list.size()); }
    bool empty() const { return m_list.empty(); }
    T* operator[](int index) const { return m_list[static_cast<size_t>(index)]; }
    // The member at index, null outside the list.
    T* get(int index) const { return index < 0 || index >= size() ? nullptr : m_list[static_cast<size_t>(index)]; }
    // The member indexed under id, null when none.
    T* find_value(int id) const
    {
        catch_up();
        auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : it->second;
    }
    void add(T* object, int id)
    {
        m_list.push_back(object);
        m_ids.push_back(id);
    }
    void clear()
    {
        m_list.clear();
        m_ids.clear();
        m_index.clear();
        m_indexed = 0;
    }
    typename std::vector<T*>::const_iterator begin() const { return m_list.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_list.end(); }
    // The id under which the member at index is indexed, -1 when none.
    int tag(int index) const
    {
        catch_up();
        const T* object = get(index);
        for (const auto& entry : m_index)
            if (entry.second == object)
                return entry.first;
        return -1;
    }

private:
    // Indexes the members added since the last lookup.
    void catch_up() const
    {
        for (; m_indexed < m_list.size(); ++m_indexed)
            m_index[m_ids[m_indexed]] = m_list[m_indexed];
    }

    std::vector<T*> m_list;
    std::vector<int> m_ids;
    mutable std::unordered_map<int, T*> m_index;
    mutable size_t m_indexed = 0;
};

// The children of one type T (a WZDBObject class) that an object holds
// under a container tag.
template <class T>
class WZDBContainer : public WZDBContainerBase
{
public:
    explicit WZDBContainer(const std::string& tag)
        : WZDBContainerBase(tag)
    {
    }
    WZDBContainer(const WZDBContainer& other)
        : WZDBContainerBase(other)
    {
    }
    ~WZDBContainer() override { m_object.clear(); }

    WZDBContainer& operator=(const WZDBContainer& other)
    {
        WZDBContainerBase::operator=(other);
        return *this;
    }

    bool operator==(const WZDBContainer& other) const
    {
        if (!WZDBContainerBase::operator==(other) || m_object.size() != other.m_object.size())
            return false;
        for (int i = 0; i < m_object.size(); ++i)
            if (!(*m_object[i] == *other.m_object[i]))
                return false;
        return true;
    }

    int add_object(WZDBObject* object) override
    {
        // An object of exactly the container's class (nearly every one: a
        // load adds each object of a document) needs no search of its bases.
        T* member = object != nullptr && typeid(*object) == typeid(T) ? static_cast<T*>(object)
                                                                      : dynamic_cast<T*>(object);
        if (member == nullptr)
            return wzerror(WZErrC_DynamicCast, wzlocation(__FILE__, __LINE__),
                           "Could not cast object ID %d to WZDBObject.", object ? object->get_id() : -1);
        m_object.add(member, member->get_id());
        return WZErrC_ok;
    }

    int clear() override
    {
        m_object.clear();
        return WZErrC_ok;
    }

    WZDBObject* find_member_tag(const std::string& memberTag) const override
    {
        for (T* member : m_object)
            if (member->get_member_tag() == memberTag)
                return member;
        return nullptr;
    }

    void find_all_member_tag(const std::string& memberTag, WZPtrArray<WZDBObject>& found) const override
    {
        for (T* member : m_object)
            if (member->get_member_tag() == memberTag)
                found.push_back(member);
    }

    int get_num_member_tag(const std::string& memberTag) const override
    {
        int count = 0;
        for (T* member : m_object)
            if (member->get_member_tag() == memberTag)
                ++count;
        return count;
    }

    void dump(std::ostream& os, int indent) const override
    {
        WZDump d("WZDBContainer", os, indent);
        for (int i = 0; i < m_object.size(); ++i) {
            std::ostringstream member;
            m_object[i]->dump(member, 0);
            d.add_entry("m_object", std::to_string(m_object[i]->get_id()) + "=" + member.str(), i);
        }
        d.write_heading("Base Class");
        WZDBContainerBase::dump(d.get_stream(), d.get_indent() + 1);
    }

    // The members, read directly by the class that owns the container.
    WZDBMemberIndex<T> m_object;
};
