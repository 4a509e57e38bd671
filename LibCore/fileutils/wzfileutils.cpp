#include "LibCore/fileutils/wzfileutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <system_error>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h> // FICLONE
#endif

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"

namespace {

bool is_separator(char ch)
{
    return ch == '/' || ch == '\\';
}

// Index of the last "." met before any separator when scanning from the end,
// or npos when a separator or the start comes first.
std::string::size_type extension_dot(const std::string& path)
{
    for (std::string::size_type i = path.size(); i-- > 0;) {
        if (path[i] == '.')
            return i;
        if (is_separator(path[i]))
            break;
    }
    return std::string::npos;
}

struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Raises `text` at the severity a caller of wz_write_file chose, with the
// cause the system gave.
int raise_at(WZErrSeverity severity, int code, int line, const std::string& text, int number)
{
    return wz_file_failure(code, severity, wzlocation(__FILE__, line), text, number);
}

// The text of a write of `path` that its question stopped (a stop is no
// fault: a warning whatever the write's severities).
std::string stopped_text(const std::string& path)
{
    return path + " was not written: the write was stopped.";
}

int raise_stopped(const std::string& path, int line)
{
    return raise_at(WZErrSeverityWarning, WZErrC_FileWrite, line, stopped_text(path), 0);
}

// Reads a whole regular file and its permission bits; false when it cannot
// be opened or read (a folder cannot).
// With a question (goOn), it is asked before each piece; a no ends the
// read as failed with ECANCELED.
bool read_whole(const std::string& path, std::string& text, unsigned int& mode, int* cause = nullptr,
                const WZReadGoOn& goOn = nullptr)
{
    const int fd = wz_open_regular_file(path, cause);
    if (fd < 0)
        return false;
    struct stat info
    {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok && cause != nullptr)
        *cause = errno;
    if (ok) {
        mode = info.st_mode & 07777;
        text.clear();
        text.reserve(static_cast<size_t>(info.st_size));
        char buffer[C_ReadPieceBytes];
        for (;;) {
            if (goOn && !goOn()) {
                ok = false;
                if (cause != nullptr)
                    *cause = ECANCELED;
                break;
            }
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                if (cause != nullptr)
                    *cause = errno;
            }
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

// Writes `size` bytes from `data` to the descriptor; false on any failure.
bool write_all(int fd, const char* data, size_t size)
{
    size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Writes all of `text` to the descriptor; false on any failure.
bool write_all(int fd, const std::string& text)
{
    return write_all(fd, text.data(), text.size());
}

// Writes `text` to the descriptor a piece at a time, asking the question
// before each piece; false on any failure, with errno ECANCELED when the
// question said no.
bool write_in_pieces(int fd, const std::string& text, const WZReadGoOn& goOn)
{
    for (size_t at = 0; at < text.size(); at += C_ReadPieceBytes) {
        if (!goOn()) {
            errno = ECANCELED;
            return false;
        }
        if (!write_all(fd, text.data() + at, std::min(C_ReadPieceBytes, text.size() - at)))
            return false;
    }
    return true;
}

// Creates a file that did not exist, never through a link; -1 when taken.
int create_exclusive(const std::string& name, unsigned int mode)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Creates a temporary file of a new name beside `path`, as QSaveFile does:
// the name, a dot and six random letters or digits.
std::string unique_name(const std::string& path)
{
    static const char C_Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned int>(::getpid()));
    std::uniform_int_distribution<size_t> pick(0, sizeof C_Letters - 2);
    std::string name = path + ".";
    for (int i = 0; i < 6; ++i)
        name += C_Letters[pick(random)];
    return name;
}

int create_unique(const std::string& path, unsigned int mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = unique_name(path);
        const int fd = create_exclusive(name, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool sync_folder(const std::string& folder)
{
    return wz_sync_folder(folder) == 0;
}

// Copies `from` over `to` through the durable write, so `to` is either its
// old self or the complete copy, never a part. False (nothing raised) when
// the source cannot be read.
bool copy_durably(const std::string& from, const std::string& to, unsigned int addMode, WZErrSeverity severity,
                  int& value, int* cause = nullptr, const WZReadGoOn& goOn = nullptr)
{
    std::string text;
    unsigned int mode = 0;
    if (!read_whole(from, text, mode, cause, goOn))
        return false;
    WZWriteOptions options;
    options.mode = mode | addMode;
    options.keepMode = false;
    options.goOn = goOn;
    options.createSeverity = options.writeSeverity = options.renameSeverity = severity;
    value = WZ_PASS_ON(wz_write_file(to, text, options));
    return true;
}

// The steps shared by rename and copy before the operation itself: the source
// must exist, the target folder must exist or be created, and an existing
// target is refused without `replace`. Failures raised here are errors for a
// rename and warnings for a copy.
int check_move(const std::string& from, const std::string& to, bool replace, bool create_folder, bool as_error,
               int line)
{
    const WZErrSeverity severity = as_error ? WZErrSeverityError : WZErrSeverityWarning;
    if (!wz_file_exists(from)) {
        // Only a file that is not there does not exist: one that cannot be
        // opened (a device gone, too many open files) says why.
        const int cause = errno;
        struct stat info
        {};
        if (::lstat(from.c_str(), &info) == 0)
            return wz_read_failure(from, cause != 0 && cause != ENOENT ? cause : EIO, severity,
                                   wzlocation(__FILE__, line));
        return wz_file_failure(WZErrC_FileNotExist, severity, wzlocation(__FILE__, line),
                               "The file " + from + " does not exist.", 0);
    }
    const std::string folder = wz_dirname(to);
    if (!wz_dir_exists(folder)) {
        if (!create_folder)
            return wz_file_failure(WZErrC_FileNotExist, WZErrSeverityWarning, wzlocation(__FILE__, line),
                                   "The directory " + folder + " does not exist.", 0);
        // Passed on at the caller's line, as the other reports of this step are.
        const int value = wz_pass_on(__FILE__, line, [&] { return wz_create_dir(folder, true); });
        if (iswzwarn(value))
            return value;
    }
    // A target that is there but cannot be opened is there all the same:
    // without `replace` it is never written over.
    if (!replace && wz_name_taken(to))
        return wz_file_failure(WZErrC_FileExists, severity, wzlocation(__FILE__, line),
                               "The file " + to + " already exists.", 0);
    return WZErrC_ok;
}

} // namespace

bool wz_file_exists(const char* path)
{
    if (path == nullptr)
        return false;
    // Without waiting: the open of a named pipe would wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int wz_open_regular_file(const std::string& path, int* cause)
{
    const auto refused = [cause](int number) {
        if (cause != nullptr)
            *cause = number != 0 ? number : EIO;
        return -1;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(errno);
    struct stat info
    {};
    const bool stated = ::fstat(fd, &info) == 0;
    const int number = !stated ? errno : S_ISDIR(info.st_mode) ? EISDIR : !S_ISREG(info.st_mode) ? EINVAL : 0;
    // A regular file reads as ever: whole reads, each one waiting for the
    // disk.
    if (number == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
    const int why = number != 0 ? number : errno;
    ::close(fd);
    return refused(why);
}

bool wz_name_taken(const std::string& path, int* cause)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) == 0)
        return true;
    if (cause != nullptr)
        *cause = errno;
    return false;
}

bool wz_file_exists(const std::string& path)
{
    return wz_file_exists(path.c_str());
}

bool wz_read_file_quietly(const std::string& path, std::string& text, unsigned int& mode, int* cause)
{
    return read_whole(path, text, mode, cause);
}

bool wz_dir_exists(const std::string& path)
{
    // As for Qt, an empty path names the current folder.
    return QDir(QString::fromStdString(path)).exists();
}

bool wz_dir_writable(const std::string& path)
{
    if (!wz_dir_exists(path))
        return false;
    const std::string testFile = path + "/ABCDEFFFED-test.txt";
    {
        FilePtr file(std::fopen(testFile.c_str(), "w"));
        if (file == nullptr)
            return false;
        std::fputc('\n', file.get());
    }
    return wz_file_exists(testFile);
}

WZDate wz_file_modified(const std::string& path)
{
    if (!wz_file_exists(path))
        return WZDate(WZDate::C_Blank);
    return WZDateUtils::from_qdatetime(QFileInfo(QString::fromStdString(path)).lastModified());
}

int wz_file_compare(const char* first, const char* second)
{
    FilePtr one(std::fopen(first != nullptr ? first : "", "r"));
    if (one == nullptr) {
        const int cause = errno;
        (void)wz_file_failure(WZErrC_FileOpen, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                              "wz_file_compare: Could not open " + std::string(first != nullptr ? first : "")
                                  + " for reading.",
                              cause); // the caller reads the number
        return 10;
    }
    FilePtr two(std::fopen(second != nullptr ? second : "", "r"));
    if (two == nullptr) {
        const int cause = errno;
        (void)wz_file_failure(WZErrC_FileOpen, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                              "wz_file_compare: Could not open " + std::string(second != nullptr ? second : "")
                                  + " for reading.",
                              cause); // the caller reads the number
        return 11;
    }
    // Line by line, a line longer than the buffer in pieces of its size.
    char lineOne[8192];
    char lineTwo[8192];
    while (std::fgets(lineOne, sizeof lineOne, one.get()) != nullptr) {
        if (std::fgets(lineTwo, sizeof lineTwo, two.get()) == nullptr || std::strcmp(lineOne, lineTwo) != 0)
            return 1;
    }
    return std::fgets(lineTwo, sizeof lineTwo, two.get()) != nullptr ? 1 : 0;
}

int wz_file_compare(const std::string& first, const std::string& second)
{
    return wz_file_compare(first.c_str(), second.c_str());
}

std::string wz_filename(const std::string& path)
{
    const std::string::size_type at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string wz_basename(const std::string& path)
{
    const std::string::size_type dot = extension_dot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string wz_extension(const std::string& path)
{
    const std::string::size_type dot = extension_dot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string wz_dirname(const std::string& path)
{
    const std::string::size_type at = path.find_last_of("/\\");
    if (at != std::string::npos)
        return path.substr(0, at + 1);
    return path == ".." ? "../" : "./";
}

bool wz_is_absolute_path(const std::string& path)
{
    if (path.empty())
        return false;
    if (is_separator(path[0]))
        return true;
    const char first = path[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return path.size() >= 2 && letter && path[1] == ':';
}

std::string wz_clean_pathname(const std::string& path, bool forward_slashes)
{
    std::string cleaned = QDir::cleanPath(QString::fromStdString(path)).toStdString();
    if (forward_slashes)
        for (char& ch : cleaned)
            if (ch == '\\')
                ch = '/';
    // Drop a separator that repeats the one before it, but never within the
    // first two characters, so a leading pair of separators stays.
    std::string result;
    result.reserve(cleaned.size());
    for (std::string::size_type i = 0; i < cleaned.size(); ++i) {
        const char ch = cleaned[i];
        if (i >= 2 && is_separator(ch) && cleaned[i - 1] == ch)
            continue;
        result += ch;
    }
    return result;
}

void wz_split_path(const std::string& path, std::vector<std::string>& folders, std::string& filename)
{
    const std::string folder = wz_dirname(path);
    filename = wz_filename(path);
    folders.clear();
    std::string component;
    for (char ch : folder) {
        if (!is_separator(ch)) {
            component += ch;
        } else if (!component.empty()) {
            folders.push_back(component);
            component.clear();
        }
    }
    if (!component.empty())
        folders.push_back(component);
}

std::string wz_errno_text(int number)
{
    return "error " + std::to_string(number) + " - " + std::system_category().message(number);
}

std::string wz_errno_words(int number)
{
    switch (number) {
    case 0:
        return std::string();
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EACCES:
    case EPERM:
        return "the folder cannot be written";
    case EROFS:
        return "the disk is read-only";
    case EISDIR:
        return "a folder has that name";
    case EEXIST:
        return "a file or folder has that name";
    case ENOTDIR:
        return "a file stands where a folder is named";
    case ENOENT:
        return "the folder is not there";
    case EIO:
    case ENODEV:
    case ENXIO:
        return "the device is gone";
    case ESTALE:
    case ENOTCONN:
        return "the shared folder is not connected";
    case ENAMETOOLONG:
        return "the name is too long";
    case EBUSY:
    case ETXTBSY:
        return "another program uses it";
    default:
        break;
    }
    std::string words = std::system_category().message(number);
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return words;
}

int wz_file_failure(int code, WZErrSeverity severity, const std::string& location, const std::string& what, int number,
                    bool causeInDetails)
{
    const std::string text = causeInDetails && number != 0 ? what + " (" + wz_errno_text(number) + ")" : what;
    const std::string words = wz_errno_words(number);
    if (words.empty())
        return wzsysreport(code, severity, location, text, what);
    std::string told = what;
    if (!told.empty() && told.back() == '.')
        told.pop_back();
    return wzsysreport(code, severity, location, text, told + ": " + words + ".");
}

int wz_read_failure(const std::string& path, int number, WZErrSeverity severity, const std::string& location)
{
    const std::string what = path + " could not be read";
    // The words of wz_errno_words for these speak of a folder and writing.
    const char* words = number == EACCES || number == EPERM ? "this user may not read it"
                        : number == ENOENT                  ? "it is not there"
                        : number == ECANCELED               ? "the read was stopped"
                        : number == EINVAL ? "it is no file (a pipe, a device or a socket has that name)"
                        : number == ENOMEM ? "there is not enough memory for it"
                                           : nullptr;
    if (words == nullptr)
        return wz_file_failure(WZErrC_FileRead, severity, location, what, number, /*causeInDetails=*/true);
    return wzsysreport(WZErrC_FileRead, severity, location, what + " (" + wz_errno_text(number) + ")",
                       what + ": " + words + ".");
}

int wz_read_file(const std::string& path, std::string& text, WZErrSeverity severity, const WZReadGoOn& goOn)
{
    unsigned int mode = 0;
    int cause = 0;
    if (read_whole(path, text, mode, &cause, goOn))
        return WZErrC_ok;
    text.clear();
    return wz_read_failure(path, cause != 0 ? cause : EIO, severity, wzlocation(__FILE__, __LINE__));
}

int wz_create_dir(const std::string& path, bool existing_ok, bool durable)
{
    if (wz_dir_exists(path)) {
        if (existing_ok)
            return WZErrC_ok;
        return wz_file_failure(WZErrC_FileExists, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                               path + " already exists", 0);
    }
    // The folders this call makes, from the deepest up.
    std::vector<std::string> made;
    if (!path.empty()) {
        std::string folder = QDir::cleanPath(QString::fromStdString(path)).toStdString();
        while (!folder.empty() && folder != "/" && folder != "." && !wz_dir_exists(folder)) {
            made.push_back(folder);
            const std::string::size_type at = folder.find_last_of('/');
            folder = at == std::string::npos ? std::string() : folder.substr(0, at == 0 ? 1 : at);
        }
    }
    errno = 0;
    const bool madePath = !path.empty() && QDir().mkpath(QString::fromStdString(path));
    const int cause = errno;
    if (madePath) {
        // A new folder's name lies in its parent: each parent is flushed to
        // the disk, so that what is written into the folder later is not
        // lost with it on a power cut. A parent that cannot be flushed fails
        // the call, and the folders made go again: a folder left in place
        // would count as made by the next call, which flushes nothing.
        for (auto it = made.rbegin(); durable && it != made.rend(); ++it) {
            const std::string parent = wz_dirname(*it);
            const int unsynced = wz_sync_folder(parent);
            if (unsynced == 0)
                continue;
            for (const std::string& folder : made)
                ::rmdir(folder.c_str());
            return wz_file_failure(WZErrC_FileWrite, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                                   "Could not sync the folder " + parent, unsynced);
        }
        return WZErrC_ok;
    }
    return wz_file_failure(WZErrC_FileCreate, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                           "Could not create " + path, cause);
}

int wz_delete_file(const std::string& path, bool must_exist)
{
    // A file that is there but cannot be opened is deleted as any other:
    // its name is what goes.
    if (wz_name_taken(path)) {
        if (::unlink(path.c_str()) != 0) {
            const int cause = errno; // before the arguments below, which may change it
            return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                                   "Could not delete " + path, cause, /*causeInDetails=*/true);
        }
        // The name's going reaches the disk now: a power cut must not bring
        // back a file the program has let go of (a journal that a save has
        // taken up, a scratch file of an earlier history).
        sync_folder(wz_dirname(path));
    } else if (must_exist) {
        return wz_file_failure(WZErrC_FileNotExist, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "The file " + path + " does not exist.", 0);
    }
    if (wz_name_taken(path))
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "Could not delete " + path, 0);
    return WZErrC_ok;
}

bool wz_write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int wz_sync_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fdatasync(fd) == 0;
    int cause = ok ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && cause == 0)
        cause = errno != 0 ? errno : EIO;
    if (cause != 0 || !ok)
        return wz_file_failure(WZErrC_FileWrite, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "Failed write of " + path, cause);
    return WZErrC_ok;
}

namespace {

enum class AppendFailure { None, Create, Write, FolderSync };

// Appends the text; a file made here gets `mode` (the umask applies) and its
// folder is flushed to the disk at once, so that its name survives a power
// cut as its synced text does. A failed write is cut back off the file.
// With durableName a made file whose folder cannot be flushed is taken away
// again and the append fails: its name might not survive a power cut, and
// the next append makes it again.
AppendFailure append_durably(const std::string& path, const std::string& text, bool sync, unsigned int mode,
                             bool durableName, int* cause = nullptr)
{
    int ignored = 0;
    int& failed = cause != nullptr ? *cause : ignored;
    bool created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        failed = errno;
        return AppendFailure::Create;
    }
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    bool ok = wz_write_all(fd, text) && (!sync || ::fdatasync(fd) == 0);
    if (!ok) {
        failed = errno;
        if (sized && ::ftruncate(fd, before.st_size) == 0)
            ::fdatasync(fd);
    }
    if (::close(fd) != 0 && ok) {
        failed = errno;
        ok = false;
    }
    if (created && durableName && ok) {
        const int unsynced = wz_sync_folder(wz_dirname(path));
        if (unsynced != 0) {
            failed = unsynced;
            ::unlink(path.c_str());
            return AppendFailure::FolderSync;
        }
    } else if (created) {
        sync_folder(wz_dirname(path));
    }
    return ok ? AppendFailure::None : AppendFailure::Write;
}

} // namespace

int wz_append_file(const std::string& path, const std::string& text, bool sync)
{
    int cause = 0;
    switch (append_durably(path, text, sync, 0666, /*durableName=*/true, &cause)) {
    case AppendFailure::None:
        return WZErrC_ok;
    case AppendFailure::Create:
        return wz_file_failure(WZErrC_FileCreate, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "Could not create the file " + path, cause);
    case AppendFailure::FolderSync:
        return wz_file_failure(WZErrC_FileWrite, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "Could not sync the folder " + wz_dirname(path), cause);
    case AppendFailure::Write:
        break;
    }
    return wz_file_failure(WZErrC_FileWrite, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                           "Failed write of " + path, cause);
}

bool wz_append_file_quietly(const std::string& path, const std::string& text, unsigned int mode, std::string* failure)
{
    // The logs' names need not survive a power cut.
    const AppendFailure outcome = append_durably(path, text, /*sync=*/false, mode, /*durableName=*/false);
    if (failure != nullptr)
        *failure = outcome == AppendFailure::Create  ? "Could not create the file " + path
                   : outcome == AppendFailure::Write ? "Failed write of " + path
                                                     : std::string();
    return outcome == AppendFailure::None;
}

int wz_rename_file(const std::string& from, const std::string& to, bool replace, bool create_folder)
{
    const int checked = check_move(from, to, replace, create_folder, true, __LINE__);
    if (checked != WZErrC_ok)
        return checked;
    // A folder whose flush failed after the move, and why.
    std::string unsynced;
    int unsyncedCause = 0;
    const auto flush = [&](const std::string& folder) {
        const int cause = wz_sync_folder(folder);
        if (cause != 0 && unsynced.empty()) {
            unsynced = folder;
            unsyncedCause = cause;
        }
        return cause == 0;
    };
    // rename(2) replaces an existing target atomically: should it fail, the
    // old target is still in place. Between file systems it cannot work, so
    // the file is copied over the target first and the source removed after
    // (a source that stays is reported by the check below).
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        int cause = errno;
        int copied = WZErrC_ok;
        if (cause != EXDEV || !copy_durably(from, to, 0, WZErrSeverityError, copied, &cause))
            return wz_file_failure(WZErrC_FileRename, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                                   "Could not rename " + from + " to " + to, cause);
        if (iswzwarn(copied))
            return copied;
        // The source's going reaches the disk too, as after a rename.
        if (::unlink(from.c_str()) == 0)
            flush(wz_dirname(from));
    } else {
        // The new name (and the old one's going) reach the disk now, not at
        // some later write into the same folders.
        if (flush(wz_dirname(to)) && wz_dirname(to) != wz_dirname(from))
            flush(wz_dirname(from));
    }
    // Where the names lead now is asked of the names: a moved file that
    // cannot be opened at once (too many open files, a device that fails
    // a read) has moved all the same.
    int missing = 0;
    const bool targetThere = wz_name_taken(to, &missing);
    const bool sourceGone = !wz_name_taken(from);
    // Moved, but the move may not survive a power cut: no success.
    if (targetThere && sourceGone && !unsynced.empty())
        return wz_file_failure(WZErrC_FileWrite, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                               "Could not sync the folder " + unsynced, unsyncedCause);
    if (targetThere && sourceGone)
        return WZErrC_ok;
    if (targetThere)
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                               "Could not delete " + from, 0);
    return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, wzlocation(__FILE__, __LINE__),
                           "Could not create " + to, missing == ENOENT ? 0 : missing);
}

