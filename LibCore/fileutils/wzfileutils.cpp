#include "LibCore/fileutils/wzfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"

namespace {

bool is_separator(char ch)
{
    return ch == '/' || ch == '\\';
}

QString to_qt(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

std::string from_qt(const QString& path)
{
    return path.toUtf8().toStdString();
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

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Copies `from` into a new file beside `to` and moves it over `to` in one
// rename, so `to` is either its old self or the complete copy, never a part.
// The copy takes the source's permissions, as QFile::copy does.
bool copy_then_rename(const std::string& from, const std::string& to)
{
    QFile source(to_qt(from));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to_qt(to));
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        if (got < 0) {
            target.cancelWriting();
            break;
        }
        if (got == 0)
            break;
        if (target.write(buffer, got) != got) {
            target.cancelWriting();
            break;
        }
    }
    if (!target.commit())
        return false;
    QFile::setPermissions(to_qt(to), source.permissions());
    return true;
}

// Runs an inner operation under the propagation idiom at this file's line;
// gives WZErrC_ok when the step succeeded.
template <typename Step>
int pass_on(Step step, int line)
{
    const int value = wz_pass_on(__FILE__, line, step);
    return iswzwarn(value) ? value : WZErrC_ok;
}

// The steps shared by rename and copy before the operation itself: the source
// must exist, the target folder must exist or be created, and an existing
// target is refused without `replace`. Failures raised here are errors for a
// rename and warnings for a copy.
int check_move(const std::string& from, const std::string& to, bool replace, bool create_folder, bool as_error,
               int line)
{
    auto raise = as_error ? wzerror : wzwarning;
    if (!wz_file_exists(from))
        return raise(WZErrC_FileNotExist, wzlocation(__FILE__, line), "The file %s does not exist.", from.c_str());
    const std::string folder = wz_dirname(to);
    if (!wz_dir_exists(folder)) {
        if (!create_folder)
            return wzwarning(WZErrC_FileNotExist, wzlocation(__FILE__, line), "The directory %s does not exist.",
                             folder.c_str());
        const int value = pass_on([&] { return wz_create_dir(folder, true); }, line);
        if (value != WZErrC_ok)
            return value;
    }
    if (!replace && wz_file_exists(to))
        return raise(WZErrC_FileExists, wzlocation(__FILE__, line), "The file %s already exists.", to.c_str());
    return WZErrC_ok;
}

} // namespace

bool wz_file_exists(const char* path)
{
    if (path == nullptr)
        return false;
    FilePtr file(std::fopen(path, "r"));
    return file != nullptr;
}

bool wz_file_exists(const std::string& path)
{
    return wz_file_exists(path.c_str());
}

bool wz_dir_exists(const std::string& path)
{
    // As for Qt, an empty path names the current folder.
    return QDir(to_qt(path)).exists();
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
    return WZDateUtils::from_qdatetime(QFileInfo(to_qt(path)).lastModified());
}

int wz_file_compare(const char* first, const char* second)
{
    FilePtr one(std::fopen(first != nullptr ? first : "", "r"));
    if (one == nullptr) {
        wzwarning(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__), "wz_file_compare: Could not open %s for reading.",
                  first != nullptr ? first : "");
        return 10;
    }
    FilePtr two(std::fopen(second != nullptr ? second : "", "r"));
    if (two == nullptr) {
        wzwarning(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__), "wz_file_compare: Could not open %s for reading.",
                  second != nullptr ? second : "");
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
    std::string cleaned = from_qt(QDir::cleanPath(to_qt(path)));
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

int wz_create_dir(const std::string& path, bool existing_ok)
{
    if (wz_dir_exists(path)) {
        if (existing_ok)
            return WZErrC_ok;
        return wzwarning(WZErrC_FileExists, wzlocation(__FILE__, __LINE__), "%s already exists", path.c_str());
    }
    if (!path.empty() && QDir().mkpath(to_qt(path)))
        return WZErrC_ok;
    return wzerror(WZErrC_FileCreate, wzlocation(__FILE__, __LINE__), "Could not create %s", path.c_str());
}

int wz_delete_file(const std::string& path, bool must_exist)
{
    if (wz_file_exists(path)) {
        if (::unlink(path.c_str()) != 0) {
            const int number = errno;
            const std::string reason = std::system_category().message(number);
            return wzerror(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not delete %s (error %d - %s)",
                           path.c_str(), number, reason.c_str());
        }
    } else if (must_exist) {
        return wzerror(WZErrC_FileNotExist, wzlocation(__FILE__, __LINE__), "The file %s does not exist.",
                       path.c_str());
    }
    if (wz_file_exists(path))
        return wzerror(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not delete %s", path.c_str());
    return WZErrC_ok;
}

int wz_rename_file(const std::string& from, const std::string& to, bool replace, bool create_folder)
{
    const int checked = check_move(from, to, replace, create_folder, true, __LINE__);
    if (checked != WZErrC_ok)
        return checked;
    // rename(2) replaces an existing target atomically: should it fail, the
    // old target is still in place. Between file systems it cannot work, so
    // the file is copied over the target first and the source removed after
    // (a source that stays is reported by the check below).
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EXDEV || !copy_then_rename(from, to))
            return wzerror(WZErrC_FileRename, wzlocation(__FILE__, __LINE__), "Could not rename %s to %s",
                           from.c_str(), to.c_str());
        ::unlink(from.c_str());
    }
    const bool targetThere = wz_file_exists(to);
    if (targetThere && !wz_file_exists(from))
        return WZErrC_ok;
    if (targetThere)
        return wzerror(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not delete %s", from.c_str());
    return wzerror(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not create %s", to.c_str());
}

int wz_copy_file(const std::string& from, const std::string& to, bool replace, bool create_folder)
{
    const int checked = check_move(from, to, replace, create_folder, false, __LINE__);
    if (checked != WZErrC_ok)
        return checked;
    if (!copy_then_rename(from, to))
        return wzwarning(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not copy %s to %s", from.c_str(),
                         to.c_str());
    if (!wz_file_exists(to))
        return wzwarning(WZErrC_FileDelete, wzlocation(__FILE__, __LINE__), "Could not create %s", to.c_str());
    return WZErrC_ok;
}

int store_security_bookmark(const std::string&, const std::string&)
{
    return WZErrC_ok;
}

int access_security_bookmark(const std::string&)
{
    return WZErrC_ok;
}
