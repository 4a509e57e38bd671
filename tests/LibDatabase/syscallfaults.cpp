/*
 * Replaces file calls of the C library with versions that can be made to fail, then hands the
 * calls that go on to the next definition found by dlsym. A Fault adds an entry to a shared list
 * for as long as it lives, and each replaced call asks that list, by kind of call and path, for an
 * errno to fail with. One mutex protects the list, while an atomic count lets calls skip it when
 * no fault is in force. A thread-local flag keeps a matcher's own file calls from being failed.
 * NoSync works apart from the list and makes syncs return success without reaching the disk.
 */
#include "tests/LibDatabase/syscallfaults.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace syscallfaults {

namespace {

// One fault in force, or one that has ended but must keep its place because newer entries follow
// it. `failed` counts the calls it matched.
struct Entry
{
    Call call;
    int error;
    Matcher matches;
    bool active;
    int failed;
};

// Made on first use, so it is ready even for a call during the static initialisation of another
// file.
std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

// The caller must hold guard() while it uses the list.
std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// Faults in force: none, and every call goes straight on.
std::atomic<int> s_active{0};
// NoSync guards alive: a sync returns at once.
std::atomic<int> s_noSync{0};
// A matcher's own calls are never failed.
thread_local bool t_inside = false;

// Asks the kernel for the descriptor's present name: a file opened as "a.tmp" and since renamed to
// "a" is reported as "a". The result is empty when the link cannot be read. readlink adds no
// terminating zero, so the string is built from the returned size.
std::string path_of(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

// The text before the last slash: "/tmp/a" gives "/tmp", "/a" gives "/" and a bare "a" gives ".".
std::string folder_of(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : text.substr(0, slash);
}

// The errno to fail with (0: the call goes on) for a call on the path.
int fault_for(Call call, const std::string& path, bool isFolder)
{
    if (s_active.load() == 0 || t_inside)
        return 0;
    // Kept because a matcher may change errno, and a call that is let through must not show traces
    // of the check.
    const int saved = errno;
    std::lock_guard<std::mutex> lock(guard());
    // Set before the matchers run: a file call made by one returns early at the top, where it
    // would otherwise lock the same mutex again on this thread.
    t_inside = true;
    int error = 0;
    // The newest fault is asked first, and the search ends at the first error found. Matchers of
    // older faults are then not run, so a counting one such as nth_call does not see that call. An
    // entry with error 0 counts its calls and fails none.
    for (auto it = entries().rbegin(); error == 0 && it != entries().rend(); ++it) {
        if (it->active && it->call == call && it->matches(path, isFolder)) {
            error = it->error;
            ++it->failed;
        }
    }
    t_inside = false;
    errno = saved;
    return error;
}

int fault_for_fd(Call call, int fd)
{
    if (s_active.load() == 0 || t_inside)
        return 0;
    struct stat info
    {};
    const bool isFolder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    return fault_for(call, path_of(fd), isFolder);
}

int fault_for_name(const char* path)
{
    if (s_active.load() == 0 || t_inside)
        return 0;
    // The matcher is given the folder, not the name: making "/tmp/d/a" asks about "/tmp/d". A
    // matcher for the file's own name therefore never matches a CreateName fault.
    return fault_for(Call::CreateName, folder_of(path), true);
}

// The fault of kind Any for a call on the path (a file's, or a name's).
int fault_for_any(const char* path, bool isFolder)
{
    if (s_active.load() == 0 || t_inside)
        return 0;
    return fault_for(Call::Any, path != nullptr ? path : "", isFolder);
}

// The faults of a call on an open file: its own kind's, then, for a call
// that changes the file, Any's. Only regular files count: a write to a pipe
// or a terminal is no file's.
int fault_for_file(Call call, int fd)
{
    if (s_active.load() == 0 || t_inside)
        return 0;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    const std::string path = path_of(fd);
    // The call's own kind wins over Any, whichever fault was made first: with a Write fault of
    // ENOSPC and an Any fault of EIO on the same file, a write gives ENOSPC.
    if (const int error = fault_for(call, path, false))
        return error;
    return call == Call::Read ? 0 : fault_for(Call::Any, path, false);
}

// The fault of an open: a name made in a folder, then an open that writes
// (or makes) the file, or one that only reads it (a folder opened as such
// is no file's read).
int open_fault(const char* path, int flags)
{
    // The flag alone decides, so an open with O_CREAT is asked about even when the file exists
    // already.
    if ((flags & O_CREAT) != 0)
        if (const int error = fault_for_name(path))
            return error;
    // An open that can write is never matched by an OpenRead fault, only by CreateName (with
    // O_CREAT) and Any.
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0)
        return fault_for_any(path, false);
    if ((flags & O_DIRECTORY) == 0 && s_active.load() != 0 && !t_inside)
        return fault_for(Call::OpenRead, path != nullptr ? path : "", false);
    return 0;
}

int fail(int error)
{
    errno = error;
    return -1;
}

template <class F>
F real(const char* name)
{
    // RTLD_NEXT looks past this definition to the next one in search order. The lookup by plain
    // name would find the replacement itself and recurse.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);

// The mode an open that makes a file carries after its flags.
mode_t mode_of(int flags, va_list args)
{
    // The argument may be read only when the caller passed one. O_TMPFILE shares a bit with
    // O_DIRECTORY, so the whole mask is compared; a test for any common bit would take an open of
    // a folder for a temporary file.
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    return static_cast<mode_t>(va_arg(args, int));
}

// An open, failed when a fault in force names it.
int open_or_fail(Open next, const char* path, int flags, mode_t mode)
{
    if (const int error = open_fault(path, flags))
        return fail(error);
    return next(path, flags, mode);
}

using Fopen = FILE* (*)(const char*, const char*);

// An fopen that only reads, failed as such an open when a fault names it.
FILE* fopen_or_fail(Fopen next, const char* path, const char* mode)
{
    // "r" and "rb" are checked, while "w", "a" and "r+" go straight on, as does a null mode.
    if (mode != nullptr && std::strpbrk(mode, "wa+") == nullptr)
        if (const int error = open_fault(path, O_RDONLY)) {
            errno = error;
            return nullptr;
        }
    return next(path, mode);
}

} // namespace

Fault::Fault(Call call, int error, Matcher matches)
{
    std::lock_guard<std::mutex> lock(guard());
    entries().push_back({call, error, std::move(matches), true, 0});
    // The index stays good for the fault's life, because entries are removed only from the end and
    // only once inactive.
    m_index = static_cast<int>(entries().size()) - 1;
    ++s_active;
}

Fault::~Fault()
{
    std::lock_guard<std::mutex> lock(guard());
    // Marked, not erased, since erasing would shift the indexes of later faults. With faults 0, 1
    // and 2, ending 1 leaves its entry in place; ending 2 then removes both 2 and 1.
    entries()[static_cast<size_t>(m_index)].active = false;
    --s_active;
    while (!entries().empty() && !entries().back().active)
        entries().pop_back();
}

// Valid only while the fault lives, as its entry may be removed afterwards.
int Fault::failed() const
{
    std::lock_guard<std::mutex> lock(guard());
    return entries()[static_cast<size_t>(m_index)].failed;
}

// A count and not a flag, so guards may nest and syncs come back when the last one ends.
NoSync::NoSync()
{
    ++s_noSync;
}

NoSync::~NoSync()
{
    --s_noSync;
}

Matcher ends_with(const std::string& suffix)
{
    return [suffix](const std::string& path, bool) {
        // The length is tested first, because the unsigned subtraction would wrap for a path
        // shorter than the suffix.
        return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
}

Matcher within(const std::string& folder)
{
    std::string named = folder;
    // "/tmp/d/" and "/tmp/d" are made to mean the same folder.
    while (named.size() > 1 && named.back() == '/')
        named.pop_back();
    return [named](const std::string& path, bool) {
        // The added slash keeps "/tmp/d" from matching "/tmp/data", while the folder itself
        // matches by equality.
        return path == named || path.compare(0, named.size() + 1, named + "/") == 0;
    };
}

Matcher exactly(const std::string& path)
{
    return [path](const std::string& at, bool) { return at == path; };
}

// Two points at which replacing a file through a temporary can fail: the data written to the
// temporary, and the rename, which asks for Any under the target's name.
std::vector<ReplaceFailure> replace_failures(const std::string& file, const std::string& temporary)
{
    return {
        {"a full disk", Call::Write, ENOSPC, temporary, "no space left"},
        {"the device gone at the rename", Call::Any, EIO, file, "the device is gone"},
    };
}

Matcher any_path()
{
    return [](const std::string&, bool) { return true; };
}

Matcher folders_only()
{
    return [](const std::string&, bool isFolder) { return isFolder; };
}

Matcher nth_call(int n, Matcher within)
{
    // Shared, so that copies of the matcher go on with one count.
    auto seen = std::make_shared<int>(0);
    // Counts from 0 and only the calls the inner matcher accepts: n = 2 fails the third of them
    // and no other.
    return
        [n, within, seen](const std::string& path, bool isFolder) { return within(path, isFolder) && (*seen)++ == n; };
}

} // namespace syscallfaults

using syscallfaults::Call;

extern "C" {

// The faults are asked before NoSync, so a sync can still be made to fail while such a guard
// lives. A Sync fault goes before an Any fault.
int fsync(int fd)
{
    static const auto next = syscallfaults::real<int (*)(int)>("fsync");
    if (const int error = syscallfaults::fault_for_fd(Call::Sync, fd))
        return syscallfaults::fail(error);
    if (const int error = syscallfaults::fault_for_fd(Call::Any, fd))
        return syscallfaults::fail(error);
    if (syscallfaults::s_noSync.load() > 0)
        return 0;
    return next(fd);
}

// Follows the same order as fsync, so a test need not know which of the two the program uses.
int fdatasync(int fd)
{
    static const auto next = syscallfaults::real<int (*)(int)>("fdatasync");
    if (const int error = syscallfaults::fault_for_fd(Call::Sync, fd))
        return syscallfaults::fail(error);
    if (const int error = syscallfaults::fault_for_fd(Call::Any, fd))
        return syscallfaults::fail(error);
    if (syscallfaults::s_noSync.load() > 0)
        return 0;
    return next(fd);
}

// A failed write passes no bytes on; a call is either refused whole or forwarded whole, never
// shortened.
ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = syscallfaults::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int error = syscallfaults::fault_for_file(Call::Write, fd))
        return syscallfaults::fail(error);
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto next = syscallfaults::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const int error = syscallfaults::fault_for_file(Call::Write, fd))
        return syscallfaults::fail(error);
    return next(fd, data, size, offset);
}