int wz_copy_file(const std::string& from, const std::string& to, bool replace, bool create_folder,
                 const WZReadGoOn& goOn)
{
    const int checked = check_move(from, to, replace, create_folder, false, __LINE__);
    if (checked != WZErrC_ok)
        return checked;
    int copied = WZErrC_ok;
    int cause = 0;
    const bool read = copy_durably(from, to, S_IRUSR | S_IWUSR, WZErrSeverityWarning, copied, &cause, goOn);
    if (!read && cause == ECANCELED)
        return raise_stopped(to, __LINE__);
    if (!read)
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                               "Could not copy " + from + " to " + to, cause);
    if (iswzwarn(copied))
        return copied;
    // The copy is looked for by its name: one that is in place but cannot
    // be opened at once is made all the same.
    int missing = 0;
    if (!wz_name_taken(to, &missing))
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityWarning, wzlocation(__FILE__, __LINE__),
                               "Could not create " + to, missing == ENOENT ? 0 : missing);
    return WZErrC_ok;
}

namespace {

// The step of a durable write that failed, and the text that names it.
enum class WriteFailure { None, Create, Write, Stopped, Rename, FolderSync };

struct WriteOutcome
{
    WriteFailure failure = WriteFailure::None;
    std::string text;
    // The cause the system gave (errno); 0 where none is known.
    int cause = 0;
};

// The steps of the durable write (the folder of the target must exist);
// raises nothing, so that both the raising and the quiet form share them.
WriteOutcome write_durably(const std::string& path, const WZWriteOptions& options, const std::function<bool(int)>& fill)
{
    std::string temp = options.tempName;
    int fd = -1;
    if (temp.empty()) {
        fd = create_unique(path, options.mode, temp);
    } else if (::unlink(temp.c_str()) == 0 || errno == ENOENT) {
        // What was at the name goes first (a link itself, not what it points
        // to); should another file appear there before the creation, the
        // creation fails rather than write through it.
        fd = create_exclusive(temp, options.mode);
    }
    if (fd < 0) {
        const int cause = errno;
        return {WriteFailure::Create, "Could not create the file " + temp, cause};
    }

    // A document keeps its mode across saves; a failure to set it (a file
    // system without modes) does not stop the write, the text matters more.
    struct stat target
    {};
    if (options.keepMode && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
        (void)::fchmod(fd, target.st_mode & 07777);

    const bool written = fill(fd) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0 || !written) {
        ::unlink(temp.c_str());
        if (failure == ECANCELED)
            return {WriteFailure::Stopped, stopped_text(path), 0};
        // A full disk's text says so itself.
        const bool full = failure == ENOSPC || failure == EDQUOT;
        return {WriteFailure::Write, wz_write_failure_text(failure, temp, path), full ? 0 : failure};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temp.c_str());
        return {WriteFailure::Rename, "Could not rename " + temp + " to " + path, cause};
    }
    if (options.syncFolder) {
        const int cause = wz_sync_folder(wz_dirname(path));
        if (cause != 0)
            return {WriteFailure::FolderSync, "Could not sync the folder " + wz_dirname(path), cause};
    }
    return {};
}

