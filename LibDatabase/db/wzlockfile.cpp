#include "LibDatabase/db/wzlockfile.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const std::string C_LockExtension = ".dblock";

// Whether a lock file that names no holder (empty, or not of the lock's
// form: a process killed between making it and writing it) still has one.
// The lock facility holds a lock of the system (flock) on its file from the
// moment it makes it, so a holder still writing it is seen; a file that
// cannot even be opened has no holder to be seen.
bool unnamed_holder_lives(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
} // namespace

WZLockFile::WZLockFile()
{
    set_defaults();
}

WZLockFile::WZLockFile(const WZLockFile& other)
{
    set_defaults();
    *this = other;
}

WZLockFile::~WZLockFile() = default;

WZLockFile& WZLockFile::operator=(const WZLockFile& other)
{
    if (this == &other)
        return *this;
    m_fileName = other.m_fileName;
    m_lockFileName = other.m_lockFileName;
    return *this;
}

bool WZLockFile::operator==(const WZLockFile& other) const
{
    return m_fileName == other.m_fileName && m_lockFileName == other.m_lockFileName;
}

void WZLockFile::set_defaults()
{
    m_fileName.clear();
    m_lockFileName.clear();
    m_lock.reset();
}

int WZLockFile::lock(const std::string& fileName, bool force)
{
    m_lock.reset();
    m_fileName = fileName;
    m_lockFileName = WZDatabase::get_cache_name(fileName, true) + C_LockExtension;
    std::string folder = wz_dirname(m_lockFileName);
    if (folder.size() > 1)
        folder.pop_back(); // named without its trailing separator
    // A lock that cannot be made at all (no folder can be made there, or the
    // folder refuses the file) is no lock held elsewhere: forcing cannot
    // help, and the user must learn which folder is at fault.
    const auto cannot_create = [&](int line) {
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, line),
                         "Could not create the lock file of %s in the folder %s.", m_fileName.c_str(), folder.c_str());
    };
    if (!QDir().mkpath(QString::fromStdString(folder)))
        return cannot_create(__LINE__);
    m_lock.reset(new QLockFile(QString::fromStdString(m_lockFileName)));
    // A lock file is never taken as stale because of its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return WZErrC_ok;
    if (m_lock->error() != QLockFile::LockFailedError)
        return cannot_create(__LINE__);
    // A lock file naming a process of this host that has ended is taken
    // over by the facility itself; one that names no holder at all is left
    // to it, and would ask the user at every start: it is stale as well.
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock->getLockInfo(&pid, &host, &application) && !unnamed_holder_lives(m_lockFileName)) {
        m_lock->removeStaleLockFile();
        if (m_lock->tryLock(0))
            return WZErrC_ok;
    }
    if (!force)
        return WZErrC_FileOpen;
    m_lock->removeStaleLockFile();
    if (m_lock->tryLock(0))
        return WZErrC_ok;
    return wzwarning(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__),
                     "Could not lock %s: its lock file %s is held by another process.", m_fileName.c_str(),
                     m_lockFileName.c_str());
}

int WZLockFile::unlock()
{
    if (m_lock)
        m_lock->unlock();
    set_defaults();
    return WZErrC_ok;
}

void WZLockFile::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLockFile", os, indent);
    d.add_entry("m_fileName", m_fileName);
    d.add_entry("m_lockFileName", m_lockFileName);
}

std::ostream& operator<<(std::ostream& os, const WZLockFile& lockFile)
{
    lockFile.dump(os, 0);
    return os;
}
