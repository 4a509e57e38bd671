#pragma once

#include "LibDate/date/wzdate.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class WZExifEntry;
class WZRawImage;
template <typename T>
class WZPtrArray;

// The metadata a camera stores in a JPEG file's EXIF block: description,
// orientation, date and time, artist and copyright, read from the first
// image file directory (IFD0). Location and keywords have fields and
// setters but no tag fills them; writing is not implemented yet.
//
// The layout read (positions from the start of the file; a is the APP1
// marker FF E1, t = a + 10 the TIFF header, from which offsets count):
//   0      FF D8                       start of image
//   a      FF E1, then the segment length L (big-endian, at least 16,
//          a + 2 + L within the file), then "Exif" 00 00
//   t      "II" or "MM" (little- or big-endian for all that follows), 42,
//          the offset of IFD0 (at least 4, within the file)
//   IFD0   the entry count n, n entries of 12 bytes, the next IFD's offset
//   end    FF D9                       end of image
// Every offset and count is checked in 64 bits against the buffer, so no
// file, however crafted, makes the reader touch memory outside it.
class WZImageExif
{
public:
    static int WZErrC_NotJPEG;
    static int WZErrC_InvalidEXIF;

    // Orientation meaning "not set" (EXIF uses 1 to 8).
    static constexpr int C_NoOrientation = 9;

    WZImageExif();
    WZImageExif(const WZImageExif& other);
    virtual ~WZImageExif();
    WZImageExif& operator=(const WZImageExif& other);
    bool operator==(const WZImageExif& other) const;
    void set_defaults(bool base = true);

    // Reads the file's EXIF block into the fields. A JPEG without one is no
    // error and changes nothing. A file that is not a JPEG gives the warning
    // WZErrC_NotJPEG "This is not a JPEG image."; a damaged block
    // WZErrC_InvalidEXIF "The EXIF data in <path> is corrupt."; fields
    // change only when the whole read succeeds, and a tag that is absent
    // keeps its field's previous value.
    int read(const std::string& path);
    // Not implemented yet: both raise WZErrC_FileWrite at error severity.
    int write(const std::string& path);
    static int clone_metadata(const std::string& from, const std::string& to);

    // WZErrC_ok for a buffer of a JPEG image (FF D8 ... FF D9); the warning
    // WZErrC_NullPointer without a buffer, WZErrC_NotJPEG otherwise.
    static int validate_jpeg(const WZRawImage& raw);
    // Appends the entries of the directory at ifdPos to entries; the warning
    // WZErrC_InvalidEXIF when the directory does not lie in the file.
    static int read_exif_section(const WZRawImage& raw, int64_t ifdPos, int64_t tiffStart, bool littleEndian,
                                 WZPtrArray<WZExifEntry>& entries);

    // Clockwise quarter turns that show the picture upright (mirroring is
    // ignored), and the orientation for such a turn.
    int get_rotation() const;
    void set_rotation(int quarterTurns);
    int64_t get_orientation() const { return m_orientation; }

    // The date's calendar fields read as a time in the given zone.
    WZDate get_date(int zone) const;
    void set_date(const WZDate& date) { m_date = date; }

    // Texts without leading and trailing blanks.
    std::string get_description() const;
    std::string get_location() const;
    std::string get_artist() const;
    std::string get_copyright() const;
    std::string get_keywords() const;
    const std::string& get_exif() const { return m_exif; }

    // Store the text padded with spaces to the field's current length, so
    // that a field written back in place never shrinks.
    void set_description(const std::string& text);
    void set_location(const std::string& text);
    void set_artist(const std::string& text);
    void set_copyright(const std::string& text);
    void set_keywords(const std::string& text);

    // "YYYY:MM:DD HH:MM:SS" in GMT; the blank date for a shorter text.
    static WZDate parse_date(const std::string& text);
    static std::string write_date(const WZDate& date);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    int64_t m_orientation;
    WZDate m_date;
    std::string m_description;
    std::string m_location;
    std::string m_artist;
    std::string m_copyright;
    std::string m_keywords;
    std::string m_exif;
};

// The text followed by spaces up to at least the field's length.
std::string pad_field(const std::string& field, const std::string& text);

std::ostream& operator<<(std::ostream& os, const WZImageExif& exif);