WriteOutcome write_durably(const std::string& path, const std::string& text, const WZWriteOptions& options)
{
    if (options.goOn)
        return write_durably(path, options, [&](int fd) { return write_in_pieces(fd, text, options.goOn); });
    return write_durably(path, options, [&](int fd) { return write_all(fd, text); });
}

// Gives the file at `from` the second name `to` in one step (the name is
// made beside `to` and renamed over it); false when the file system or the
// folders do not allow it, with `to` untouched.
bool link_durably(const std::string& from, const std::string& to, bool syncFolder)
{
    std::string name;
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        name = unique_name(to);
        linked = ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST)
            return false;
    }
    if (!linked)
        return false;
    const bool renamed = ::rename(name.c_str(), to.c_str()) == 0;
    // A rename between two names of one file leaves both in place.
    struct stat left
    {};
    if (::lstat(name.c_str(), &left) == 0)
        ::unlink(name.c_str());
    if (renamed && syncFolder)
        sync_folder(wz_dirname(to));
    return renamed;
}

} // namespace

std::string wz_write_failure_text(int error, const std::string& temp, const std::string& path)
{
    if (error == ENOSPC || error == EDQUOT)
        return "There is no space left for " + path + ": the disk or shared folder that holds it is full.";
    return "Failed write of " + temp;
}

