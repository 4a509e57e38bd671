/*
 * Detects changes to an object by keeping a copy and comparing the serialised text of both on
 * request. record_baseline must run first; is_modified then writes both objects out, so a query
 * costs far more than a flag test. The copy is owned here, the watched object is only pointed to.
 */
#include "LibObject/object/wzmodobject.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzobjectindexentry.h"

WZModObject::WZModObject()
    : m_watched(nullptr)
    , m_baseline(nullptr)
{
}

WZModObject::WZModObject(const WZModObject& other)
    : WZModObject()
{
    *this = other;
}

WZModObject::~WZModObject()
{
    delete m_baseline;
}

WZModObject& WZModObject::operator=(const WZModObject& other)
{
    // Self-assignment would otherwise delete the baseline before cloning it.
    if (this == &other)
        return *this;
    delete m_baseline;
    m_baseline = other.m_baseline != nullptr ? other.m_baseline->clone_class() : nullptr;
    m_watched = other.m_watched;
    return *this;
}

bool WZModObject::operator==(const WZModObject& other) const
{
    // With a baseline missing, only two nulls are equal; the watched pointers are not compared.
    if (m_baseline == nullptr || other.m_baseline == nullptr)
        return m_baseline == other.m_baseline;
    return m_baseline->derived_compare(*other.m_baseline, 0);
}

void WZModObject::set_defaults(bool)
{
    delete m_baseline;
    m_baseline = nullptr;
    m_watched = nullptr;
}

int WZModObject::record_baseline(WZObject* object)
{
    // Dropped first, so after a null object or failed clone is_modified answers true.
    delete m_baseline;
    m_baseline = nullptr;
    if (object == nullptr)
        return wzerror(WZErrC_NullPointer, wzlocation(__FILE__, __LINE__), "%s", "Null pointer supplied.");
    try {
        m_baseline = object->clone_class();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, wzlocation(__FILE__, __LINE__));
    }
    if (m_baseline == nullptr) {
        wzsysinfo_append(wzlocation(__FILE__, __LINE__), "");
        return wz_failed_value(WZErrC_NullPointer);
    }
    // Passes the object's state through its text, the same form is_modified compares.
    WZ_RETURN_ON_WARN(m_baseline->derived_assign(*object, 0));
    m_watched = object;
    return WZErrC_ok;
}

bool WZModObject::is_modified() const
{
    if (m_watched == nullptr || m_baseline == nullptr)
        return true;
    // derived_compare is also false when either text cannot be written, which therefore counts as
    // modified.
    return !m_baseline->derived_compare(*m_watched, 0);
}

void WZModObject::print(FILE* out, int indent) const
{
    std::fprintf(out, "%sWZModObject Object:\n", WZObjectIndexEntry::indentation(indent).c_str());
}
