#pragma once

#include <ostream>
#include <string>

class WZDBObject;
template <class T>
class WZPtrArray;

// The untyped face of an object's child container: the tag under which the
// owning object registers it and the lookups by member tag. The container
// never owns its members; the database's object index does.
class WZDBContainerBase
{
public:
    explicit WZDBContainerBase(const std::string& tag);
    WZDBContainerBase(const WZDBContainerBase& other);
    virtual ~WZDBContainerBase();

    virtual void dump(std::ostream& os, int indent) const;
    virtual int add_object(WZDBObject* object);
    virtual int clear();
    virtual WZDBObject* find_member_tag(const std::string& memberTag) const;
    virtual void find_all_member_tag(const std::string& memberTag, WZPtrArray<WZDBObject>& found) const;
    virtual int get_num_member_tag(const std::string& memberTag) const;

    WZDBContainerBase& operator=(const WZDBContainerBase& other);
    bool operator==(const WZDBContainerBase& other) const;
    void set_defaults(bool all);
    const std::string& get_tag() const { return m_tag; }

private:
    std::string m_tag;
};

std::ostream& operator<<(std::ostream& os, const WZDBContainerBase& container);
