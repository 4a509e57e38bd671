/*
 * Loads a whole file into one heap buffer that the object owns, with its size and path beside it.
 * Copying duplicates the bytes, so no two objects share a buffer. m_data is null until a read
 * succeeds, while an empty file that was read has a buffer and size 0.
 */
#include "LibImage/exif/wzrawimage.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <cstring>
#include <fstream>
#include <new>
#include <ostream>

WZRawImage::WZRawImage()
    : m_size(0)
{
    set_defaults();
}

WZRawImage::WZRawImage(const WZRawImage& other)
    : WZRawImage()
{
    *this = other;
}

WZRawImage::~WZRawImage() = default;

WZRawImage& WZRawImage::operator=(const WZRawImage& other)
{
    // In a self-assignment the reset below would free the very bytes to be copied.
    if (this == &other)
        return *this;
    m_data.reset();
    m_size = other.m_size;
    if (other.m_data) {
        m_data.reset(new unsigned char[static_cast<size_t>(other.m_size)]);
        std::memcpy(m_data.get(), other.m_data.get(), static_cast<size_t>(other.m_size));
    }
    m_name = other.m_name;
    return *this;
}

bool WZRawImage::operator==(const WZRawImage& other) const
{
    // Both buffers must be present or both absent before memcmp is reached.
    if (m_size != other.m_size || m_name != other.m_name || !m_data != !other.m_data)
        return false;
    return !m_data || std::memcmp(m_data.get(), other.m_data.get(), static_cast<size_t>(m_size)) == 0;
}

void WZRawImage::set_defaults(bool)
{
    m_data.reset();
    m_size = 0;
    m_name.clear();
}

int WZRawImage::read_file(const std::string& path)
{
    set_defaults();
    m_name = path;
    std::ifstream in(path, std::ios::binary);
    // A folder opens as a stream too, but has no size to read.
    if (!in || wz_dir_exists(path))
        return wzwarning(WZErrC_FileRead, wzlocation(__FILE__, __LINE__), "Cannot read %s.", path.c_str());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    std::unique_ptr<unsigned char[]> data;
    if (size >= 0) {
        // nothrow turns a file too big for memory into the warning below. The extra byte is
        // neither set nor counted in m_size.
        data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size) + 1]);
        in.seekg(0, std::ios::beg);
    }
    if (size < 0 || !data || !in.read(reinterpret_cast<char*>(data.get()), size)) {
        // This clears m_name as well, so the message takes the path from the argument.
        set_defaults();
        return wzwarning(WZErrC_FileRead, wzlocation(__FILE__, __LINE__), "Cannot read %s.", path.c_str());
    }
    m_data = std::move(data);
    m_size = size;
    return WZErrC_ok;
}

std::ostream& WZRawImage::dump(std::ostream& os, int indent) const
{
    WZDump d("WZRawImage", os, indent);
    d.add_entry("m_size", std::to_string(m_size));
    d.add_entry("m_name", m_name);
    return d.write();
}

std::ostream& operator<<(std::ostream& os, const WZRawImage& image)
{
    return image.dump(os, 0);
}
