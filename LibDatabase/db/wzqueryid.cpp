/*
 * Keeps the ids of the objects that make up one row of a query's result. WZQuery::join adds one id
 * per bound object, in the order of binding, and WZQuery::fill_cells later goes through them by
 * position and looks each object up in the database again. A row thus holds ids and no pointers to
 * objects.
 */
#include "LibDatabase/db/wzqueryid.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <ostream>
#include <sstream>

static WZObjectPreReg s_preRegWZQueryId("WZQueryId", &WZQueryId::create_wzobject);

WZQueryId::WZQueryId()
{
    set_defaults(false);
}

WZQueryId::WZQueryId(const WZQueryId& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZQueryId::~WZQueryId() = default;

WZQueryId& WZQueryId::operator=(const WZQueryId& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_id = other.m_id;
    return *this;
}

bool WZQueryId::operator==(const WZQueryId& other) const
{
    return WZObject::operator==(other) && m_id == other.m_id;
}

void WZQueryId::set_defaults(bool all)
{
    if (all)
        WZObject::set_defaults(true);
    m_id.clear();
    register_wzobject();
}

int WZQueryId::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZQueryId>(out, source, "WZQueryId");
}

void WZQueryId::register_wzobject()
{
    register_objectname("WZQueryId", &WZQueryId::create_wzobject);
}

void WZQueryId::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryId", os, indent);
    for (size_t i = 0; i < m_id.size(); ++i) {
        std::ostringstream id;
        id << m_id[i];
        // The entries share one name, so the position is passed along to tell them apart.
        d.add_entry("m_id", id.str(), static_cast<int>(i));
    }
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryId& rowId)
{
    rowId.dump(os, 0);
    return os;
}

int WZQueryId::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "i", WZSrlValueVector<WZId>(m_id)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

// Appends without looking for duplicates, so the positions follow the order of the calls; the
// result is always WZErrC_ok.
int WZQueryId::add_id(const WZId& id)
{
    m_id.push_back(id);
    return WZErrC_ok;
}

int WZQueryId::get_nids() const
{
    return static_cast<int>(m_id.size());
}

WZId WZQueryId::get_id_no(int index) const
{
    // An index outside the list, such as 0 on an empty row, gives an id made of three -1 values
    // instead of reading beyond the vector.
    if (index < 0 || index >= get_nids())
        return WZId(-1, -1, -1);
    return m_id[static_cast<size_t>(index)];
}

int WZQueryId::clear_ids()
{
    m_id.clear();
    return WZErrC_ok;
}
