#include "LibImage/exif/wzimageexif.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibImage/exif/wzexifentry.h"
#include "LibImage/exif/wzrawimage.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

// Allocated while static objects are initialised, so the codes are run-time values: they cannot be
// case labels, and a static initialiser elsewhere must not count on them.
int WZImageExif::WZErrC_NotJPEG = get_wzerror()->allocate_code("WZErrC_NotJPEG", "This is not a JPEG image.");
int WZImageExif::WZErrC_InvalidEXIF = get_wzerror()->allocate_code(
    "WZErrC_InvalidEXIF", "The EXIF information in this image is missing or corrupt.");

namespace {
// Tags of IFD0 kept in the record.
const int C_TagDescription = 270;
const int C_TagOrientation = 274;
const int C_TagDateTime = 306;
const int C_TagArtist = 315;
const int C_TagCopyright = 33432;

// Offsets from the APP1 marker.
const int64_t C_TiffFromMarker = 10;
// The length counts its own 2 bytes, the 6 of the "Exif" identifier and the 8 of the TIFF header:
// 2 + 6 + 8 = 16.
const int C_MinSegmentLength = 16;
const int C_TiffMagic = 42;
// A tag (2), a type (2), a count (4) and a value or offset (4).
const int C_IfdEntryBytes = 12;
// The entry count (2) and the next directory's offset (4) around the entries.
const int C_IfdFrameBytes = 6;
const int C_DateLength = 19;

// The caller passes its own __LINE__, so the warning's location tells which check refused the
// file, though the text is the same for all.
int corrupt(const WZRawImage& raw, int line)
{
    return wzwarning(WZImageExif::WZErrC_InvalidEXIF, wzlocation(__FILE__, line), "The EXIF data in %s is corrupt.",
                     raw.get_name().c_str());
}

std::string trimmed(std::string text)
{
    // text is a copy, so the stored field keeps its padding; blanks, tabs and line breaks inside
    // the text stay.
    wz_elim_whitespace(text, /*tabs=*/false, /*line_breaks=*/false, /*leading=*/true, /*trailing=*/true);
    return text;
}

// The number the text starts with at pos, read within width characters.
int number_at(const std::string& text, size_t pos, size_t width = std::string::npos)
{
    // substr throws for a pos beyond the end of the text; parse_date's length test comes first and
    // covers its highest position, 17.
    return wz_text_to_integer<int>(std::string_view(text).substr(pos, width));
}
} // namespace

WZImageExif::WZImageExif()
{
    set_defaults();
}

WZImageExif::WZImageExif(const WZImageExif& other) = default;
WZImageExif::~WZImageExif() = default;
WZImageExif& WZImageExif::operator=(const WZImageExif& other) = default;

bool WZImageExif::operator==(const WZImageExif& other) const
{
    return m_orientation == other.m_orientation && m_date == other.m_date && m_description == other.m_description
           && m_location == other.m_location && m_artist == other.m_artist && m_copyright == other.m_copyright
           && m_keywords == other.m_keywords && m_exif == other.m_exif;
}

void WZImageExif::set_defaults(bool)
{
    m_orientation = C_NoOrientation;
    m_date.set_blank();
    m_description.clear();
    m_location.clear();
    m_artist.clear();
    m_copyright.clear();
    m_keywords.clear();
    m_exif.clear();
}

int WZImageExif::validate_jpeg(const WZRawImage& raw)
{
    const unsigned char* data = raw.get_data();
    if (data == nullptr)
        return wzwarning(WZErrC_NullPointer, wzlocation(__FILE__, __LINE__), "Null pointer for image data.");
    const int64_t size = raw.get_size();
    // The end marker must be the very last two bytes, so a file with anything after it is refused.
    if (size < 5 || data[0] != 0xFF || data[1] != 0xD8 || data[size - 2] != 0xFF || data[size - 1] != 0xD9)
        return wzwarning(WZErrC_NotJPEG, wzlocation(__FILE__, __LINE__), "This is not a JPEG image.");
    return WZErrC_ok;
}

