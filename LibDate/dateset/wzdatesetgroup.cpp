/*
 * Keeps date sets under names and passes whole-group operations on to them in index order. Slots
 * come in through add, which makes a set on first use of its name; with bulk set they wait inside
 * their set, so finish_bulk_add has to be called before the sets are read. The combined view, the
 * subtractions and the start and end queries loop over the sets as they stand at that moment, with
 * nothing cached here.
 */
#include "LibDate/dateset/wzdatesetgroup.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibDate/date/wzdateutils.h"

#include <ostream>

WZDateSetGroup::WZDateSetGroup() = default;

WZDateSetGroup::WZDateSetGroup(const WZDateSetGroup& other)
{
    set_defaults(false);
    *this = other;
}

WZDateSetGroup::~WZDateSetGroup() = default;

WZDateSetGroup& WZDateSetGroup::operator=(const WZDateSetGroup& other)
{
    if (this != &other)
        m_sets = other.m_sets;
    return *this;
}

// Order counts: two differing sets added in the opposite order make an unequal group.
bool WZDateSetGroup::operator==(const WZDateSetGroup& other) const
{
    if (m_sets.size() != other.m_sets.size())
        return false;
    for (int i = 0; i < m_sets.size(); ++i) {
        if (*m_sets[i] != *other.m_sets[i])
            return false;
    }
    return true;
}

void WZDateSetGroup::set_defaults(bool)
{
    m_sets.clear();
}

int WZDateSetGroup::add(const WZDateSlot& slot, int id, const std::string& name, bool bulk)
{
    WZDateSet* set = m_sets.find_value(name);
    if (set == nullptr) {
        set = new WZDateSet();
        m_sets.add(set, name);
    }
    if (bulk)
        set->bulk_add(slot, id);
    else
        set->add(slot, id);
    return WZErrC_ok;
}

int WZDateSetGroup::finish_bulk_add()
{
    for (int i = 0; i < m_sets.size(); ++i)
        WZ_RETURN_ON_WARN(m_sets[i]->finish_bulk_add());
    return WZErrC_ok;
}

// Null when no set has the name; unlike add, a lookup makes no set.
WZDateSet* WZDateSetGroup::get_dateset(const std::string& name)
{
    return m_sets.find_value(name);
}

const WZDateSet* WZDateSetGroup::get_dateset(const std::string& name) const
{
    return m_sets.find_value(name);
}

WZDateSet* WZDateSetGroup::get_dateset_by_index(int index) const
{
    return index >= 0 && index < m_sets.size() ? m_sets[index] : nullptr;
}

const std::string& WZDateSetGroup::get_dateset_name_by_index(int index) const
{
    // The function returns a reference, so a bad index needs an object that outlives the call.
    if (index < 0 || index >= m_sets.size())
        return C_WZEmptyString;
    return m_sets.tag(index);
}

int WZDateSetGroup::get_ndatesets() const
{
    return m_sets.size();
}

// Adds to what out already holds, so a caller who wants only this group's time passes an empty
// set.
void WZDateSetGroup::get_combined(WZDateSet& out) const
{
    for (int i = 0; i < m_sets.size(); ++i)
        out.add(*m_sets[i]);
}

int WZDateSetGroup::subtract(const WZDateSlot& cut)
{
    // The id -1 makes the cut apply to entries of every id.
    for (int i = 0; i < m_sets.size(); ++i)
        m_sets[i]->subtract(cut, -1);
    return WZErrC_ok;
}

int WZDateSetGroup::subtract(const WZDateSet& other)
{
    for (int i = 0; i < m_sets.size(); ++i)
        m_sets[i]->subtract(other);
    return WZErrC_ok;
}

WZDate WZDateSetGroup::get_start() const
{
    // Blank stands for nothing found yet, so the first set's start is taken without a comparison.
    // Starts on day 3 and day 5 give day 5.
    WZDate latest = WZDateUtils::blank_date();
    for (int i = 0; i < m_sets.size(); ++i) {
        const WZDate start = m_sets[i]->start();
        if (latest.is_blank() || latest < start)
            latest = start;
    }
    return latest;
}

WZDate WZDateSetGroup::get_end() const
{
    WZDate latest = WZDateUtils::blank_date();
    for (int i = 0; i < m_sets.size(); ++i) {
        const WZDate end = m_sets[i]->end();
        if (latest.is_blank() || latest < end)
            latest = end;
    }
    return latest;
}

void WZDateSetGroup::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZDateSetGroup", out, indent);
    for (int i = 0; i < m_sets.size(); ++i) {
        dump.write_heading(m_sets.tag(i));
        m_sets[i]->dump(dump.get_stream(), indent + 1);
    }
    dump.write_heading("Base Class");
}

std::ostream& operator<<(std::ostream& out, const WZDateSetGroup& group)
{
    group.dump(out, 0);
    return out;
}
