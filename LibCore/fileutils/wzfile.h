#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "LibDate/date/wzdate.h"

// A snapshot of one file-system entry: its cleaned path (forward slashes), its
// creation and modification times and its size, read at construction and
// again by refresh(). A missing entry has blank times and size 0.
class WZFile
{
public:
    WZFile();
    explicit WZFile(const std::string& path);
    WZFile(const WZFile& other);
    virtual ~WZFile();

    WZFile& operator=(const WZFile& other);
    bool operator==(const WZFile& other) const;
    void set_defaults(bool base = true);

    virtual std::ostream& dump(std::ostream& os, int indent) const;
    virtual bool is_directory() const;

    void set_pathname(const std::string& path);
    const std::string& get_pathname() const { return m_pathName; }
    std::string get_filename() const;
    const WZDate& get_created() const { return m_created; }
    const WZDate& get_modified() const { return m_modified; }
    std::int64_t get_size() const { return m_size; }

    // Re-reads the attributes from the file system; always WZErrC_ok.
    int refresh();
    // Sets the access and modification times on disk, then refreshes. A
    // failure to change the times is not reported: the refreshed values show
    // what the file system holds.
    int set_times(const WZDate& access, const WZDate& modified);

protected:
    std::string m_pathName;
    WZDate m_created;
    WZDate m_modified;
    std::int64_t m_size;
};

std::ostream& operator<<(std::ostream& os, const WZFile& file);