int wz_write_file(const std::string& path, const std::string& text, const WZWriteOptions& options)
{
    if (options.createFolder) {
        const int made = WZ_PASS_ON(wz_create_dir(wz_dirname(path), true));
        if (iswzwarn(made))
            return made;
    }
    const WriteOutcome outcome = write_durably(path, text, options);
    switch (outcome.failure) {
    case WriteFailure::None:
        return WZErrC_ok;
    case WriteFailure::Create:
        return raise_at(options.createSeverity, WZErrC_FileCreate, __LINE__, outcome.text, outcome.cause);
    case WriteFailure::Write:
        return raise_at(options.writeSeverity, WZErrC_FileWrite, __LINE__, outcome.text, outcome.cause);
    case WriteFailure::Stopped:
        return raise_stopped(path, __LINE__);
    case WriteFailure::Rename:
        return raise_at(options.renameSeverity, WZErrC_FileRename, __LINE__, outcome.text, outcome.cause);
    case WriteFailure::FolderSync:
        break;
    }
    return raise_at(WZErrSeverityWarning, WZErrC_FileWrite, __LINE__, outcome.text, outcome.cause);
}

bool wz_write_file_quietly(const std::string& path, const std::string& text, const WZWriteOptions& options,
                           std::string* failure)
{
    const WriteOutcome outcome = write_durably(path, text, options);
    if (failure != nullptr)
        *failure = outcome.text;
    // A folder that could not be synced still holds the new text.
    return outcome.failure == WriteFailure::None || outcome.failure == WriteFailure::FolderSync;
}

