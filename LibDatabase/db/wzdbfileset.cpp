#include "LibDatabase/db/wzdbfileset.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

const std::string WZDBFileSet::C_PartialExtension = ".bpu";
const std::string WZDBFileSet::C_BaseExtension = ".wzdbbase";
const std::string WZDBFileSet::C_IndexExtension = ".wzdbindex";
const std::string WZDBFileSet::C_NewExtension = ".new";
const std::string WZDBFileSet::C_OldExtension = ".old";
const std::string WZDBFileSet::C_OwnerExtension = ".owner";
const std::string WZDBFileSet::C_AsideFolder = "aside";

namespace {

const unsigned long long C_FnvStart = 14695981039346656037ULL;

// FNV-1a, 64 bits, of the bytes, going on from hash.
unsigned long long fnv1a(unsigned long long hash, const char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The path of a document with every link and "." or ".." resolved: that of
// its folder when the document is not there yet, else the path made
// absolute.
std::string canonical_path(const std::string& doc)
{
    const QFileInfo info(QString::fromStdString(doc));
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        path = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + "/" + info.fileName();
    }
    return path.toStdString();
}

// The cache folder and the key folder of the initials of name's folders.
std::string cache_folder_of(const std::string& name)
{
    std::string key;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '/' || name[i] == '\\')
            key += name[i + 1];
    std::string result = wzapplication()->get_cache_dir() + "/";
    if (!key.empty())
        result += key + "/";
    return result;
}

// The text of a scratch owner file; empty when there is none.
std::string recorded_owner(const std::string& ownerFile)
{
    QFile owner(QString::fromStdString(ownerFile));
    if (!owner.open(QIODevice::ReadOnly))
        return std::string();
    return owner.read(65536).toStdString();
}

// A name in the aside folder that no file set aside before has: that file
// may be the only copy of some work.
std::string free_aside_name(const std::string& asideDir, const std::string& fileName)
{
    std::string to = asideDir + "/" + fileName;
    for (int n = 1; WZDBFileSet::path_taken(to); ++n)
        to = asideDir + "/" + fileName + "." + std::to_string(n);
    return to;
}

