/*
 * Decodes one 12-byte TIFF directory entry at a time from a memory buffer into a tag, a type and a
 * single value. WZExifEntry::read takes the fixed fields through the static readers and then, by
 * the type, fills the text, the integer or the floating-point member; the others stay at their
 * defaults. The number readers check no bounds, so the caller guarantees the 12 bytes, while a
 * position taken from the entry itself goes through inside before it is read.
 */
#include "LibImage/exif/wzexifentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <cstdint>
#include <ostream>
#include <sstream>

namespace {
// TIFF field types.
enum FieldType {
    C_Byte = 1,
    C_Ascii = 2,
    C_Short = 3,
    C_Long = 4,
    C_Rational = 5,
    C_Undefined = 7,
    C_SLong = 9,
    C_SRational = 10
};

// The value field of an entry holds a value of up to this many bytes.
const int C_ValueFieldBytes = 4;
// Two 32-bit numbers, so a rational never fits the value field and is reached through the offset.
const int C_RationalBytes = 8;

// Whether [start, start + length) lies inside a buffer of size bytes. All
// in 64 bits: offsets and counts come from the file, and a start below the
// buffer or a sum that wraps must not pass.
bool inside(int64_t start, int64_t length, int64_t size)
{
    // The last test subtracts instead of adding, so nothing can overflow once start lies between 0
    // and size. With size 100, start 96 takes a length of 4 (4 <= 4) and refuses 5.
    return start >= 0 && length >= 0 && start <= size && length <= size - start;
}
} // namespace

WZExifEntry::WZExifEntry()
{
    set_defaults();
}

WZExifEntry::WZExifEntry(const WZExifEntry& other) = default;
WZExifEntry::~WZExifEntry() = default;
WZExifEntry& WZExifEntry::operator=(const WZExifEntry& other) = default;

bool WZExifEntry::operator==(const WZExifEntry& other) const
{
    return m_tag == other.m_tag && m_format == other.m_format && m_value == other.m_value && m_valueI == other.m_valueI
           && m_valueD == other.m_valueD && m_offset == other.m_offset;
}

void WZExifEntry::set_defaults(bool)
{
    m_tag = C_UnknownTag;
    m_format = 0;
    m_value.clear();
    m_valueI = 0;
    m_valueD = 0.0;
    m_offset = 0;
}

int WZExifEntry::read_int16(const unsigned char* buffer, int64_t pos, bool littleEndian)
{
    const unsigned char* p = buffer + pos;
    // The bytes promote to int before the shift, so the result runs from 0 to 65535. The bytes 01
    // 12 give 274 in big-endian order and 4609 in little-endian.
    return littleEndian ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
}

int WZExifEntry::read_int32(const unsigned char* buffer, int64_t pos, bool littleEndian)
{
    const unsigned char* p = buffer + pos;
    // Put together unsigned, because a byte of 128 or more shifted by 24 does not fit a signed
    // int.
    const uint32_t value = littleEndian ? (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)
                                           | (uint32_t(p[3]) << 24))
                                        : ((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8)
                                           | uint32_t(p[3]));
    return static_cast<int32_t>(value);
}

double WZExifEntry::read_double(const unsigned char* buffer, int64_t pos, bool littleEndian)
{
    const int numerator = read_int32(buffer, pos, littleEndian);
    const int denominator = read_int32(buffer, pos + 4, littleEndian);
    if (denominator < 1)
        return 0.0;
    return static_cast<double>(numerator) / denominator;
}

std::string WZExifEntry::read_string(const unsigned char* buffer, int64_t valuePos, int count, int64_t tiffStart,
                                     int64_t offset, int64_t bufferSize)
{
    if (count < 1)
        return std::string();
    // 5 bytes or more turn the value field into an offset from the TIFF header: 20 bytes at offset
    // 100 with tiffStart 30 begin at 130.
    const int64_t start = count <= C_ValueFieldBytes ? valuePos : tiffStart + offset;
    if (!inside(start, count, bufferSize))
        return std::string();
    std::string text;
    text.reserve(static_cast<size_t>(count));
    for (int64_t i = start; i < start + count; ++i) {
        const unsigned char c = buffer[i];
        if (c != 0 && c != '\r')
            text += static_cast<char>(c);
    }
    return text;
}

int WZExifEntry::read(const unsigned char* buffer, int64_t pos, bool littleEndian, int64_t tiffStart,
                      int64_t bufferSize)
{
    // Without the reset, an object read into again would keep the previous entry's value of
    // another type.
    set_defaults(true);
    m_tag = read_int16(buffer, pos, littleEndian);
    m_format = read_int16(buffer, pos + 2, littleEndian);
    const int count = read_int32(buffer, pos + 4, littleEndian);
    const int64_t valuePos = pos + 8;
    // Taken before the type is looked at, so for a value stored in the field itself m_offset is
    // just those four bytes as a number.
    m_offset = read_int32(buffer, valuePos, littleEndian);
    switch (m_format) {
    case C_Byte:
        m_valueI = buffer[valuePos];
        break;
    case C_Ascii:
        m_value = read_string(buffer, valuePos, count, tiffStart, m_offset, bufferSize);
        break;
    case C_Short:
        // A short fills the first two bytes of the field in either byte order: big-endian 00 06 00
        // 00 gives 6, where reading all four would give 393216. Only the first value is taken,
        // whatever count says.
        m_valueI = read_int16(buffer, valuePos, littleEndian);
        break;
    case C_Long:
        m_valueI = read_int32(buffer, valuePos, littleEndian);
        break;
    case C_Rational:
        if (inside(tiffStart + m_offset, C_RationalBytes, bufferSize))
            m_valueD = read_double(buffer, tiffStart + m_offset, littleEndian);
        break;
    case C_Undefined:
    case C_SLong:
    case C_SRational:
        break; // the tag is kept; no value is taken
    default:
        // m_format keeps the refused type, so a dump still shows it.
        m_tag = C_UnknownTag;
        break;
    }
    return WZErrC_ok;
}

std::ostream& WZExifEntry::dump(std::ostream& os, int indent) const
{
    WZDump d("WZExifEntry", os, indent);
    d.add_entry("m_tag", std::to_string(m_tag));
    d.add_entry("m_format", std::to_string(m_format));
    d.add_entry("m_value", m_value);
    d.add_entry("m_valueI", std::to_string(m_valueI));
    // The stream keeps small numbers readable: 0.00001 shows as 1e-05, where std::to_string would
    // give 0.000010 and lose anything below six decimals.
    std::ostringstream value;
    value << m_valueD;
    d.add_entry("m_valueD", value.str());
    d.add_entry("m_offset", std::to_string(m_offset));
    return d.write();
}

std::ostream& operator<<(std::ostream& os, const WZExifEntry& entry)
{
    return entry.dump(os, 0);
}
