/*
 * Holds one registry record as plain values that are copied, compared and reset member by member,
 * and prints it as indented text. The create function is a bare function pointer, so copies share
 * it and nothing has to be released.
 */
#include "LibObject/object/wzobjectindexentry.h"

// The id -1 stands for no position; the registry's find_id answers null for it.
WZObjectIndexEntry::WZObjectIndexEntry()
    : m_classId(-1)
    , m_createFn(nullptr)
{
}

WZObjectIndexEntry::WZObjectIndexEntry(int classId, const std::string& className, WZCreateFn createFn)
    : m_classId(classId)
    , m_className(className)
    , m_createFn(createFn)
{
}

WZObjectIndexEntry::WZObjectIndexEntry(const WZObjectIndexEntry& other)
    : m_classId(other.m_classId)
    , m_className(other.m_className)
    , m_createFn(other.m_createFn)
{
}

WZObjectIndexEntry::~WZObjectIndexEntry() = default;

WZObjectIndexEntry& WZObjectIndexEntry::operator=(const WZObjectIndexEntry& other)
{
    if (this != &other) {
        m_classId = other.m_classId;
        m_className = other.m_className;
        m_createFn = other.m_createFn;
    }
    return *this;
}

bool WZObjectIndexEntry::operator==(const WZObjectIndexEntry& other) const
{
    // Two entries with the same id and name still differ when their create functions do.
    return m_classId == other.m_classId && m_className == other.m_className && m_createFn == other.m_createFn;
}

void WZObjectIndexEntry::set_defaults(bool)
{
    m_classId = -1;
    m_className.clear();
    m_createFn = nullptr;
}

std::string WZObjectIndexEntry::indentation(int indent)
{
    // Clamped before the cast, since a negative level would become a huge size_t: -3 gives no
    // spaces, 250 gives 400.
    if (indent < 0)
        indent = 0;
    if (indent > 100)
        indent = 100;
    return std::string(static_cast<size_t>(indent) * 4, ' ');
}

void WZObjectIndexEntry::print(FILE* out, int indent) const
{
    const std::string pad = indentation(indent);
    std::fprintf(out, "%sWZObjectIndexEntry Object:\n", pad.c_str());
    std::fprintf(out, "%s ID   = %d\n", pad.c_str(), m_classId);
    std::fprintf(out, "%s Name = %s\n", pad.c_str(), m_className.c_str());
}
