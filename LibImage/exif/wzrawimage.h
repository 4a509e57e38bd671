#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

// One file's bytes held in memory, as read by the EXIF reader.
class WZRawImage
{
public:
    WZRawImage();
    WZRawImage(const WZRawImage& other);
    virtual ~WZRawImage();
    WZRawImage& operator=(const WZRawImage& other);
    // Compares the sizes, the bytes and the names.
    bool operator==(const WZRawImage& other) const;
    // Frees the bytes: size 0, no buffer, no name.
    void set_defaults(bool base = true);

    // Reads the whole file at path. WZErrC_ok; a file that cannot be opened
    // gives the warning WZErrC_FileRead "Cannot read <path>." with the name
    // kept; one that cannot be read whole gives the same warning with the
    // object reset.
    int read_file(const std::string& path);

    int64_t get_size() const { return m_size; }
    const unsigned char* get_data() const { return m_data.get(); }
    const std::string& get_name() const { return m_name; }

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    int64_t m_size;
    std::unique_ptr<unsigned char[]> m_data;
    std::string m_name;
};

std::ostream& operator<<(std::ostream& os, const WZRawImage& image);
