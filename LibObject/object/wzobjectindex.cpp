/*
 * Keeps the stored classes in one array that is searched by name and indexed by id. append gives
 * out the ids, find_name and find_id look entries up again, and wzclassindex supplies the shared
 * instance on which callers do both.
 */
#include "LibObject/object/wzobjectindex.h"

#include "LibCore/error/wzerror.h"

WZObjectIndex::WZObjectIndex()
    : m_classes(true)
{
}

// The singleton base is default-constructed, not copied; only the class list is taken over,
// through the assignment.
WZObjectIndex::WZObjectIndex(const WZObjectIndex& other)
    : WZSingleton<WZObjectIndex>()
    , m_classes(true)
{
    *this = other;
}

WZObjectIndex::~WZObjectIndex() = default;

WZObjectIndex& WZObjectIndex::operator=(const WZObjectIndex& other)
{
    if (this != &other)
        m_classes = other.m_classes;
    return *this;
}

bool WZObjectIndex::operator==(const WZObjectIndex& other) const
{
    return m_classes == other.m_classes;
}

// Emptying the list makes numbering start over, so ids obtained earlier no longer identify their
// classes.
void WZObjectIndex::set_defaults(bool)
{
    m_classes.clear();
}

int WZObjectIndex::append(const std::string& className, WZCreateFn createFn, int& classId)
{
    if (WZObjectIndexEntry* entry = m_classes.find_value(className)) {
        classId = entry->get_id();
        return WZErrC_ok;
    }
    // Taken before the add, so the id equals the new entry's position: the first class gets 0, the
    // third 2. find_id depends on this.
    classId = m_classes.size();
    m_classes.add(new WZObjectIndexEntry(classId, className, createFn), className);
    return WZErrC_ok;
}

WZObjectIndexEntry* WZObjectIndex::find_name(const std::string& className) const
{
    return m_classes.find_value(className);
}

WZObjectIndexEntry* WZObjectIndex::find_id(int classId) const
{
    // The -1 of a default entry ends here.
    if (classId < 0)
        return nullptr;
    return m_classes.get(classId);
}

void WZObjectIndex::print(FILE* out, int indent) const
{
    std::fprintf(out, "%sWZObjectIndex Object:\n", WZObjectIndexEntry::indentation(indent).c_str());
    for (const WZObjectIndexEntry* entry : m_classes)
        entry->print(out, indent + 1);
}

std::ostream& operator<<(std::ostream& out, const WZObjectIndex&)
{
    return out;
}

WZObjectIndex* wzclassindex()
{
    WZObjectIndex* index = WZObjectIndex::get_instance();
    if (index == nullptr) {
        WZObjectIndex::register_instance(new WZObjectIndex(), true);
        index = WZObjectIndex::get_instance();
    }
    return index;
}
