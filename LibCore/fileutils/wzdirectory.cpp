/*
 * Lists a folder's entries as a flat array of file objects, optionally through its sub-folders.
 * load() empties the array, splits the stored filter into patterns and hands both to
 * load_contents(), which appends entries and calls itself for each sub-folder. One set of
 * canonical paths is shared by the whole recursion and stops link loops. The look-up methods read
 * what the last load left and never touch the disk.
 */
#include "LibCore/fileutils/wzdirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <sstream>

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"

WZDirectory::WZDirectory()
    : m_file(true)
{
}

WZDirectory::WZDirectory(const std::string& path)
    : WZFile(path)
    , m_file(true)
{
}

WZDirectory::WZDirectory(const WZDirectory& other)
    : WZFile(other)
    , m_file(true)
{
    *this = other;
}

WZDirectory::~WZDirectory() = default;

WZDirectory& WZDirectory::operator=(const WZDirectory& other)
{
    if (this != &other) {
        WZFile::operator=(other);
        m_filter = other.m_filter;
        m_file = other.m_file; // each listed entry copied as a WZFile value
    }
    return *this;
}

// Order counts: the same entries in another order compare unequal. Entries are compared by
// WZFile's non-virtual operator, so a listed folder counts by path, times and size only.
bool WZDirectory::operator==(const WZDirectory& other) const
{
    if (!WZFile::operator==(other) || m_filter != other.m_filter || m_file.size() != other.m_file.size())
        return false;
    for (int i = 0; i < m_file.size(); ++i)
        if (!(*m_file[i] == *other.m_file[i]))
            return false;
    return true;
}

void WZDirectory::set_defaults(bool base)
{
    // With base false the path and its attributes stay, and only the filter and the list are
    // emptied.
    if (base)
        WZFile::set_defaults(true);
    m_filter.clear();
    m_file.clear();
}

std::ostream& WZDirectory::dump(std::ostream& os, int indent) const
{
    WZDump dumper("WZDirectory", os, indent);
    dumper.add_entry("m_filter", m_filter, -1);
    for (int i = 0; i < m_file.size(); ++i) {
        std::ostringstream entry;
        m_file[i]->dump(entry, 0);
        dumper.add_entry("m_file", entry.str(), i);
    }
    dumper.write_heading("Base Class", -1);
    WZFile::dump(dumper.get_stream(), dumper.get_indent() + 1);
    return os;
}

bool WZDirectory::is_directory() const
{
    return true;
}

int WZDirectory::load(const std::string& filter, bool recursive)
{
    m_filter = filter;
    return load(recursive);
}

int WZDirectory::load(bool recursive)
{
    // Entries of an earlier load go here, so pointers handed out by the get_file methods must not
    // be kept across a load.
    m_file.clear();
    std::vector<std::string> patterns = wz_tokenise(m_filter, ',');
    for (std::string& pattern : patterns)
        wz_elim_whitespace(pattern, true, true, true, true);
    std::set<std::string> visited;
    // The starting folder counts as visited from the outset: a link inside it that leads back to
    // it is listed but not entered.
    const QString canonical = QFileInfo(QString::fromStdString(m_pathName)).canonicalFilePath();
    if (!canonical.isEmpty())
        visited.insert(canonical.toStdString());
    return load_contents(m_pathName, patterns, recursive, visited);
}

int WZDirectory::load_contents(const std::string& folder, const std::vector<std::string>& patterns, bool recursive,
                               std::set<std::string>& visited)
{
    const QDir dir(QString::fromStdString(folder));
    QStringList nameFilters;
    for (const std::string& pattern : patterns)
        nameFilters << QString::fromStdString(pattern);

    // The patterns apply to folder names too. With "*.txt", a folder holding a.txt and sub/b.txt
    // yields a.txt and then sub/b.txt, while sub itself is not listed.
    const QFileInfoList entries = dir.entryInfoList(nameFilters, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const std::string path = entry.filePath().toStdString();
        if (entry.isDir())
            m_file.push_back(new WZDirectory(path));
        else
            m_file.push_back(new WZFile(path));
    }
    if (!recursive)
        return WZErrC_ok;

    // Sub-folders are read again without the patterns, since one whose own name does not match may
    // still hold matching files.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& sub : folders) {
        // Each folder is entered once, however many links lead to it.
        const std::string canonical = sub.canonicalFilePath().toStdString();
        if (canonical.empty() || !visited.insert(canonical).second)
            continue;
        WZ_RETURN_ON_WARN(load_contents(sub.filePath().toStdString(), patterns, recursive, visited));
    }
    return WZErrC_ok;
}

int WZDirectory::get_nfiles() const
{
    return m_file.size();
}

WZFile* WZDirectory::get_file_by_index(int index) const
{
    if (index < 0 || index >= m_file.size())
        return nullptr;
    return m_file[index];
}

// Stored paths are cleaned ones, so asking for "dir//a.txt" does not find the entry "dir/a.txt".
WZFile* WZDirectory::get_file_by_pathname(const std::string& path) const
{
    for (WZFile* file : m_file)
        if (file->get_pathname() == path)
            return file;
    return nullptr;
}
