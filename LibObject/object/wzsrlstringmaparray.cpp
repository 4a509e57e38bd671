#include "LibObject/object/wzsrlstringmaparray.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wzextract.h"

#include <istream>
#include <iterator>
#include <ostream>

WZSrlStringMapArray::WZSrlStringMapArray(WZPtrArrayIndex<std::string, std::string>& bound, bool forceUnique)
    : m_array(bound)
    , m_forceUnique(forceUnique)
{
}

WZSrlStringMapArray::WZSrlStringMapArray(const WZSrlStringMapArray& other)
    : WZSrl(other)
    , m_array(other.m_array)
    , m_forceUnique(other.m_forceUnique)
{
}

WZSrlStringMapArray& WZSrlStringMapArray::operator=(const WZSrlStringMapArray& other)
{
    m_forceUnique = other.m_forceUnique;
    return *this;
}

int WZSrlStringMapArray::start_read()
{
    m_array.clear();
    return WZErrC_ok;
}

int WZSrlStringMapArray::read(std::istream& in)
{
    // The whole entry: a line break in a value is escaped in the file, so
    // the value text may hold one and must not end at it.
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name;
    std::string value;
    wz_tag_value(line, '=', name, value);
    // The index keeps one element per name: a repeated name replaces the
    // earlier value (in its place, or at the end when unique names are forced).
    if (m_forceUnique && m_array.contains(name))
        m_array.remove_value(name);
    m_array.add(new std::string(value), name);
    return WZErrC_ok;
}

int WZSrlStringMapArray::write(std::ostream& out, int index) const
{
    if (index < 0 || index >= m_array.size())
        return wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, __LINE__), "Array index %d out of bounds %d.", index,
                       m_array.size());
    out << m_array.tag(index) << '=';
    if (const std::string* value = m_array[index])
        out << *value;
    return WZErrC_ok;
}

void WZSrlStringMapArray::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZSrlStringMapArray", out, indent);
    dump.add_entry("m_forceUnique", m_forceUnique ? "1" : "0");
    dump.write_heading("Base Class");
    WZSrl::dump(out, indent + 1);
}