// Only regular files are asked about here, and an Any fault leaves reads alone.
ssize_t read(int fd, void* data, size_t size)
{
    static const auto next = syscallfaults::real<ssize_t (*)(int, void*, size_t)>("read");
    if (const int error = syscallfaults::fault_for_file(Call::Read, fd))
        return syscallfaults::fail(error);
    return next(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    static const auto next = syscallfaults::real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (const int error = syscallfaults::fault_for_file(Call::Read, fd))
        return syscallfaults::fail(error);
    return next(fd, data, size, offset);
}

ssize_t readv(int fd, const struct iovec* parts, int count)
{
    static const auto next = syscallfaults::real<ssize_t (*)(int, const struct iovec*, int)>("readv");
    if (const int error = syscallfaults::fault_for_file(Call::Read, fd))
        return syscallfaults::fail(error);
    return next(fd, parts, count);
}

// Asked about for any descriptor, a folder's included, and only under its own kind: Any does not
// fail a lock.
int flock(int fd, int operation)
{
    static const auto next = syscallfaults::real<int (*)(int, int)>("flock");
    if (const int error = syscallfaults::fault_for_fd(Call::Flock, fd))
        return syscallfaults::fail(error);
    return next(fd, operation);
}

int open(const char* path, int flags, ...)
{
    static const auto next = syscallfaults::real<syscallfaults::Open>("open");
    va_list args;
    va_start(args, flags);
    // The optional mode is taken out here, because a variable argument list cannot be passed on to
    // another variadic function.
    const mode_t mode = syscallfaults::mode_of(flags, args);
    va_end(args);
    return syscallfaults::open_or_fail(next, path, flags, mode);
}

// The lock file's library opens by this name.
int open64(const char* path, int flags, ...)
{
    // Looked up under its own name, so the call reaches the variant the caller chose.
    static const auto next = syscallfaults::real<syscallfaults::Open>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = syscallfaults::mode_of(flags, args);
    va_end(args);
    return syscallfaults::open_or_fail(next, path, flags, mode);
}

// The file utilities ask whether a file is there by opening it to read.
FILE* fopen(const char* path, const char* mode)
{
    static const auto next = syscallfaults::real<syscallfaults::Fopen>("fopen");
    return syscallfaults::fopen_or_fail(next, path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto next = syscallfaults::real<syscallfaults::Fopen>("fopen64");
    return syscallfaults::fopen_or_fail(next, path, mode);
}

// A listing of a folder opens it so.
DIR* opendir(const char* path)
{
    static const auto next = syscallfaults::real<DIR* (*)(const char*)>("opendir");
    // Reports failure as opendir does, by a null pointer with errno set, so fail() with its -1 is
    // of no use here.
    if (const int error = syscallfaults::fault_for(Call::OpenFolder, path, true)) {
        errno = error;
        return nullptr;
    }
    return next(path);
}

int link(const char* from, const char* to)
{
    static const auto next = syscallfaults::real<int (*)(const char*, const char*)>("link");
    // Only the new name is asked about, since the folder of `from` is not changed by a link.
    if (const int error = syscallfaults::fault_for_name(to))
        return syscallfaults::fail(error);
    if (const int error = syscallfaults::fault_for_any(to, false))
        return syscallfaults::fail(error);
    return next(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto next = syscallfaults::real<int (*)(int, const char*, int, const char*, int)>("linkat");
    // The faults see `to` as it was passed, without toFolder: a relative "a" is matched as "a", in
    // the folder ".".
    if (const int error = syscallfaults::fault_for_name(to))
        return syscallfaults::fail(error);
    if (const int error = syscallfaults::fault_for_any(to, false))
        return syscallfaults::fail(error);
    return next(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to)
{
    static const auto next = syscallfaults::real<int (*)(const char*, const char*)>("rename");
    if (const int error = syscallfaults::fault_for_name(to))
        return syscallfaults::fail(error);
    // A rename also takes a name out of the old folder, so a CreateName fault on either folder
    // stops it. Any is asked for the target alone, so an Any fault on a temporary's name does not
    // fail its rename.
    if (const int error = syscallfaults::fault_for_name(from))
        return syscallfaults::fail(error);
    if (const int error = syscallfaults::fault_for_any(to, false))
        return syscallfaults::fail(error);
    return next(from, to);
}

int mkdir(const char* path, mode_t mode)
{
    static const auto next = syscallfaults::real<int (*)(const char*, mode_t)>("mkdir");
    if (const int error = syscallfaults::fault_for_name(path))
        return syscallfaults::fail(error);
    // CreateName above was asked about the parent; this one asks about the new folder itself, as a
    // folder.
    if (const int error = syscallfaults::fault_for_any(path, true))
        return syscallfaults::fail(error);
    return next(path, mode);
}

int rmdir(const char* path)
{
    static const auto next = syscallfaults::real<int (*)(const char*)>("rmdir");
    // Only Any applies: unlike unlink, removing a folder does not ask for a CreateName fault on
    // its parent.
    if (const int error = syscallfaults::fault_for_any(path, true))
        return syscallfaults::fail(error);
    return next(path);
}

// A name that is not there is not there, whether or not its folder can be
// written.
int unlink(const char* path)
{
    static const auto next = syscallfaults::real<int (*)(const char*)>("unlink");
    struct stat info
    {};
    // lstat looks at a symbolic link itself, which is what unlink removes. For a missing name the
    // real call runs and reports its own error, and without faults the extra lookup is skipped.
    if (syscallfaults::s_active.load() != 0 && ::lstat(path, &info) == 0) {
        if (const int error = syscallfaults::fault_for_name(path))
            return syscallfaults::fail(error);
        if (const int error = syscallfaults::fault_for_any(path, S_ISDIR(info.st_mode)))
            return syscallfaults::fail(error);
    }
    return next(path);
}

} // extern "C"
