#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// One entry of a TIFF image file directory, decoded. The readers take the
// file's bytes, a position and the byte order ("II" little-endian, "MM"
// big-endian); the caller makes sure the bytes they read lie in the buffer.
// Values stored elsewhere in the block (texts over 4 bytes, rationals) are
// read only when they lie wholly inside the buffer, whatever the offsets
// and counts of a crafted file say.
class WZExifEntry
{
public:
    // The tag of an entry whose field type the reader does not take.
    static constexpr int C_UnknownTag = 255;

    WZExifEntry();
    WZExifEntry(const WZExifEntry& other);
    virtual ~WZExifEntry();
    WZExifEntry& operator=(const WZExifEntry& other);
    bool operator==(const WZExifEntry& other) const;
    void set_defaults(bool base = true);

    // The unsigned 16-bit number at pos.
    static int read_int16(const unsigned char* buffer, int64_t pos, bool littleEndian);
    // The 32-bit number at pos, signed.
    static int read_int32(const unsigned char* buffer, int64_t pos, bool littleEndian);
    // A rational at pos: numerator / denominator, 0.0 for a denominator
    // below 1.
    static double read_double(const unsigned char* buffer, int64_t pos, bool littleEndian);
    // An ASCII value: count bytes from the value field at valuePos when
    // count is 1 to 4, else from tiffStart + offset; empty for a count below
    // 1 or a range not wholly inside the buffer. Zero bytes and carriage
    // returns are dropped.
    static std::string read_string(const unsigned char* buffer, int64_t valuePos, int count, int64_t tiffStart,
                                   int64_t offset, int64_t bufferSize);

    // Decodes the 12-byte entry at pos; always WZErrC_ok. A field type the
    // reader does not take marks the entry with C_UnknownTag.
    int read(const unsigned char* buffer, int64_t pos, bool littleEndian, int64_t tiffStart, int64_t bufferSize);

    int get_tag() const { return m_tag; }
    int get_format() const { return m_format; }
    const std::string& get_value() const { return m_value; }
    int get_value_int() const { return m_valueI; }
    double get_value_double() const { return m_valueD; }
    int64_t get_offset() const { return m_offset; }

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    int m_tag;
    int m_format;
    std::string m_value;
    int m_valueI;
    double m_valueD;
    // The value-or-offset field read as a signed 32-bit number.
    int64_t m_offset;
};

std::ostream& operator<<(std::ostream& os, const WZExifEntry& entry);
