#pragma once

#include <cstdint>
#include <string>

// The size of a picture file, read once when made: a file that cannot be
// read gives 0 by 0.
class WZImageInformation
{
public:
    explicit WZImageInformation(const std::string& file);

    const std::string& get_file() const { return m_file; }
    std::int64_t get_width() const { return m_width; }
    std::int64_t get_height() const { return m_height; }

private:
    std::string m_file;
    std::int64_t m_width;
    std::int64_t m_height;
};