int WZImageExif::read_exif_section(const WZRawImage& raw, int64_t ifdPos, int64_t tiffStart, bool littleEndian,
                                   WZPtrArray<WZExifEntry>& entries)
{
    const int64_t size = raw.get_size();
    if (ifdPos < 0 || ifdPos + C_IfdFrameBytes >= size)
        return corrupt(raw, __LINE__);
    const unsigned char* data = raw.get_data();
    const int64_t count = WZExifEntry::read_int16(data, ifdPos, littleEndian);
    // Tested before the loop, this is what gives WZExifEntry::read its 12 bytes per entry. 10
    // entries need 6 + 120 = 126 bytes from ifdPos on; count is at most 65535, so the product is
    // small for 64 bits.
    if (ifdPos + C_IfdFrameBytes + C_IfdEntryBytes * count > size)
        return corrupt(raw, __LINE__);
    for (int64_t k = 0; k < count; ++k) {
        auto* entry = new WZExifEntry;
        // The array gets the entry before it is filled, so no path leaves it without a holder.
        entries.add(entry);
        entry->read(data, ifdPos + 2 + C_IfdEntryBytes * k, littleEndian, tiffStart, size);
    }
    return WZErrC_ok;
}

int WZImageExif::read(const std::string& path)
{
    WZRawImage raw;
    int ret = WZ_PASS_ON(raw.read_file(path));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(validate_jpeg(raw));
    if (iswzwarn(ret))
        return ret;

    const unsigned char* data = raw.get_data();
    const int64_t size = raw.get_size();
    // A plain scan for the first FF E1, not a walk along the segments.
    int64_t a = -1;
    for (int64_t i = 0; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xE1) {
            a = i;
            break;
        }
    }
    if (a < 0 || a + 3 >= size)
        return WZErrC_ok; // a JPEG without EXIF is no error

    // Big-endian whatever byte order the TIFF header names further on: 01 2C gives 300.
    const int64_t length = (int64_t(data[a + 2]) << 8) | data[a + 3];
    // The length counts from a + 2. Once this test is passed a + 18 <= size, so the whole TIFF
    // header, a + 10 to a + 17, can be read.
    if (length < C_MinSegmentLength || a + 2 + length > size)
        return corrupt(raw, __LINE__);
    // memcmp takes in the two zero bytes, at which a string comparison would stop.
    if (a + C_TiffFromMarker >= size || std::memcmp(data + a + 4, "Exif\0\0", 6) != 0)
        return corrupt(raw, __LINE__);
    if (a + 17 >= size)
        return corrupt(raw, __LINE__);
    const int64_t t = a + C_TiffFromMarker;
    bool littleEndian = false;
    if (data[t] == 'I' && data[t + 1] == 'I')
        littleEndian = true;
    else if (!(data[t] == 'M' && data[t + 1] == 'M'))
        return corrupt(raw, __LINE__);
    if (WZExifEntry::read_int16(data, t + 2, littleEndian) != C_TiffMagic)
        return corrupt(raw, __LINE__);
    // Unsigned in the file.
    const int64_t ifdOffset = static_cast<uint32_t>(WZExifEntry::read_int32(data, t + 4, littleEndian));
    // The offset counts from t, not from the start of the file: with t = 30, an offset of 8 puts
    // the directory at 38.
    if (ifdOffset < 4 || t + ifdOffset >= size)
        return corrupt(raw, __LINE__);

    WZPtrArray<WZExifEntry> entries; // owns the entries
    ret = WZ_PASS_ON(read_exif_section(raw, t + ifdOffset, t, littleEndian, entries));
    if (iswzwarn(ret))
        return ret;

    // No step from here on returns a warning, so the fields are not left half updated by one. When
    // a tag occurs twice, the later entry wins.
    for (int i = 0; i < entries.size(); ++i) {
        const WZExifEntry& entry = *entries[i];
        switch (entry.get_tag()) {
        case C_TagDescription:
            m_description = entry.get_value();
            break;
        case C_TagOrientation:
            m_orientation = entry.get_value_int();
            break;
        case C_TagDateTime:
            m_date = parse_date(entry.get_value());
            break;
        case C_TagArtist:
            m_artist = entry.get_value();
            break;
        case C_TagCopyright:
            m_copyright = entry.get_value();
            break;
        default:
            break; // other tags, and entries of types not taken
        }
    }
    return WZErrC_ok;
}

int WZImageExif::write(const std::string& path)
{
    return wzerror(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Cannot write EXIF data for %s yet.",
                   path.c_str());
}

int WZImageExif::clone_metadata(const std::string& from, const std::string& to)
{
    return wzerror(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Cannot clone EXIF data from %s to %s yet.",
                   from.c_str(), to.c_str());
}

int WZImageExif::get_rotation() const
{
    // The orientations of each pair, 3 and 4, 5 and 6, 7 and 8, differ only in mirroring and so
    // share a turn. 1, 2 and C_NoOrientation need none.
    switch (m_orientation) {
    case 3:
    case 4:
        return 2;
    case 5:
    case 6:
        return 1;
    case 7:
    case 8:
        return 3;
    default:
        return 0;
    }
}

