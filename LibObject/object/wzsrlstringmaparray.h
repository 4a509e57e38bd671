#pragma once

#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibObject/object/wzsrl.h"

#include <string>

// Text values stored under names: one field line per element holding the
// name, "=" and the value.
class WZSrlStringMapArray : public WZSrl
{
public:
    WZSrlStringMapArray(WZPtrArrayIndex<std::string, std::string>& bound, bool forceUnique);
    WZSrlStringMapArray(const WZSrlStringMapArray& other);
    WZSrlStringMapArray& operator=(const WZSrlStringMapArray& other);

    bool handle_multiple() const override { return true; }
    int get_nentries() const override { return m_array.size(); }
    int start_read() override;
    int read(std::istream& in) override;
    int write(std::ostream& out, int index) const override;
    void dump(std::ostream& out, int indent) const override;

private:
    WZPtrArrayIndex<std::string, std::string>& m_array;
    bool m_forceUnique;
};
