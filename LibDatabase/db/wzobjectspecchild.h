#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// One child slot of a specification: the member tag the members hang
// under, the spec they have and the one a new member gets, and whether the
// slot is mandatory, an array, or filled when its parent is created. The
// ids of the two specs are resolved by the database and not stored.
class WZObjectSpecChild : public WZObject
{
public:
    WZObjectSpecChild(const std::string& specName = std::string(), const std::string& defaultSpec = std::string(),
                      const std::string& memberTag = std::string(), bool mandatory = false, bool array = false,
                      bool addCreate = false, int lineNo = -1);
    WZObjectSpecChild(const WZObjectSpecChild& other);
    ~WZObjectSpecChild() override;
    WZObjectSpecChild& operator=(const WZObjectSpecChild& other);
    bool operator==(const WZObjectSpecChild& other) const;
    bool operator!=(const WZObjectSpecChild& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    const std::string& get_spec_name() const { return m_specName; }
    const std::string& get_default_spec() const { return m_defaultSpecName; }
    const std::string& get_member_tag() const { return m_memberTag; }
    int get_spec_id() const { return m_specId; }
    void set_spec_id(int id) { m_specId = id; }
    int get_defaultspecid() const { return m_defaultSpecId; }
    void set_defaultspecid(int id) { m_defaultSpecId = id; }
    int get_lineno() const { return m_lineNo; }
    bool is_mandatory() const { return m_mandatory; }
    bool is_array() const { return m_array; }
    bool is_add_create() const { return m_addCreate; }

private:
    int m_specId;
    std::string m_specName;
    int m_defaultSpecId;
    std::string m_defaultSpecName;
    std::string m_memberTag;
    bool m_mandatory;
    bool m_array;
    bool m_addCreate;
    int m_lineNo;
};

std::ostream& operator<<(std::ostream& os, const WZObjectSpecChild& child);