// True when both names lead to the same file: D.old made by a save's hard
// link is a second name of D.
bool same_file(const std::string& one, const std::string& two)
{
    struct stat a
    {
    }, b{};
    return ::lstat(one.c_str(), &a) == 0 && ::lstat(two.c_str(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

} // namespace

// ---------------------------------------------------------------- names

std::string WZDBFileSet::document_key(const std::string& doc)
{
    const std::string path = canonical_path(doc);
    char key[24];
    std::snprintf(key, sizeof key, "%016llx", fnv1a(C_FnvStart, path.data(), path.size()));
    return key;
}

std::string WZDBFileSet::scratch_name(const std::string& name)
{
    return former_scratch_name(name) + "." + document_key(name);
}

std::string WZDBFileSet::former_scratch_name(const std::string& doc)
{
    return wzapplication()->get_scratch_dir() + "/" + wz_filename(doc);
}

std::string WZDBFileSet::former_cache_name(const std::string& doc)
{
    return cache_folder_of(doc) + wz_filename(doc);
}

std::string WZDBFileSet::partial_name(const std::string& name)
{
    return scratch_name(name) + C_PartialExtension;
}

std::string WZDBFileSet::cache_name(const std::string& name, bool forceCache)
{
    if (!forceCache)
        return name;
    return former_cache_name(name) + "." + document_key(name);
}

std::string WZDBFileSet::absolute_path(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

bool WZDBFileSet::path_taken(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string WZDBFileSet::first_leftover(const std::string& doc)
{
    for (const std::string& file : {doc + C_NewExtension, doc + C_OldExtension})
        if (path_taken(file))
            return file;
    return std::string();
}

bool WZDBFileSet::sync_dir(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// ---------------------------------------------------------------- scratch owner

namespace {

// Whether an owner record names the document: its path as recorded, or the
// same file reached through another path (a linked folder).
bool names_document(const std::string& recorded, const std::string& doc)
{
    std::string path = recorded;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    if (path == WZDBFileSet::absolute_path(doc))
        return true;
    const QString file = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return !file.isEmpty() && file == QFileInfo(QString::fromStdString(doc)).canonicalFilePath();
}

// The file-name endings of the scratch files a document's scratch name
// leads: the journal, the last-known-good copy, the backups and the copies
// a restore kept, and a journal kept aside after a failed replay (each
// perhaps followed by a number).
bool is_scratch_ending(const std::string& ending)
{
    for (const std::string& known : {WZDBFileSet::C_PartialExtension + ".unreplayed", WZDatabase::C_LastKnownGood,
                                     std::string(".bkc"), std::string(".bk")}) {
        if (ending.compare(0, known.size(), known) != 0)
            continue;
        const std::string number = ending.substr(known.size());
        if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })
            && (number.empty() || known != WZDatabase::C_LastKnownGood))
            return true;
    }
    return false;
}

} // namespace

bool WZDBFileSet::scratch_owned(const std::string& doc)
{
    if (doc.empty())
        return true;
    const std::string recorded = recorded_owner(scratch_name(doc) + C_OwnerExtension);
    return recorded.empty() || names_document(recorded, doc);
}

int WZDBFileSet::claim_scratch(const std::string& doc)
{
    if (doc.empty())
        return WZErrC_ok;
    const std::string scratch = scratch_name(doc);
    if (!scratch_owned(doc))
        return refusal(doc);
    const int taken = WZ_CATCH_VALUE(take_former_names(doc));
    const std::string ownerFile = scratch + C_OwnerExtension;
    const std::string me = absolute_path(doc);
    if (recorded_owner(ownerFile) != me + "\n")
        WZ_RETURN_ON_WARN(write_small_file(ownerFile, me + "\n"));
    return taken;
}

int WZDBFileSet::refusal(const std::string& doc)
{
    return wzwarning(WZErrC_FileExists, WZ_HERE,
                     "The scratch files %s.* are recorded as those of another document; %s leaves them alone.",
                     scratch_name(doc).c_str(), doc.c_str());
}

bool WZDBFileSet::has_former_journal(const std::string& doc)
{
    const std::string former = former_scratch_name(doc);
    return path_taken(former + C_PartialExtension) && names_document(recorded_owner(former + C_OwnerExtension), doc);
}

int WZDBFileSet::take_former_names(const std::string& doc)
{
    const std::string former = former_scratch_name(doc);
    const std::string formerOwner = former + C_OwnerExtension;
    const std::string scratch = scratch_name(doc);
    // Only what an earlier build recorded as this document's; and a document
    // that journals under its own names already has moved on from them.
    if (!names_document(recorded_owner(formerOwner), doc) || path_taken(scratch + C_PartialExtension))
        return WZErrC_ok;
    // A program of an earlier build that has the document open holds the
    // former lock, and writes these files still.
    const std::string formerLock = former_cache_name(doc) + ".dblock";
    QLockFile lock(QString::fromStdString(formerLock));
    lock.setStaleLockTime(0);
    if (path_taken(formerLock) && !lock.tryLock(0))
        return wzwarning(WZErrC_FileOpen, WZ_HERE,
                         "The scratch files of %s under their former names %s.* are in use by a running program; "
                         "they were left as they are.",
                         doc.c_str(), former.c_str());
    std::vector<std::pair<std::string, std::string>> moves;
    const std::string cache = cache_name(doc, true);
    for (const std::string& extension : {C_IndexExtension, C_BaseExtension})
        moves.emplace_back(former_cache_name(doc) + extension, cache + extension);
    const QDir folder(QString::fromStdString(wz_dirname(former)));
    const std::string formerFile = wz_filename(former);
    for (const QString& name : folder.entryList({QString::fromStdString(formerFile) + ".*"}, QDir::Files)) {
        const std::string ending = name.toStdString().substr(formerFile.size());
        if (is_scratch_ending(ending))
            moves.emplace_back(former + ending, scratch + ending);
    }
    moves.emplace_back(former + C_PartialExtension, scratch + C_PartialExtension);
    for (const auto& move : moves) {
        if (!path_taken(move.first))
            continue;
        if (std::rename(move.first.c_str(), move.second.c_str()) != 0)
            return wzwarning(WZErrC_FileRename, WZ_HERE,
                             "The scratch files of %s could not be moved from their former names: %s could not be "
                             "renamed to %s (%s); the rest were left as they are.",
                             doc.c_str(), move.first.c_str(), move.second.c_str(), wz_errno_text(errno).c_str());
    }
    ::unlink(formerOwner.c_str());
    (void)sync_dir(wz_dirname(scratch)); // the journal's new name, as a rename of the file utilities leaves it
    (void)sync_dir(wz_dirname(cache));
    return WZErrC_ok;
}

void WZDBFileSet::set_aside_leftovers(const std::string& doc)
{
    for (const std::string& file : {doc + C_NewExtension, doc + C_OldExtension}) {
        struct stat info
        {};
        if (::lstat(file.c_str(), &info) != 0)
            continue;
        if (same_file(file, doc) || !S_ISREG(info.st_mode)) {
            if (::unlink(file.c_str()) == 0)
                wzwarning(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                          "An interrupted save left %s beside %s; it held nothing else and was removed.", file.c_str(),
                          doc.c_str());
            continue;
        }
        const std::string asideDir = wz_dirname(scratch_name(doc)) + C_AsideFolder;
        const std::string to = free_aside_name(asideDir, wz_filename(file));
        if (iswzwarn(WZ_CATCH_VALUE(wz_rename_file(file, to, /*replace=*/false, /*create_folder=*/true)))) {
            get_wzerror()->clear_last_error();
            wzwarning(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                      "An interrupted save left %s beside %s; it could not be moved to %s.", file.c_str(), doc.c_str(),
                      to.c_str());
        } else {
            wzwarning(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                      "An interrupted save left %s beside %s; it was moved to %s.", file.c_str(), doc.c_str(),
                      to.c_str());
        }
    }
}

namespace {

// True for the name an interrupted save's left-over gets in the aside
// folder: the document's file name with ".new" or ".old", then perhaps "."
// and the number that kept it apart from an earlier one.
bool is_leftover_name(const std::string& name)
{
    std::string stem = name;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot + 1 < stem.size()
        && std::all_of(stem.begin() + static_cast<long>(dot) + 1, stem.end(),
                       [](char c) { return c >= '0' && c <= '9'; }))
        stem.resize(dot);
    const auto ends_with = [&](const std::string& tail) {
        return stem.size() > tail.size() && stem.compare(stem.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends_with(WZDBFileSet::C_NewExtension) || ends_with(WZDBFileSet::C_OldExtension);
}

} // namespace

void WZDBFileSet::prune_aside(const std::string& doc)
{
    const std::string asideDir = wz_dirname(scratch_name(doc)) + C_AsideFolder;
    const QDir dir(QString::fromStdString(asideDir));
    if (!dir.exists())
        return;
    struct Leftover
    {
        std::string path;
        WZDate modified;
    };
    std::vector<Leftover> leftovers;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!is_leftover_name(name.toStdString()))
            continue;
        const std::string path = dir.absoluteFilePath(name).toStdString();
        leftovers.push_back({path, wz_file_modified(path)});
    }
    if (leftovers.size() <= static_cast<size_t>(C_AsideKept))
        return;
    std::sort(leftovers.begin(), leftovers.end(),
              [](const Leftover& a, const Leftover& b) { return b.modified < a.modified; });
    const WZDate keptFrom = WZDateUtils::now() - WZDuration(C_AsideKeptDays, 0, 0);
    for (size_t i = static_cast<size_t>(C_AsideKept); i < leftovers.size(); ++i)
        if (leftovers[i].modified < keptFrom)
            ::unlink(leftovers[i].path.c_str());
}

bool WZDBFileSet::unsaved_new_document(const std::string& doc)
{
    return !doc.empty() && !path_taken(doc) && path_taken(partial_name(doc)) && scratch_owned(doc);
}

// ---------------------------------------------------------------- undo base

std::string WZDBFileSet::base_identity(const std::string& path, int floor)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return std::string();
    unsigned long long hash = C_FnvStart;
    unsigned long long size = 0;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        const std::streamsize n = file.gcount();
        hash = fnv1a(hash, buffer, static_cast<size_t>(n));
        size += static_cast<unsigned long long>(n);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d:%llu:%016llx", floor, size, hash);
    return text;
}

int WZDBFileSet::identity_floor(const std::string& identity)
{
    const size_t colon = identity.find(':');
    if (colon == 0 || colon == std::string::npos)
        return -1;
    const int floor = wz_string_to_int(identity.substr(0, colon), -1);
    return floor >= 0 ? floor : -1;
}

// ---------------------------------------------------------------- writing

int WZDBFileSet::scratch_warning(const std::string& what, const std::string& doc, const std::string& file)
{
    std::string detail;
    if (get_wzerror()->is_error()) {
        detail = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    std::string folder = wz_dirname(file);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const int warned = wzwarning(WZErrC_FileWrite, WZ_HERE,
                                 "Could not write the %s of %s in the folder %s; the document itself is not affected.",
                                 what.c_str(), doc.c_str(), folder.c_str());
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return warned;
}

int WZDBFileSet::write_small_file(const std::string& path, const std::string& text)
{
    WZWriteOptions options;
    options.createFolder = true;
    return WZ_PASS_ON(wz_write_file(path, text, options));
}

void WZDBFileSet::make_owner_writable(const std::string& path)
{
    struct stat info
    {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

WZDBFileSet::PreviousText::~PreviousText()
{
    if (made && !needed)
        ::unlink(path.c_str());
}
