#include "LibDatabase/db/wzlockfile.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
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

// The lock facility makes its file exclusively, then takes a lock of the
// system (flock) on it, then writes its holder into it: between the making
// and the flock another process finds an empty file that nobody locks. So
// every lock and unlock of the lock files of one folder runs under a flock
// on the folder itself, held for the few calls it takes: whoever decides
// that a lock file names no holder decides it while no other process is
// making or letting go of one. A folder that refuses the flock (a file
// system without it) gives no guard; then no lock file is taken over.
class FolderGuard
{
public:
    explicit FolderGuard(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int locked = -1;
        while (m_fd >= 0 && (locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (m_fd >= 0 && locked != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Whether a lock file that names no holder (empty, or not of the lock's
// form: a process killed between making it and writing it) still has one.
// The lock facility holds a lock of the system (flock) on its file from the
// moment it makes it, so a holder still writing it (one of an older build
// that takes no folder guard) is seen; a file that cannot even be opened
// has no holder to be seen.
bool unnamed_holder_lives(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The folder of a lock file, named without its trailing separator.
std::string folder_of(const std::string& lockFile)
{
    std::string folder = wz_dirname(lockFile);
    if (folder.size() > 1)
        folder.pop_back();
    return folder;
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

WZLockFile::~WZLockFile()
{
    release();
}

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
    release();
    m_fileName = fileName;
    m_lockFileName = WZDatabase::get_cache_name(fileName, true) + C_LockExtension;
    const std::string folder = folder_of(m_lockFileName);
    // A lock that cannot be made at all (no folder can be made there, or the
    // folder refuses the file) is no lock held elsewhere: forcing cannot
    // help, and the user must learn which folder is at fault. The folder
    // also holds the undo base and index: it is made durably, so that a
    // power cut does not take it away with what is written into it.
    const auto cannot_create = [&](int line) {
        return wzwarning(WZErrC_FileCreate, wzlocation(__FILE__, line),
                         "Could not create the lock file of %s in the folder %s.", m_fileName.c_str(), folder.c_str());
    };
    if (iswzwarn(WZ_CATCH_VALUE(wz_create_dir(folder, true)))) {
        get_wzerror()->clear_last_error();
        return cannot_create(__LINE__);
    }
    const FolderGuard guard(folder);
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
    // Under the guard no other process is between making it and writing it.
    qint64 pid = 0;
    QString host;
    QString application;
    if (guard.held() && !m_lock->getLockInfo(&pid, &host, &application) && !unnamed_holder_lives(m_lockFileName)) {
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
    release();
    set_defaults();
    return WZErrC_ok;
}

void WZLockFile::release()
{
    if (!m_lock)
        return;
    // Letting go closes the file, then removes it: under the guard, so that
    // nobody takes the closed file over in between.
    const FolderGuard guard(folder_of(m_lockFileName));
    m_lock.reset();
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
