// The database's queries and the spec relations that query conditions ask
// about.
#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"

namespace {

const WZDBContainer<WZQuery>* query_container(const WZDatabase& db)
{
    return dynamic_cast<const WZDBContainer<WZQuery>*>(db.get_container(WZDatabase::C_QueryTag));
}

} // namespace

WZQuery* WZDatabase::create_query()
{
    return new WZQuery();
}

int WZDatabase::get_nqueries() const
{
    const WZDBContainer<WZQuery>* queries = query_container(*this);
    return queries ? queries->m_object.size() : 0;
}

WZQuery* WZDatabase::get_query_no(int index) const
{
    const WZDBContainer<WZQuery>* queries = query_container(*this);
    return queries ? queries->m_object.get(index) : nullptr;
}

WZQuery* WZDatabase::get_query_by_name(const std::string& name) const
{
    for (int i = 0; i < get_nqueries(); ++i) {
        WZQuery* query = get_query_no(i);
        if (query && query->get_name() == name)
            return query;
    }
    return nullptr;
}

int WZDatabase::parse_queries(bool goOn)
{
    int last = WZErrC_ok;
    for (int i = 0; i < get_nqueries(); ++i) {
        WZQuery* query = get_query_no(i);
        if (query == nullptr)
            continue;
        const int ret = WZ_PASS_ON(query->parse(false, nullptr));
        if (iswzerr(ret) || (iswzwarn(ret) && !goOn))
            return ret;
        if (iswzwarn(ret))
            last = ret;
    }
    return last;
}

bool WZDatabase::is_spec_derived_from(int baseId, int specId) const
{
    if (baseId == specId)
        return true;
    const WZObjectSpec* base = get_objectspec_by_id(baseId);
    const WZObjectSpec* spec = get_objectspec_by_id(specId);
    if (base == nullptr || spec == nullptr)
        return false;
    for (int i = 0; i < spec->get_ninherited(); ++i) {
        if (spec->get_inherited_by_index(i) == base->get_name())
            return true;
    }
    return false;
}
