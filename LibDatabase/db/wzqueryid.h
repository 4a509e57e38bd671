#pragma once

#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>
#include <vector>

// The objects one row of a query result was made from, in binding order.
class WZQueryId : public WZObject
{
public:
    WZQueryId();
    WZQueryId(const WZQueryId& other);
    ~WZQueryId() override;
    WZQueryId& operator=(const WZQueryId& other);
    bool operator==(const WZQueryId& other) const;
    bool operator!=(const WZQueryId& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    // Appends, also an id already present.
    int add_id(const WZId& id);
    int get_nids() const;
    // WZId(-1, -1, -1) outside the range.
    WZId get_id_no(int index) const;
    int clear_ids();

private:
    std::vector<WZId> m_id;
};

std::ostream& operator<<(std::ostream& os, const WZQueryId& rowId);
