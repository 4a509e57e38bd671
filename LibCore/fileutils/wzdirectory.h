#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "LibCore/fileutils/wzfile.h"
#include "LibCore/ptrarray/wzptrarray.h"

// A folder entry that lists its contents, filtered by comma-separated name
// patterns and optionally through all sub-folders, into one flat owned list
// in pre-order. Listed folders are entries of their own (not loaded).
class WZDirectory : public WZFile
{
public:
    WZDirectory();
    explicit WZDirectory(const std::string& path);
    WZDirectory(const WZDirectory& other);
    ~WZDirectory() override;

    WZDirectory& operator=(const WZDirectory& other);
    bool operator==(const WZDirectory& other) const;
    void set_defaults(bool base = true);

    std::ostream& dump(std::ostream& os, int indent) const override;
    bool is_directory() const override;

    // Replaces the list with the folder's entries that match the stored
    // filter; with `recursive` the entries of every sub-folder follow. A
    // folder already listed (by canonical path) is not entered again, so a
    // link loop ends.
    int load(bool recursive);
    int load(const std::string& filter, bool recursive);

    const std::string& get_filter() const { return m_filter; }
    void set_filter(const std::string& filter) { m_filter = filter; }

    int get_nfiles() const;
    // Null when the index is out of range.
    WZFile* get_file_by_index(int index) const;
    // The first entry whose path equals `path` byte for byte, or null.
    WZFile* get_file_by_pathname(const std::string& path) const;

private:
    int load_contents(const std::string& folder, const std::vector<std::string>& patterns, bool recursive,
                      std::set<std::string>& visited);

    std::string m_filter;
    WZPtrArray<WZFile> m_file;
};