int wz_clone_file(const std::string& from, const std::string& to, bool mayLink, bool create_folder, bool syncFolder,
                  const WZReadGoOn& goOn)
{
    const int checked = check_move(from, to, true, create_folder, false, __LINE__);
    if (checked != WZErrC_ok)
        return checked;
    if (goOn && !goOn())
        return raise_stopped(to, __LINE__);
    const int source = wz_open_regular_file(from);
    struct stat info
    {};
    if (source >= 0 && ::fstat(source, &info) == 0) {
        const unsigned int owner = S_IRUSR | S_IWUSR;
        WZWriteOptions options;
        options.mode = (info.st_mode & 07777) | owner;
        options.keepMode = false;
        options.syncFolder = syncFolder;
        const WriteOutcome cloned = write_durably(to, options, [&](int fd) {
#ifdef FICLONE
            return ::ioctl(fd, FICLONE, source) == 0;
#else
            return fd < 0;
#endif
        });
        const bool shared = cloned.failure == WriteFailure::None || cloned.failure == WriteFailure::FolderSync
                            || (mayLink && (info.st_mode & owner) == owner && link_durably(from, to, syncFolder));
        ::close(source);
        if (shared)
            return WZErrC_ok;
    } else if (source >= 0) {
        ::close(source);
    }
    return WZ_PASS_ON(wz_copy_file(from, to, /*replace=*/true, create_folder, goOn));
}

int store_security_bookmark(const std::string&, const std::string&)
{
    return WZErrC_ok;
}

int access_security_bookmark(const std::string&)
{
    return WZErrC_ok;
}

int wz_sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int cause = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    return cause;
}
