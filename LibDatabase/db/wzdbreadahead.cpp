#include "LibDatabase/db/wzdbreadahead.h"

#include "LibCore/fileutils/wzfilein.h"
#include "LibDatabase/db/wzdbreadpace.h"

#include <iterator>
#include <sys/stat.h>

WZDBReadAhead WZDBReadAhead::of_file(const std::string& path)
{
    WZDBReadAhead ahead;
    ahead.m_path = path;
    Stamp before;
    if (!stamp_of(path, before))
        return ahead;
    WZFileIn file(path, WZDBReadPace::question());
    if (!file.is_open())
        return ahead;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A read that failed or was stopped, or a file written or replaced
    // while it was read, holds nothing: the load reads the file itself.
    Stamp after;
    if (file.failure() != 0 || !stamp_of(path, after) || !(after == before)
        || static_cast<off_t>(text.size()) != after.size)
        return ahead;
    ahead.m_text = std::move(text);
    ahead.m_stamp = after;
    ahead.m_held = true;
    return ahead;
}

bool WZDBReadAhead::still_the_file() const
{
    Stamp now;
    return m_held && stamp_of(m_path, now) && now == m_stamp;
}

bool WZDBReadAhead::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modifiedSec == other.modifiedSec
           && modifiedNsec == other.modifiedNsec && changedSec == other.changedSec && changedNsec == other.changedNsec;
}

bool WZDBReadAhead::stamp_of(const std::string& path, Stamp& stamp)
{
    struct stat status = {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSec = status.st_mtim.tv_sec;
    stamp.modifiedNsec = status.st_mtim.tv_nsec;
    stamp.changedSec = status.st_ctim.tv_sec;
    stamp.changedNsec = status.st_ctim.tv_nsec;
    return true;
}