void WZImageExif::set_rotation(int quarterTurns)
{
    // Stores the unmirrored orientation of each turn, so get_rotation gives the same number back:
    // 1 stores 6, which reads as 1. A mirrored picture loses its mirroring, as 5 becomes 6. Any
    // number other than 1 to 3 stores upright.
    switch (quarterTurns) {
    case 1:
        m_orientation = 6;
        break;
    case 2:
        m_orientation = 3;
        break;
    case 3:
        m_orientation = 8;
        break;
    default:
        m_orientation = 1;
        break;
    }
}

WZDate WZImageExif::get_date(int zone) const
{
    // A blank date stays blank in every zone.
    if (m_date.is_blank())
        return m_date;
    // The fields as the date shows them in its own zone, set in the given one.
    std::istringstream fields(m_date.to_string("%Y %m %d %H %M %S"));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    fields >> year >> month >> day >> hour >> minute >> second;
    WZDate date;
    // set_date counts months and days from zero, the text from one: 15 July 2024 goes in as 2024,
    // 6, 14. The stream reads decimal, so "08" is 8 and not a broken octal number.
    date.set_date(year, month - 1, day - 1, hour, minute, second, 0, zone);
    return date;
}

std::string WZImageExif::get_description() const
{
    return trimmed(m_description);
}

std::string WZImageExif::get_location() const
{
    return trimmed(m_location);
}

std::string WZImageExif::get_artist() const
{
    return trimmed(m_artist);
}

std::string WZImageExif::get_copyright() const
{
    return trimmed(m_copyright);
}

std::string WZImageExif::get_keywords() const
{
    return trimmed(m_keywords);
}

void WZImageExif::set_description(const std::string& text)
{
    m_description = pad_field(m_description, text);
}

void WZImageExif::set_location(const std::string& text)
{
    m_location = pad_field(m_location, text);
}

void WZImageExif::set_artist(const std::string& text)
{
    m_artist = pad_field(m_artist, text);
}

void WZImageExif::set_copyright(const std::string& text)
{
    m_copyright = pad_field(m_copyright, text);
}

void WZImageExif::set_keywords(const std::string& text)
{
    m_keywords = pad_field(m_keywords, text);
}

WZDate WZImageExif::parse_date(const std::string& text)
{
    WZDate date;
    date.set_blank();
    // After this, "2024:07:15 09:30:05" gives 2024, 6, 14, 9, 30, 5. The separators are stepped
    // over by position and not compared.
    if (text.size() < C_DateLength)
        return date;
    // Year, hour and second have a fixed width; month, day and minute run
    // to the next non-digit.
    date.set_date(number_at(text, 0, 4), number_at(text, 5) - 1, number_at(text, 8) - 1, number_at(text, 11, 2),
                  number_at(text, 14), number_at(text, 17, 2), 0, WZDate::C_GMT);
    return date;
}

std::string WZImageExif::write_date(const WZDate& date)
{
    // Prints the date's fields with no zone beside them. A four-digit year makes 19 characters,
    // the least that parse_date takes.
    return date.to_string("%Y:%m:%d %H:%M:%S");
}

std::ostream& WZImageExif::dump(std::ostream& os, int indent) const
{
    // m_exif is left out here, although operator== compares it.
    WZDump d("WZImageExif", os, indent);
    d.add_entry("m_orientation", std::to_string(m_orientation));
    std::ostringstream date;
    date << m_date;
    d.add_entry("m_date", date.str());
    d.add_entry("m_description", m_description);
    d.add_entry("m_location", m_location);
    d.add_entry("m_artist", m_artist);
    d.add_entry("m_copyright", m_copyright);
    d.add_entry("m_keywords", m_keywords);
    return d.write();
}

std::string pad_field(const std::string& field, const std::string& text)
{
    std::string padded = text;
    // The test also keeps the unsigned subtraction from wrapping. A 10-byte field and "Sea" give 3
    // letters and 7 blanks; a longer text is kept whole and the field grows. Lengths are in bytes,
    // so a UTF-8 letter outside ASCII counts as two or more.
    if (padded.size() < field.size())
        padded.append(field.size() - padded.size(), ' ');
    return padded;
}

std::ostream& operator<<(std::ostream& os, const WZImageExif& exif)
{
    return exif.dump(os, 0);
}
