#include "LibDatabase/db/wzlockfile.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnames.h"

#include "LibCore/textstr/wznumber.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// The file whose flock guards a folder that refuses a flock on itself.
const std::string C_GuardFile = ".dblock-guard";
// How often the guard looks again while another process holds the folder.
constexpr int C_GuardPoll = 20;

void real_pause(int milliseconds)
{
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

WZLockFile::Pause s_pause = nullptr;

enum class Flock { Held, Refused, Busy };

// A flock on the descriptor, waited for at most C_GuardWait: Refused when
// the file system has none there, Busy when another process held it all
// the while.
Flock flock_bounded(int fd)
{
    for (int waited = 0;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Flock::Held;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Flock::Refused;
        if (waited >= WZLockFile::C_GuardWait)
            return Flock::Busy;
        (s_pause != nullptr ? s_pause : real_pause)(C_GuardPoll);
        waited += C_GuardPoll;
    }
}

// The lock facility makes its file exclusively, then takes a lock of the
// system (flock) on it, then writes its holder into it: between the making
// and the flock another process finds an empty file that nobody locks. So
// every lock and unlock of the lock files of one folder runs under a flock
// on the folder itself, held for the few calls it takes: whoever decides
// that a lock file names no holder decides it while no other process is
// making or letting go of one. A folder that refuses the flock is guarded by
// a flock on a file in it instead; where files refuse it too there is no
// guard, and no lock file that names no holder is taken over. The flock is
// waited for a bounded time: a process that keeps it (stuck on a slow disk,
// a tool that locks folders) leaves the guard busy, never a wait without end.
class FolderGuard
{
public:
    explicit FolderGuard(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_state = m_fd >= 0 ? flock_bounded(m_fd) : Flock::Refused;
        if (m_state == Flock::Refused) {
            close_fd();
            m_fd = ::open((folder + "/" + C_GuardFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            m_state = m_fd >= 0 ? flock_bounded(m_fd) : Flock::Refused;
        }
        if (m_state != Flock::Held)
            close_fd();
    }
    ~FolderGuard() { close_fd(); }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    bool held() const { return m_state == Flock::Held; }
    bool busy() const { return m_state == Flock::Busy; }

private:
    void close_fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    Flock m_state;
};

enum class Lives { Yes, No, Unknown };

// What a lock file says of its holder. The lock facility writes a line each:
// its process id, its program's name, its host name, the machine's id and
// the id of the machine's boot (the last two may be missing); lock() adds
// the process's start time (older lock files lack it).
struct Holder
{
    // The file read and its text, so that what is taken away is this file.
    struct stat file
    {};
    std::string text;
    bool read = false;
    // A process id is there.
    bool named = false;
    // It names this machine: whether its process lives can be checked.
    bool here = false;
    // Provably ended: a boot of this machine that has ended, a process id
    // that is gone, or one now used by another process (another program,
    // or the same program started at another time).
    bool ended = false;
    // Whether a lock of the system (flock) is held on the file: the lock
    // facility holds one from the moment it makes the file to the moment
    // it lets go of it. No also for a file that cannot be opened (no holder
    // to be seen); Unknown where the file system refuses flock.
    Lives flocked = Lives::No;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The program a process runs, as the lock facility names it (the file name
// of its executable); empty when that cannot be read.
std::string program_of(long long pid)
{
    std::string path = WZProcessInfo::executable(pid);
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return wz_filename(path);
}

Holder holder_of(const std::string& path)
{
    Holder holder;
    // Without waiting: a named pipe at the lock's name would hold the open
    // until a writer came. What is no file is no lock's record.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return holder;
    char buffer[4096];
    ssize_t size = 0;
    holder.read = ::fstat(fd, &holder.file) == 0 && S_ISREG(holder.file.st_mode);
    while (holder.read && (size = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0 || holder.text.size() > 65536)
            holder.read = false;
        else
            holder.text.append(buffer, static_cast<size_t>(size));
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    holder.flocked = locked == 0 ? Lives::No : errno == EWOULDBLOCK ? Lives::Yes : Lives::Unknown;
    ::close(fd);
    const std::vector<std::string> lines = lines_of(holder.text);
    long long pid = 0;
    if (!holder.read || lines.empty() || !wz_read_whole_integer(lines[0], pid) || pid <= 0)
        return holder;
    holder.named = true;
    const std::string program = lines.size() > 1 ? lines[1] : std::string();
    const std::string host = lines.size() > 2 ? lines[2] : std::string();
    const std::string machine = lines.size() > 3 ? lines[3] : std::string();
    const std::string boot = lines.size() > 4 ? lines[4] : std::string();
    const std::string started = lines.size() > 5 ? lines[5] : std::string();
    holder.here = machine.empty() ? host.empty() || host == QSysInfo::machineHostName().toStdString()
                                  : machine == QSysInfo::machineUniqueId().toStdString();
    if (!holder.here)
        return holder;
    if (!boot.empty() && boot != QSysInfo::bootUniqueId().toStdString()) {
        holder.ended = true;
    } else if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        holder.ended = true;
    } else {
        const std::string running = program_of(pid);
        const std::string runningSince = started.empty() ? std::string() : WZProcessInfo::start_time(pid);
        holder.ended = (!program.empty() && !running.empty() && running != program)
                       || (!runningSince.empty() && runningSince != started);
    }
    return holder;
}

// A lock file this process has just made gets its start time as a line
// after the lock facility's five, so that a process that has its id later
// is not taken for its holder. A file of another form is left as it is
// (judged as an older one); so is one the line cannot be added to.
void record_start_time(const std::string& path)
{
    const std::string started = WZProcessInfo::start_time(WZProcessInfo::C_Self);
    const Holder made = holder_of(path);
    if (started.empty() || !made.read || made.text.empty() || made.text.back() != '\n'
        || std::count(made.text.begin(), made.text.end(), '\n') != 5)
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    // A line not written leaves the lock as an older build's.
    (void)wz_write_all(fd, started + "\n");
    ::close(fd);
}

// Takes away the lock file that was judged, and nothing else: it is moved
// to a name of this process, and removed only when what was moved is the
// file read, with the text read; a lock file another process made in its
// place meanwhile goes back under its name. So two processes that judged
// the same file never take away a lock one of them has just made, also
// without a guard.
bool take_away(const std::string& path, const Holder& judged)
{
    const std::string moved = path + ".ended." + std::to_string(::getpid());
    if (::rename(path.c_str(), moved.c_str()) != 0)
        return false;
    const Holder now = holder_of(moved);
    if (now.read && now.file.st_dev == judged.file.st_dev && now.file.st_ino == judged.file.st_ino
        && now.text == judged.text) {
        ::unlink(moved.c_str());
        return true;
    }
    if (::link(moved.c_str(), path.c_str()) == 0)
        ::unlink(moved.c_str());
    return false;
}

// Whether the holder of a lock file is gone, so that the file may be taken
// over. A flock held on it says its holder lives, whatever its process id
// line says: a holder in another pid namespace (a sandbox or container
// given the same cache folder) names a process id that here is another
// process, or none. A file that names no holder (empty, or not of the
// lock's form: a process killed between making it and writing it) has none
// where its flock can be taken, seen only under the folder's guard (a
// holder of this build may be between making and locking it otherwise).
bool gone(const Holder& holder, bool guarded)
{
    if (holder.flocked == Lives::Yes)
        return false;
    return holder.named ? holder.ended : guarded && holder.flocked == Lives::No;
}

// Whether it cannot be told here that the holder of a lock file lives: it
// names another machine, or no holder where flock is refused or without the
// guard.
bool unchecked(const Holder& holder, bool guarded)
{
    if (holder.flocked == Lives::Yes)
        return false;
    return holder.named ? !holder.here : !guarded || holder.flocked == Lives::Unknown;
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

const int WZLockFile::C_GuardWait = 3000;

WZLockFile::Pause WZLockFile::set_pause(Pause pause)
{
    const Pause previous = s_pause;
    s_pause = pause;
    return previous;
}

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
    return lock(WZDBNames::of(fileName), force);
}

int WZLockFile::lock(const WZDBNames& names, bool force)
{
    release();
    m_fileName = names.doc;
    m_lockFileName = names.lock;
    const std::string folder = folder_of(m_lockFileName);
    // A lock that cannot be made at all (no folder can be made there, the
    // folder refuses the file, a folder has its name) is no lock held
    // elsewhere: forcing cannot help, and the user must learn which folder
    // is at fault and why. The folder also holds the undo base and index:
    // it is made durably, so that a power cut does not take it away with
    // what is written into it.
    const std::string cannot = "Could not create the lock file of " + m_fileName + " in the folder " + folder + ".";
    const auto cannot_create = [&](int line, int cause) {
        return wz_file_failure(WZErrC_FileCreate, WZErrSeverityWarning, wzlocation(__FILE__, line), cannot, cause);
    };
    if (iswzwarn(WZ_CATCH_VALUE(wz_create_dir(folder, true)))) {
        // The folder's own failure, in words, is the user's reason.
        const std::string why = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_last_error();
        return wzsysreport(WZErrC_FileCreate, WZErrSeverityWarning, WZ_HERE, cannot,
                           cannot.substr(0, cannot.size() - 1) + ": " + why);
    }
    struct stat there
    {};
    if (::lstat(m_lockFileName.c_str(), &there) == 0 && S_ISDIR(there.st_mode))
        return cannot_create(__LINE__, EISDIR);
    const FolderGuard guard(folder);
    if (guard.busy()) {
        const std::string text = "Could not lock " + m_fileName + ": the folder " + folder
                                 + " is held by another process, which did not let go of it within "
                                 + std::to_string(C_GuardWait / 1000) + " seconds.";
        return wzsysreport(WZErrC_FileOpen, WZErrSeverityWarning, WZ_HERE, text, text);
    }
    // A program of an earlier build that has the document open holds it
    // under another name: looked at first, so that no lock of this name is
    // made only to be let go again.
    const int earlier = refuse_earlier_holder(force);
    if (earlier != WZErrC_ok)
        return earlier;
    m_lock.reset(new QLockFile(QString::fromStdString(m_lockFileName)));
    // A lock file is never taken as stale because of its age.
    m_lock->setStaleLockTime(0);
    const auto taken = [this] {
        record_start_time(m_lockFileName);
        return WZErrC_ok;
    };
    errno = 0;
    if (m_lock->tryLock(0))
        return taken();
    const int cause = errno;
    if (m_lock->error() == QLockFile::PermissionError)
        return cannot_create(__LINE__, cause != 0 ? cause : EACCES);
    if (m_lock->error() != QLockFile::LockFailedError)
        return cannot_create(__LINE__, cause);
    // The facility takes over a lock file naming a process of this host
    // that has ended only where it can take a flock on it: a lock whose
    // holder has provably ended is taken over here, on any file system.
    // One that names no holder at all would ask the user at every start: it
    // is stale as well, when under the guard no holder is seen.
    const Holder holder = holder_of(m_lockFileName);
    if (gone(holder, guard.held()) && take_away(m_lockFileName, holder) && m_lock->tryLock(0))
        return taken();
    if (!force)
        return WZErrC_FileOpen;
    m_lock->removeStaleLockFile();
    if (m_lock->tryLock(0))
        return taken();
    return held_warning(m_lockFileName, unchecked(holder, guard.held()));
}

int WZLockFile::refuse_earlier_holder(bool force)
{
    for (const std::string& earlier : WZDBFileSet::earlier_lock_names(m_fileName)) {
        if (!WZDBFileSet::path_taken(earlier))
            continue;
        // Looked at, never made or taken: a file that names no holder is let
        // be, and one whose holder has ended is taken away.
        const Holder holder = holder_of(earlier);
        if (gone(holder, /*guarded=*/true)) {
            if (holder.named)
                (void)take_away(earlier, holder); // a file that stays is judged again at the next start
            continue;
        }
        if (force) {
            QLockFile stale(QString::fromStdString(earlier));
            (void)stale.removeStaleLockFile(); // removed only when its flock is free, as the own one
            if (!WZDBFileSet::path_taken(earlier))
                continue;
        }
        if (!force)
            return WZErrC_FileOpen;
        return held_warning(earlier, unchecked(holder, /*guarded=*/true));
    }
    return WZErrC_ok;
}

int WZLockFile::held_warning(const std::string& lockFile, bool uncheckable) const
{
    if (uncheckable) {
        const std::string text = "Could not lock " + m_fileName + ": whether its lock file " + lockFile
                                 + " is still held cannot be checked here. If no program has " + m_fileName
                                 + " open, remove " + lockFile + " and open it again.";
        return wzsysreport(WZErrC_FileOpen, WZErrSeverityWarning, WZ_HERE, text, text);
    }
    return wzsysreport(WZErrC_FileOpen, WZErrSeverityWarning, WZ_HERE,
                       "Could not lock " + m_fileName + ": its lock file " + lockFile + " is held by another process.",
                       "Could not lock " + m_fileName + ": it is held by another program (its lock file " + lockFile
                           + ").");
}

bool WZLockFile::held_elsewhere(const std::string& lockFile)
{
    return WZDBFileSet::path_taken(lockFile) && !gone(holder_of(lockFile), /*guarded=*/true);
}

int WZLockFile::lock_new_name(const std::string& fileName, const std::string& doc, const std::string& done)
{
    return lock_new_name(WZDBNames::of(fileName), doc, done);
}

int WZLockFile::lock_new_name(const WZDBNames& names, const std::string& doc, const std::string& done)
{
    const int locked = lock(names, /*force=*/false);
    if (locked == WZErrC_ok || iswzwarn(locked))
        return locked;
    (void)unlock();
    return wzwarnuser(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__),
                      "%s is in use by another program: %s was not %s there, and nothing was written.",
                      names.doc.c_str(), doc.c_str(), done.c_str());
}

void WZLockFile::swap(WZLockFile& other)
{
    std::swap(m_fileName, other.m_fileName);
    std::swap(m_lockFileName, other.m_lockFileName);
    std::swap(m_lock, other.m_lock);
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
    // nobody takes the closed file over in between. A folder another
    // process keeps past the wait does not keep the lock: the file still
    // names this process, which lives, so nobody takes it over meanwhile.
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
