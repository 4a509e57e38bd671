#include "LibDatabase/db/wzdbfileset.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzdbnames.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"

#include <QtCore/QDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

const std::string WZDBFileSet::C_PartialExtension = ".bpu";
const std::string WZDBFileSet::C_UnreplayedExtension = ".unreplayed";
const std::string WZDBFileSet::C_LastKnownGood = ".lkg";
const std::string WZDBFileSet::C_BackupExtension = ".bk";
const std::string WZDBFileSet::C_RestoreCopyExtension = ".bkc";
const std::string WZDBFileSet::C_LockExtension = ".dblock";
const std::string WZDBFileSet::C_BaseExtension = ".wzdbbase";
const std::string WZDBFileSet::C_IndexExtension = ".wzdbindex";
const std::string WZDBFileSet::C_NewExtension = ".new";
const std::string WZDBFileSet::C_OldExtension = ".old";
const std::string WZDBFileSet::C_OwnerExtension = ".owner";
const std::string WZDBFileSet::C_AsideFolder = "aside";
const std::string WZDBFileSet::C_WaitingExtension = ".waiting";
const std::string WZDBFileSet::C_LeftExtension = ".left";
const std::string WZDBFileSet::C_DamagedTextExtension = ".bak";
const std::string WZDBFileSet::C_AutoSavedExtension = ".auto-saved";

namespace {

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

// The text of a scratch owner file (its first 64 KiB); empty when there is
// none (a folder at its name records nothing either). failure, when given,
// gets the cause of an open or read of a record that is there and failed
// (what it records is then not known).
std::string recorded_owner(const std::string& ownerFile, int* failure = nullptr)
{
    WZFileIn owner(ownerFile);
    std::string text(65536, '\0');
    owner.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(owner.gcount()));
    const int failed = owner.failure() == ENOENT || owner.failure() == EISDIR ? 0 : owner.failure();
    if (failure != nullptr)
        *failure = failed;
    return failed == 0 ? text : std::string();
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

namespace {

// The key of a canonical path: its hash as 16 hexadecimal digits.
std::string key_of(const std::string& path)
{
    char key[24];
    std::snprintf(key, sizeof key, "%016llx", WZCrytpo::fnv1a64(path.data(), path.size()));
    return key;
}

// The cache name of a canonical path (see WZDBFileSet::cache_name).
std::string cache_name_of(const std::string& path)
{
    return WZDBFileSet::former_cache_name(path) + "." + key_of(path);
}

} // namespace

std::string WZDBFileSet::document_key(const std::string& doc)
{
    return key_of(canonical_path(doc));
}

std::string WZDBFileSet::scratch_name(const std::string& name)
{
    return scratch_name_of_file(canonical_path(name));
}

std::string WZDBFileSet::scratch_name_of_file(const std::string& file)
{
    return former_scratch_name(file) + "." + key_of(file);
}

std::string WZDBFileSet::cache_name_of_file(const std::string& file)
{
    return cache_name_of(file);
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
    return cache_name_of(canonical_path(name));
}

std::string WZDBFileSet::spelt_scratch_name(const std::string& doc)
{
    return former_scratch_name(doc) + "." + document_key(doc);
}

std::string WZDBFileSet::spelt_cache_name(const std::string& doc)
{
    return former_cache_name(doc) + "." + document_key(doc);
}

std::vector<std::string> WZDBFileSet::earlier_lock_names(const std::string& doc)
{
    // The path resolved once: each resolution looks at every folder of it.
    const std::string path = canonical_path(doc);
    const std::string own = cache_name_of(path) + C_LockExtension;
    std::vector<std::string> names;
    for (const std::string& name :
         {former_cache_name(doc) + "." + key_of(path), former_cache_name(doc), former_cache_name(path)}) {
        const std::string lock = name + C_LockExtension;
        if (lock != own && std::find(names.begin(), names.end(), lock) == names.end())
            names.push_back(lock);
    }
    return names;
}

namespace {

// The link's target as its text says, a relative one read from the link's
// folder; empty when the path is no symbolic link.
std::string link_target(const std::string& path)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::string();
    std::vector<char> text(static_cast<size_t>(std::max<off_t>(info.st_size, 255)) + 1);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<size_t>(length) >= text.size())
        return std::string();
    const std::string target(text.data(), static_cast<size_t>(length));
    return target[0] == '/' ? target : wz_dirname(path) + target;
}

// The path at the end of the chain of links that starts at `path` (the
// path itself when it is no link). A chain longer than the system follows
// (a loop) ends where it was given up.
std::string end_of_links(const std::string& path)
{
    std::string file = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::string next = link_target(file);
        if (next.empty())
            break;
        file = std::move(next);
    }
    return file;
}

} // namespace

std::string WZDBFileSet::file_of(const std::string& doc)
{
    return link_target(doc).empty() ? doc : canonical_path(doc);
}

std::string WZDBFileSet::canonical_path(const std::string& doc)
{
    if (doc.empty())
        return doc;
    std::string absolute = doc;
    if (absolute[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        absolute = std::string(cwd != nullptr ? cwd : "") + "/" + doc;
        std::free(cwd);
    }
    // A link to a file not made yet names the file it will make: the
    // resolution below goes on from the link's target.
    if (char* resolved = ::realpath(absolute.c_str(), nullptr)) {
        std::string path = resolved;
        std::free(resolved);
        return path;
    }
    absolute = end_of_links(absolute);
    std::vector<std::string> rest;
    std::string existing = absolute;
    for (;;) {
        char* resolved = ::realpath(existing.c_str(), nullptr);
        if (resolved != nullptr) {
            existing = resolved;
            std::free(resolved);
            break;
        }
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) {
            existing.clear();
            break;
        }
        rest.push_back(existing.substr(slash + 1));
        existing.resize(slash);
        if (existing.empty()) {
            existing = "/";
            break;
        }
    }
    std::string path = existing == "/" ? std::string() : existing;
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        if (part->empty() || *part == ".")
            continue;
        if (*part == "..") {
            path.resize(path.empty() ? 0 : path.find_last_of('/'));
            continue;
        }
        path += "/" + *part;
    }
    return path.empty() ? "/" : path;
}

bool WZDBFileSet::path_taken(const std::string& path)
{
    return wz_name_taken(path);
}

std::string WZDBFileSet::first_leftover(const std::string& doc)
{
    const std::string file = file_of(doc);
    for (const std::string& leftover : {file + C_NewExtension, file + C_OldExtension})
        if (path_taken(leftover))
            return leftover;
    return std::string();
}

// ---------------------------------------------------------------- scratch owner

namespace {

// Whether an owner record names the document: the same file, by whatever
// path each was reached.
bool names_document(const std::string& recorded, const std::string& doc)
{
    std::string path = recorded;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return !path.empty() && WZDBFileSet::canonical_path(path) == WZDBFileSet::canonical_path(doc);
}

// The file-name endings of the scratch files a document's scratch name
// leads: the journal, the last-known-good copy, the backups and the copies
// a restore kept, and a journal kept aside after a failed replay (each
// perhaps followed by a number), and the record of the sets it waits for.
bool is_scratch_ending(const std::string& ending)
{
    for (const std::string& known :
         {WZDBFileSet::C_PartialExtension + WZDBFileSet::C_UnreplayedExtension, WZDBFileSet::C_LastKnownGood,
          WZDBFileSet::C_RestoreCopyExtension, WZDBFileSet::C_BackupExtension, WZDBFileSet::C_WaitingExtension}) {
        if (ending.compare(0, known.size(), known) != 0)
            continue;
        const std::string number = ending.substr(known.size());
        if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })
            && (number.empty() || known != WZDBFileSet::C_LastKnownGood))
            return true;
    }
    return false;
}

} // namespace

bool WZDBFileSet::scratch_owned(const std::string& doc)
{
    if (doc.empty())
        return true;
    int failure = 0;
    const std::string recorded = recorded_owner(scratch_name(doc) + C_OwnerExtension, &failure);
    return failure == 0 && (recorded.empty() || names_document(recorded, doc));
}

bool WZDBFileSet::scratch_owned(const WZDBNames& names)
{
    bool owned = false;
    const int pending = get_wzerror()->get_num_pending();
    if (iswzwarn(WZ_CATCH_VALUE(owns_scratch(names, owned))))
        get_wzerror()->clear_since(pending); // not known: not owned
    return owned;
}

int WZDBFileSet::owns_scratch(const WZDBNames& names, bool& owned)
{
    owned = names.empty();
    if (owned)
        return WZErrC_ok;
    int failure = 0;
    const std::string recorded = recorded_owner(names.owner, &failure);
    if (failure != 0)
        return wz_read_failure(names.owner, failure, WZErrSeverityWarnUser, WZ_HERE);
    owned = recorded.empty() || names_document(recorded, names.file);
    return WZErrC_ok;
}

int WZDBFileSet::claim_scratch(const std::string& doc)
{
    if (doc.empty())
        return WZErrC_ok;
    const std::string scratch = scratch_name(doc);
    // An owner record that cannot be read is neither taken for this
    // document's nor written over.
    int failure = 0;
    (void)recorded_owner(scratch + C_OwnerExtension, &failure); // read again below
    if (failure != 0)
        return wz_read_failure(scratch + C_OwnerExtension, failure, WZErrSeverityWarnUser, WZ_HERE);
    if (!scratch_owned(doc))
        return refusal(doc);
    const std::string ownerFile = scratch + C_OwnerExtension;
    const int spelt = WZ_CATCH_VALUE(take_spelt_names(doc));
    const int taken = WZ_CATCH_VALUE(take_former_names(doc));
    // A document that has no set of its own yet may have left one under
    // another path; one that has may wait for such a set that a running
    // program held.
    int moved = WZErrC_ok;
    if (!path_taken(ownerFile) && !path_taken(scratch + C_PartialExtension))
        moved = WZ_CATCH_VALUE(take_moved_set(doc));
    else if (path_taken(scratch + C_WaitingExtension))
        moved = WZ_CATCH_VALUE(take_waiting_sets(doc));
    const std::string me = canonical_path(doc);
    const std::string recorded = recorded_owner(ownerFile, &failure);
    if (failure != 0)
        return wz_read_failure(ownerFile, failure, WZErrSeverityWarnUser, WZ_HERE);
    if (recorded != me + "\n")
        WZ_RETURN_ON_WARN(write_small_file(ownerFile, me + "\n"));
    return iswzwarn(spelt) ? spelt : iswzwarn(taken) ? taken : moved;
}

int WZDBFileSet::refusal(const std::string& doc)
{
    return wzwarning(WZErrC_FileExists, WZ_HERE,
                     "The scratch files %s.* are recorded as those of another document; %s leaves them alone.",
                     scratch_name(doc).c_str(), doc.c_str());
}

namespace {

// The files of a set whose scratch name is `scratch` and whose cache name
// is `cache`, paired with the names of the set whose names are `ownScratch`
// and `ownCache`: the undo index and base, then the recovery copies and kept
// journals, the journal last.
std::vector<std::pair<std::string, std::string>> set_moves_to(const std::string& scratch, const std::string& cache,
                                                              const std::string& ownScratch,
                                                              const std::string& ownCache)
{
    std::vector<std::pair<std::string, std::string>> moves;
    for (const std::string& extension : {WZDBFileSet::C_IndexExtension, WZDBFileSet::C_BaseExtension})
        moves.emplace_back(cache + extension, ownCache + extension);
    const QDir folder(QString::fromStdString(wz_dirname(scratch)));
    const std::string file = wz_filename(scratch);
    for (const QString& name : folder.entryList({QString::fromStdString(file) + ".*"}, QDir::Files)) {
        const std::string ending = name.toStdString().substr(file.size());
        if (is_scratch_ending(ending))
            moves.emplace_back(scratch + ending, ownScratch + ending);
    }
    moves.emplace_back(scratch + WZDBFileSet::C_PartialExtension, ownScratch + WZDBFileSet::C_PartialExtension);
    return moves;
}

// The same, onto the names of the document's own set.
std::vector<std::pair<std::string, std::string>> set_moves(const std::string& scratch, const std::string& cache,
                                                           const std::string& doc)
{
    return set_moves_to(scratch, cache, WZDBFileSet::scratch_name(doc), WZDBFileSet::cache_name(doc, true));
}

// Renames each pair in order, leaving out a source that is not there and a
// target that is taken (the document's own file stays). All or none: a
// rename that fails puts back those made before it, the last first, and is
// the warning returned. The folders are flushed, each target's before its
// source's, so that no cut between them leaves a file under neither name.
int move_all_or_none(const std::vector<std::pair<std::string, std::string>>& moves, const std::string& doc,
                     const std::string& from)
{
    std::vector<const std::pair<std::string, std::string>*> done;
    for (const auto& move : moves) {
        if (!WZDBFileSet::path_taken(move.first) || WZDBFileSet::path_taken(move.second))
            continue;
        const bool folderMade = !iswzwarn(WZ_CATCH_VALUE(wz_create_dir(wz_dirname(move.second), true)));
        if (folderMade && std::rename(move.first.c_str(), move.second.c_str()) == 0) {
            done.push_back(&move);
            continue;
        }
        const std::string cause = folderMade ? wz_errno_text(errno) : wzsysinfo_get();
        if (!folderMade)
            get_wzerror()->clear_last_error(); // told below, as the cause
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            (void)std::rename((*it)->second.c_str(), (*it)->first.c_str()); // as it was, as far as it goes
        return wzwarning(WZErrC_FileRename, WZ_HERE,
                         "The scratch files of %s could not be moved from %s.*: %s could not be renamed to %s (%s); "
                         "they were left as they are.",
                         doc.c_str(), from.c_str(), move.first.c_str(), move.second.c_str(), cause.c_str());
    }
    std::vector<std::string> flushed;
    const auto flush = [&](const std::string& dir) {
        if (std::find(flushed.begin(), flushed.end(), dir) == flushed.end()) {
            flushed.push_back(dir);
            (void)wz_sync_folder(dir); // the files keep either name until it is on the disk
        }
    };
    for (const auto* move : done)
        flush(wz_dirname(move->second));
    for (const auto* move : done)
        flush(wz_dirname(move->first));
    return WZErrC_ok;
}

} // namespace

bool WZDBFileSet::has_former_journal(const std::string& doc)
{
    const std::string former = former_scratch_name(doc);
    if (!path_taken(former + C_PartialExtension))
        return false;
    const std::string recorded = recorded_owner(former + C_OwnerExtension);
    return recorded.empty() || names_document(recorded, doc);
}

int WZDBFileSet::take_former_names(const std::string& doc)
{
    const std::string former = former_scratch_name(doc);
    const std::string formerOwner = former + C_OwnerExtension;
    const std::string formerJournal = former + C_PartialExtension;
    const std::string formerIndex = former_cache_name(doc) + C_IndexExtension;
    const std::string scratch = scratch_name(doc);
    int failure = 0;
    const std::string recorded = recorded_owner(formerOwner, &failure);
    if (failure != 0)
        return wz_read_failure(formerOwner, failure, WZErrSeverityWarnUser, WZ_HERE);
    // What an earlier build recorded as this document's; and a journal it
    // left with no record of whose it is, which is this document's only
    // when it continues it.
    const bool owned = names_document(recorded, doc);
    const bool unrecorded = recorded.empty() && path_taken(formerJournal);
    if (!owned && !unrecorded)
        return WZErrC_ok;
    // A program of an earlier build that has the document open holds the
    // former lock, and writes these files still.
    if (WZLockFile::held_elsewhere(former_cache_name(doc) + C_LockExtension))
        return wzwarning(WZErrC_FileOpen, WZ_HERE,
                         "The scratch files of %s under their former names %s.* are in use by a running program; "
                         "they were left as they are.",
                         doc.c_str(), former.c_str());
    int told = WZErrC_ok;
    bool continues = false;
    if (path_taken(formerJournal)) {
        // A journal of the document's own names was started after the former
        // one was left: the former one is older than what the document holds.
        const bool ownJournal = path_taken(scratch + C_PartialExtension);
        WZDBLineage::Unread unread;
        const WZDBLineage::Verdict verdict = ownJournal
                                                 ? WZDBLineage::Verdict::DoesNot
                                                 : WZDBLineage::judge_files(doc, formerJournal, formerIndex, &unread);
        // What cannot be read is neither taken over nor kept aside.
        if (verdict == WZDBLineage::Verdict::Unread)
            return wz_read_failure(unread.file, unread.cause, WZErrSeverityWarnUser, WZ_HERE);
        continues = verdict == WZDBLineage::Verdict::Continues;
        if (!continues) {
            const char* why = ownJournal ? "the document has a newer journal of its own"
                              : verdict == WZDBLineage::Verdict::DoesNot
                                  ? "the document is another text, or was saved after the journal was last written"
                                  : "it is of an earlier build, and whether it continues the document cannot be told";
            std::string kept;
            told = keep_journal_aside(formerJournal, formerIndex, doc, why, kept);
            if (kept == formerJournal)
                return told; // left where it was, with its history
            // The journal's history goes with it: its undo index and base
            // describe no state of this document.
            for (const std::string& extension : {C_IndexExtension, C_BaseExtension})
                ::unlink((former_cache_name(doc) + extension).c_str());
        }
    }
    if (!owned && !continues)
        return told;
    const int moved = move_all_or_none(set_moves(former, former_cache_name(doc), doc), doc, former);
    if (iswzwarn(moved))
        return moved;
    ::unlink(formerOwner.c_str());
    (void)wz_sync_folder(wz_dirname(formerOwner)); // a stale record names nothing it could take
    return told;
}

namespace {

// A set found under another path's names: its scratch name, its cache name
// and the path its owner record names.
struct MovedSet
{
    std::string scratch;
    std::string cache;
    std::string recorded;
};

// The first line of an owner record.
std::string recorded_path(const std::string& ownerFile)
{
    std::string path = recorded_owner(ownerFile);
    const size_t end = path.find_first_of("\r\n");
    if (end != std::string::npos)
        path.resize(end);
    return path;
}

// The set of a scratch name, as its owner record names it (no path when it
// has none): its cache files are in the key folder of that path, named as
// its scratch files are.
MovedSet moved_set(const std::string& scratch)
{
    const std::string recorded = recorded_path(scratch + WZDBFileSet::C_OwnerExtension);
    if (recorded.empty())
        return {scratch, std::string(), recorded};
    return {scratch, wz_dirname(WZDBFileSet::cache_name(recorded, true)) + wz_filename(scratch), recorded};
}

// True for the scratch name of a set a document left at its path (see
// WZDBFileSet::leave_set): a path's own scratch name (its file name, a dot
// and the 16 digits of its key), ".left" and a number.
bool is_left_name(const std::string& scratch)
{
    const std::string name = wz_filename(scratch);
    const size_t at = name.rfind(WZDBFileSet::C_LeftExtension);
    const size_t keyDigits = 16;
    if (at == std::string::npos || at < keyDigits + 1 || name[at - keyDigits - 1] != '.')
        return false;
    const std::string number = name.substr(at + WZDBFileSet::C_LeftExtension.size());
    const std::string key = name.substr(at - keyDigits, keyDigits);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [&digit](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
    return !number.empty() && std::all_of(number.begin(), number.end(), digit)
           && std::all_of(key.begin(), key.end(), hex);
}

// Why a moved set's document is not at the path its owner record names, as
// far as that tells whether it may come back there.
enum class Absence {
    SameFile, // the path leads to the document itself, by another spelling
    Gone,     // gone from a folder that is there: moved or removed
    Away,     // its folder is not there, or the path cannot be looked at: a
              // folder renamed, a stick taken out, a share not mounted
    Replaced, // a new document was made at the path after it left
};

Absence absence_of(const MovedSet& set, const std::string& doc)
{
    if (is_left_name(set.scratch))
        return Absence::Replaced;
    if (same_file(set.recorded, doc))
        return Absence::SameFile;
    struct stat info
    {};
    const int error = ::lstat(set.recorded.c_str(), &info) == 0 ? 0 : errno;
    struct stat folder
    {};
    if (error == ENOENT && ::stat(wz_dirname(set.recorded).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
        return Absence::Gone;
    return Absence::Away;
}

bool same_name_any_case(const std::string& one, const std::string& two)
{
    return QString::fromStdString(one).compare(QString::fromStdString(two), Qt::CaseInsensitive) == 0;
}

// Whether a recovery copy (a last-known-good copy or a backup) is of the
// document: of the history its mark names, or its very text.
bool copy_of_document(const std::string& copy, const std::string& docHistory, const std::string& docIdentity)
{
    if (!WZDBFileSet::path_taken(copy))
        return false;
    const std::string history = WZDBLineage::mark_history(WZDBLineage::document_mark(copy));
    return (!history.empty() && history == docHistory)
           || (!docIdentity.empty() && WZDBFileSet::file_identity(copy) == docIdentity);
}

// The sets under other paths' names that are the document's (see
// WZDBFileSet::take_moved_set): those whose journal continues it, those
// with no journal whose recovery copies are of it, and those of the same
// file name whose journal cannot be told to continue it.
struct MovedSets
{
    std::vector<MovedSet> journals;
    std::vector<MovedSet> copies;
    std::vector<MovedSet> undecided;
};

MovedSets find_moved_sets(const std::string& doc, bool withCopies)
{
    MovedSets sets;
    const std::string own = WZDBFileSet::scratch_name(doc);
    const QDir folder(QString::fromStdString(wz_dirname(own)));
    const QString ending = QString::fromStdString(WZDBFileSet::C_OwnerExtension);
    const std::string docMark = WZDBLineage::document_mark(doc);
    std::string docIdentity;
    for (const QString& name : folder.entryList({"*" + ending}, QDir::Files | QDir::Hidden)) {
        const std::string ownerFile = folder.absoluteFilePath(name).toStdString();
        const MovedSet set = moved_set(ownerFile.substr(0, ownerFile.size() - WZDBFileSet::C_OwnerExtension.size()));
        if (set.scratch == own || set.recorded.empty())
            continue;
        // A path still there is another document's, unless it is this same
        // file by another spelling; a set that a document left when a new
        // one was made at its path waits for it whatever is there now.
        if (WZDBFileSet::path_taken(set.recorded) && !same_file(set.recorded, doc) && !is_left_name(set.scratch))
            continue;
        int failures[4] = {0, 0, 0, 0};
        if (docIdentity.empty())
            docIdentity = WZDBFileSet::file_identity(doc, &failures[0]);
        const std::string journal = set.scratch + WZDBFileSet::C_PartialExtension;
        const bool sameName = same_name_any_case(wz_filename(set.recorded), wz_filename(doc));
        if (WZDBFileSet::path_taken(journal)) {
            const WZDBLineage::Journal read = WZDBLineage::read_journal(journal);
            failures[1] = read.failure;
            const std::string token = WZDBLineage::index_token(set.cache + WZDBFileSet::C_IndexExtension, &failures[2]);
            const std::string earlier = WZDBLineage::earlier_identity(doc, read, &failures[3]);
            // A set whose files cannot be read now is left as it is.
            if (!read.readable || std::any_of(std::begin(failures), std::end(failures), [](int f) { return f != 0; }))
                continue;
            const WZDBLineage::Verdict verdict = WZDBLineage::judge(docMark, docIdentity, read, token, nullptr,
                                                                    earlier);
            if (verdict == WZDBLineage::Verdict::Continues)
                sets.journals.push_back(set);
            else if (verdict == WZDBLineage::Verdict::Undecided && sameName)
                sets.undecided.push_back(set);
        } else if (withCopies && sameName
                   && (copy_of_document(set.scratch + WZDBFileSet::C_LastKnownGood, WZDBLineage::mark_history(docMark),
                                        docIdentity)
                       || copy_of_document(set.scratch + WZDBFileSet::C_BackupExtension + "0",
                                           WZDBLineage::mark_history(docMark), docIdentity))) {
            sets.copies.push_back(set);
        }
    }
    return sets;
}

// The scratch names of the sets a document waits for (see
// WZDBFileSet::C_WaitingExtension).
std::vector<std::string> waiting_sets(const std::string& doc)
{
    std::vector<std::string> listed;
    std::istringstream in(recorded_owner(WZDBFileSet::scratch_name(doc) + WZDBFileSet::C_WaitingExtension));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::find(listed.begin(), listed.end(), line) == listed.end())
            listed.push_back(line);
    return listed;
}

// Records the sets a document waits for; with none, the record goes.
int write_waiting(const std::string& doc, const std::vector<std::string>& listed)
{
    const std::string record = WZDBFileSet::scratch_name(doc) + WZDBFileSet::C_WaitingExtension;
    if (listed.empty()) {
        ::unlink(record.c_str());
        return WZErrC_ok;
    }
    std::string text;
    for (const std::string& scratch : listed)
        text += scratch + "\n";
    if (recorded_owner(record) == text)
        return WZErrC_ok;
    return WZ_PASS_ON(WZDBFileSet::write_small_file(record, text));
}

// A program that has the set's document open under its former path holds
// its lock, and writes these files still: they are left as they are, the
// user is told, and the document waits for them (looked at again at its
// later opens, see WZDBFileSet::take_waiting_sets). Otherwise the lock is
// taken here, for as long as the files are moved.
int hold_set(WZLockFile& lock, const MovedSet& set, const std::string& doc)
{
    const int pending = get_wzerror()->get_num_pending();
    if (lock.lock(set.recorded, /*force=*/false) == WZErrC_ok)
        return WZErrC_ok;
    get_wzerror()->clear_since(pending); // the lock's own report, if any, gives way to this one
    std::vector<std::string> listed = waiting_sets(doc);
    if (std::find(listed.begin(), listed.end(), set.scratch) == listed.end()) {
        listed.push_back(set.scratch);
        // A record that cannot be written stays told; the set is then
        // looked at again only while the document has no set of its own.
        (void)WZ_CATCH_VALUE(write_waiting(doc, listed));
    }
    return wzwarnuser(WZErrC_FileOpen, WZ_HERE,
                      "The files %s.* of %s, which %s was moved from, are in use by a running program; they were left "
                      "as they are. Close the document in that program, then open %s again to take its changes over.",
                      set.scratch.c_str(), set.recorded.c_str(), doc.c_str(), doc.c_str());
}

// Moves a set to the document's names (all or none) and removes its owner
// record. A take-over whose former path may come back, or where a new
// document now is, is told: whose steps went where, and which.
int take_set(const MovedSet& set, const std::string& doc)
{
    WZLockFile lock;
    WZ_RETURN_ON_WARN(hold_set(lock, set, doc));
    const std::string journal = set.scratch + WZDBFileSet::C_PartialExtension;
    const Absence absence = absence_of(set, doc);
    const bool tell = WZDBFileSet::path_taken(journal) && (absence == Absence::Away || absence == Absence::Replaced);
    const std::string steps = tell ? WZDBLineage::steps_told(WZDBLineage::read_journal(journal),
                                                             set.cache + WZDBFileSet::C_IndexExtension)
                                   : std::string();
    // The sets the taken set's document waited for come with it (its
    // record of them is one of its files).
    const std::string waiting = WZDBFileSet::scratch_name(doc) + WZDBFileSet::C_WaitingExtension;
    const bool bringsWaiting = WZDBFileSet::path_taken(set.scratch + WZDBFileSet::C_WaitingExtension)
                               && !WZDBFileSet::path_taken(waiting);
    const int moved = move_all_or_none(set_moves(set.scratch, set.cache, doc), doc, set.scratch);
    (void)lock.unlock(); // let go whether the files moved or not
    WZ_RETURN_ON_WARN(moved);
    ::unlink((set.scratch + WZDBFileSet::C_OwnerExtension).c_str());
    (void)wz_sync_folder(wz_dirname(set.scratch)); // a stale record names nothing it could take
    // They are looked at in this same open: their steps are brought back or
    // told now, not left to an open that may never come.
    const int waited = bringsWaiting && WZDBFileSet::path_taken(waiting)
                           ? WZ_CATCH_VALUE(WZDBFileSet::take_waiting_sets(doc))
                           : WZErrC_ok;
    if (!tell)
        return waited;
    if (absence == Absence::Replaced)
        return wzwarnuser(WZErrC_FileNotExist, WZ_HERE,
                          "The journal of the document that was at %s before a new one was made there continues %s, "
                          "so %s took it over and its steps are replayed into it. It holds %s.",
                          set.recorded.c_str(), doc.c_str(), doc.c_str(), steps.c_str());
    return wzwarnuser(WZErrC_FileNotExist, WZ_HERE,
                      "The journal of %s continues %s, so %s took it over and its steps are replayed into it. It holds "
                      "%s. %s is not there now (its folder was renamed or moved, or it is on a stick or share that is "
                      "away): should it come back, it does not hold these steps.",
                      set.recorded.c_str(), doc.c_str(), doc.c_str(), steps.c_str(), set.recorded.c_str());
}

// Keeps a waited-for set's journal aside and told (see
// WZDBFileSet::keep_journal_aside), with its history: its undo index and
// base go. The rest of the set stays as it is.
int put_journal_aside(const MovedSet& set, const std::string& doc, const std::string& why)
{
    WZLockFile lock;
    WZ_RETURN_ON_WARN(hold_set(lock, set, doc));
    const std::string journal = set.scratch + WZDBFileSet::C_PartialExtension;
    std::string kept;
    const int told = WZDBFileSet::keep_journal_aside(journal, set.cache + WZDBFileSet::C_IndexExtension, doc, why,
                                                     kept);
    if (kept != journal)
        for (const std::string& extension : {WZDBFileSet::C_IndexExtension, WZDBFileSet::C_BaseExtension})
            ::unlink((set.cache + extension).c_str());
    (void)lock.unlock();
    return told;
}

// Moves a journal to the aside folder of the document's scratch folder,
// under a name no file there has (`to`): where it is now, its own name when
// it could not be moved. A rename whose folder alone could not be flushed
// has moved it: that report is given in detail, to be told with it.
std::string move_journal_aside(const std::string& journal, const std::string& doc, std::string& to, std::string& detail)
{
    const std::string asideDir = wz_dirname(WZDBFileSet::scratch_name(doc)) + WZDBFileSet::C_AsideFolder;
    to = free_aside_name(asideDir, wz_filename(journal));
    const int renamed = WZ_CATCH_VALUE(wz_rename_file(journal, to, /*replace=*/false, /*create_folder=*/true));
    if (iswzwarn(renamed)) {
        detail = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    return WZDBFileSet::path_taken(journal) || !WZDBFileSet::path_taken(to) ? journal : to;
}

// Several journals continue the document and which one is its own cannot
// be told: none is replayed, and none is left where no later open looks.
// Each is kept aside, with its history (its undo index and base go), and
// the user is told where each is and what it holds; one that cannot be
// moved stays, and the document waits for it. The rest of each set stays.
int keep_several_aside(const std::vector<MovedSet>& sets, const std::string& doc)
{
    std::string which;
    std::string details;
    std::vector<std::string> left;
    int held = WZErrC_ok;
    for (const MovedSet& set : sets) {
        WZLockFile lock;
        const int holding = hold_set(lock, set, doc);
        if (iswzwarn(holding)) {
            held = holding; // told, and waited for
            continue;
        }
        const std::string journal = set.scratch + WZDBFileSet::C_PartialExtension;
        const std::string steps = WZDBLineage::steps_told(WZDBLineage::read_journal(journal),
                                                          set.cache + WZDBFileSet::C_IndexExtension);
        std::string to;
        std::string detail;
        const std::string kept = move_journal_aside(journal, doc, to, detail);
        (void)lock.unlock();
        if (!detail.empty())
            details += (details.empty() ? "" : "\n") + detail;
        which += (which.empty() ? "" : ". ") + std::string("The journal ") + journal + " of " + set.recorded;
        if (kept == journal) {
            which += " could not be moved to " + to + " and was left where it is; it holds " + steps;
            left.push_back(set.scratch);
            continue;
        }
        which += " is kept as " + kept + "; it holds " + steps;
        for (const std::string& extension : {WZDBFileSet::C_IndexExtension, WZDBFileSet::C_BaseExtension})
            ::unlink((set.cache + extension).c_str());
    }
    if (which.empty())
        return held; // each held, and told so
    if (!left.empty()) {
        std::vector<std::string> listed = waiting_sets(doc);
        for (const std::string& scratch : left)
            if (std::find(listed.begin(), listed.end(), scratch) == listed.end())
                listed.push_back(scratch);
        (void)WZ_CATCH_VALUE(write_waiting(doc, listed)); // told, when it cannot be written
    }
    const int told = wzwarnuser(WZErrC_FileExists, WZ_HERE,
                                "The journals of several documents that are no longer at their paths continue %s, and "
                                "which of them is its own cannot be told, so none was replayed. %s.",
                                doc.c_str(), which.c_str());
    if (!details.empty())
        wzsysinfo_append(WZ_HERE, "%s", details.c_str());
    return told;
}

} // namespace

bool WZDBFileSet::has_moved_journal(const std::string& doc)
{
    const std::string own = scratch_name(doc);
    if (!path_taken(file_of(doc)) || path_taken(own + C_PartialExtension))
        return false;
    if (!path_taken(own + C_OwnerExtension))
        return find_moved_sets(doc, /*withCopies=*/false).journals.size() == 1;
    for (const std::string& scratch : waiting_sets(doc)) {
        const MovedSet set = moved_set(scratch);
        const std::string journal = scratch + C_PartialExtension;
        if (!set.recorded.empty() && path_taken(journal)
            && WZDBLineage::judge_files(doc, journal, set.cache + C_IndexExtension) == WZDBLineage::Verdict::Continues)
            return true;
    }
    return false;
}

int WZDBFileSet::take_moved_set(const std::string& doc)
{
    if (!path_taken(file_of(doc)))
        return WZErrC_ok;
    const MovedSets sets = find_moved_sets(doc, /*withCopies=*/true);
    if (sets.journals.size() > 1)
        return keep_several_aside(sets.journals, doc);
    if (sets.journals.size() == 1)
        return take_set(sets.journals.front(), doc);
    if (sets.copies.size() > 1) {
        std::string where;
        for (const MovedSet& set : sets.copies)
            where += (where.empty() ? "" : ", ") + set.scratch + ".*";
        return wzwarnuser(WZErrC_FileExists, WZ_HERE,
                          "The files of several documents that are no longer at their paths continue %s (%s); none "
                          "was taken over or replayed.",
                          doc.c_str(), where.c_str());
    }
    if (sets.copies.size() == 1)
        return take_set(sets.copies.front(), doc);
    if (sets.undecided.empty())
        return WZErrC_ok;
    std::string which;
    for (const MovedSet& set : sets.undecided) {
        const WZDBLineage::Journal read = WZDBLineage::read_journal(set.scratch + C_PartialExtension);
        which += (which.empty() ? "" : "; ") + set.scratch + C_PartialExtension + " (of " + set.recorded + ", with "
                 + WZDBLineage::steps_told(read, set.cache + C_IndexExtension) + ")";
    }
    return wzwarnuser(WZErrC_FileInvalid, WZ_HERE,
                      "%s has no journal of its own, and whether these journals of documents that are no longer at "
                      "their paths continue it cannot be told: %s. They were neither replayed nor moved.",
                      doc.c_str(), which.c_str());
}

int WZDBFileSet::take_waiting_sets(const std::string& doc)
{
    const std::string own = scratch_name(doc);
    std::vector<std::string> still;
    int told = WZErrC_ok;
    for (const std::string& scratch : waiting_sets(doc)) {
        const MovedSet set = moved_set(scratch);
        // Taken over or cleared meanwhile, or its document is at its path
        // again: it waits for this document no longer.
        if (set.recorded.empty() || (path_taken(set.recorded) && !same_file(set.recorded, doc)))
            continue;
        const std::string journal = scratch + C_PartialExtension;
        const bool hadJournal = path_taken(journal);
        int result = WZErrC_ok;
        if (!hadJournal) {
            result = take_set(set, doc);
        } else {
            const bool ownJournal = path_taken(own + C_PartialExtension);
            WZDBLineage::Unread unread;
            const WZDBLineage::Verdict verdict = ownJournal ? WZDBLineage::Verdict::DoesNot
                                                            : WZDBLineage::judge_files(
                                                                doc, journal, set.cache + C_IndexExtension, &unread);
            if (verdict == WZDBLineage::Verdict::Unread) {
                // Left waiting, as it is, and told.
                result = wz_read_failure(unread.file, unread.cause, WZErrSeverityWarnUser, WZ_HERE);
            } else if (verdict == WZDBLineage::Verdict::Continues) {
                // The document's undo index and base with no journal of its
                // own describe no history still open: the set's come instead.
                for (const std::string& extension : {C_IndexExtension, C_BaseExtension})
                    ::unlink((cache_name(doc, true) + extension).c_str());
                result = take_set(set, doc);
            } else {
                const char* why =
                    ownJournal ? "the document has a journal of its own, begun while this one was in use by another "
                                 "program"
                    : verdict == WZDBLineage::Verdict::DoesNot
                        ? "the document is another text, or was saved after the journal was last written"
                        : "whether it continues the document cannot be told";
                result = put_journal_aside(set, doc, why);
            }
        }
        if (iswzwarn(result))
            told = result;
        const bool settled = hadJournal ? !path_taken(journal) : !path_taken(scratch + C_OwnerExtension);
        if (!settled)
            still.push_back(scratch);
    }
    const int recorded = WZ_CATCH_VALUE(write_waiting(doc, still));
    return iswzwarn(told) ? told : recorded;
}

int WZDBFileSet::leave_set(const std::string& doc)
{
    if (doc.empty() || path_taken(file_of(doc)))
        return WZErrC_ok;
    const std::string scratch = scratch_name(doc);
    const std::string journal = scratch + C_PartialExtension;
    if (!path_taken(journal) || !scratch_owned(doc))
        return WZErrC_ok;
    const WZDBLineage::Journal read = WZDBLineage::read_journal(journal);
    // A journal that names no start is a new document's whose first save
    // never completed: the open makes the document anew from it.
    if (read.starts.empty())
        return WZErrC_ok;
    const std::string cache = cache_name(doc, true);
    std::string left;
    for (int n = 1;; ++n) {
        left = scratch + C_LeftExtension + std::to_string(n);
        if (!path_taken(left + C_OwnerExtension) && !path_taken(left + C_PartialExtension))
            break;
    }
    const std::string leftCache = wz_dirname(cache) + wz_filename(left);
    const std::string steps = WZDBLineage::steps_told(read, cache + C_IndexExtension);
    // The owner record first: a cut before the journal follows leaves a set
    // that holds only copies under the new names.
    WZ_RETURN_ON_WARN(write_small_file(left + C_OwnerExtension, canonical_path(doc) + "\n"));
    const int moved = move_all_or_none(set_moves_to(scratch, cache, left, leftCache), doc, scratch);
    if (iswzwarn(moved)) {
        ::unlink((left + C_OwnerExtension).c_str());
        return moved;
    }
    // Told, and left pending: the new document is made all the same.
    (void)wzwarnuser(WZErrC_FileNotExist, WZ_HERE,
                     "There is no document at %s, so a new one is made there. The journal of the document that was "
                     "there, which was moved or removed after its last session, is kept as %s%s; that document, "
                     "opened where it is now, takes it over and brings its steps back. It holds %s.",
                     doc.c_str(), left.c_str(), C_PartialExtension.c_str(), steps.c_str());
    return WZErrC_ok;
}

int WZDBFileSet::keep_journal_aside(const std::string& journal, const std::string& index, const std::string& doc,
                                    const std::string& why, std::string& kept)
{
    const std::string steps = WZDBLineage::steps_told(WZDBLineage::read_journal(journal), index);
    std::string to;
    std::string detail;
    kept = move_journal_aside(journal, doc, to, detail);
    int told = WZErrC_ok;
    if (kept == journal) {
        told = wzwarnuser(WZErrC_FileInvalid, WZ_HERE,
                          "The journal %s does not continue %s (%s), so it was not replayed; it could not be moved to "
                          "%s and was left where it is. It holds %s.",
                          journal.c_str(), doc.c_str(), why.c_str(), to.c_str(), steps.c_str());
    } else {
        told = wzwarnuser(WZErrC_FileInvalid, WZ_HERE,
                          "The journal %s does not continue %s (%s), so it was not replayed. It is kept as %s; it "
                          "holds %s.",
                          journal.c_str(), doc.c_str(), why.c_str(), to.c_str(), steps.c_str());
    }
    if (!detail.empty())
        wzsysinfo_append(WZ_HERE, "%s", detail.c_str());
    return told;
}

bool WZDBFileSet::has_spelt_journal(const std::string& doc)
{
    const std::string journal = scratch_name(doc) + C_PartialExtension;
    const std::string spelt = spelt_scratch_name(doc) + C_PartialExtension;
    return spelt != journal && path_taken(spelt) && !path_taken(journal);
}

int WZDBFileSet::take_spelt_names(const std::string& doc)
{
    const std::string scratch = scratch_name(doc);
    const std::string cache = cache_name(doc, true);
    const std::string speltScratch = spelt_scratch_name(doc);
    const std::string speltCache = spelt_cache_name(doc);
    // A file already under the document's own name is newer than the one
    // under the spelt name: it stays, and so does the other (see
    // move_all_or_none).
    std::vector<std::pair<std::string, std::string>> moves;
    if (has_spelt_journal(doc)) {
        moves = set_moves(speltScratch, speltCache, doc);
        moves.emplace(moves.end() - 1, speltScratch + C_OwnerExtension, scratch + C_OwnerExtension);
    } else if (cache != speltCache) {
        for (const std::string& extension : {C_IndexExtension, C_BaseExtension})
            moves.emplace_back(speltCache + extension, cache + extension);
    }
    const bool any = std::any_of(moves.begin(), moves.end(), [](const std::pair<std::string, std::string>& move) {
        return path_taken(move.first) && !path_taken(move.second);
    });
    if (!any)
        return WZErrC_ok;
    // A program of the build before this one that has the document open
    // under that spelling holds its lock there, and writes these files
    // still.
    if (WZLockFile::held_elsewhere(speltCache + C_LockExtension))
        return wzwarning(WZErrC_FileOpen, WZ_HERE,
                         "The scratch files of %s under the names %s.* and %s.* are in use by a running program; "
                         "they were left as they are.",
                         doc.c_str(), speltScratch.c_str(), speltCache.c_str());
    return WZ_PASS_ON(move_all_or_none(moves, doc, speltScratch));
}

void WZDBFileSet::set_aside_leftovers(const std::string& doc)
{
    const std::string target = file_of(doc);
    for (const std::string& file : {target + C_NewExtension, target + C_OldExtension}) {
        struct stat info
        {};
        if (::lstat(file.c_str(), &info) != 0)
            continue;
        if (same_file(file, target) || !S_ISREG(info.st_mode)) {
            if (::unlink(file.c_str()) == 0)
                wzwarnuser(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                           "An interrupted save left %s beside %s; it held nothing else and was removed.", file.c_str(),
                           doc.c_str());
            continue;
        }
        const std::string asideDir = wz_dirname(scratch_name(doc)) + C_AsideFolder;
        const std::string to = free_aside_name(asideDir, wz_filename(file));
        if (iswzwarn(WZ_CATCH_VALUE(wz_rename_file(file, to, /*replace=*/false, /*create_folder=*/true)))) {
            get_wzerror()->clear_last_error();
            wzwarnuser(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                       "An interrupted save left %s beside %s; it could not be moved to %s.", file.c_str(), doc.c_str(),
                       to.c_str());
        } else {
            wzwarnuser(WZDatabase::WZErrC_Intermediate, WZ_HERE,
                       "An interrupted save left %s beside %s; it was moved to %s.", file.c_str(), doc.c_str(),
                       to.c_str());
        }
    }
}

namespace {

// The copies kept aside in asideDir of the document whose scratch name is
// `scratch`: the files named after its scratch file name, which carries the
// document's key, + ".auto-saved." + a number of at most nine digits; each
// with its number, the newest (the highest) first. With `unfinished`, the
// copies a kill left unfinished instead: such a name + "." and the six
// letters or digits of the copy's temporary file. A copy of another
// document of the same file name carries another key: it is none of them.
std::vector<std::pair<std::string, long long>> aside_copies_of(const std::string& asideDir, const std::string& scratch,
                                                               bool unfinished = false)
{
    const std::string stem = wz_filename(scratch) + WZDBFileSet::C_AutoSavedExtension + ".";
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 9
               && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::vector<std::pair<std::string, long long>> copies;
    const QDir folder(QString::fromStdString(asideDir));
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string name = entry.toStdString();
        if (name.compare(0, stem.size(), stem) != 0)
            continue;
        std::string number = name.substr(stem.size());
        const size_t dot = number.find('.');
        const bool temporary = dot != std::string::npos && number.size() - dot == 7
                               && std::all_of(number.begin() + static_cast<long>(dot) + 1, number.end(),
                                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (temporary)
            number.resize(dot);
        if (temporary == unfinished && digits(number))
            copies.emplace_back(asideDir + "/" + name, std::stoll(number));
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return copies;
}

// The copy a restore kept aside: removed again when the restore stops
// before its text is in place, since the copy it came from stays.
struct CopyKeptAside
{
    ~CopyKeptAside()
    {
        if (path.empty() || needed || ::unlink(path.c_str()) != 0)
            return;
        (void)wz_sync_folder(wz_dirname(path)); // back after a power cut, it is one more copy
    }
    std::string path;
    bool needed = false;
};

} // namespace

int WZDBFileSet::restore_text(const std::string& file, const std::string& text, const std::string& passedOver,
                              Restored& restored)
{
    restored = Restored();
    const std::string scratch = scratch_name(file);
    const std::string asideDir = wz_dirname(scratch) + C_AsideFolder;
    // Step 1: the copy passed over, under a number above the document's
    // own: what is there after a failure (a copy whose folder could not be
    // flushed) is this copy.
    CopyKeptAside kept;
    if (!passedOver.empty()) {
        const auto copies = aside_copies_of(asideDir, scratch);
        kept.path = asideDir + "/" + wz_filename(scratch) + C_AutoSavedExtension + "."
                    + std::to_string(copies.empty() ? 1 : copies.front().second + 1);
        WZ_RETURN_ON_WARN(wz_copy_file(passedOver, kept.path, /*replace=*/false, /*create_folder=*/true));
    }
    // Step 2: the damaged text's second name; its folder is flushed with
    // the text's rename below.
    if (path_taken(file)) {
        const std::string bak = file + C_DamagedTextExtension;
        WZ_RETURN_ON_WARN(wz_clone_file(file, bak, /*mayLink=*/true, /*create_folder=*/false, /*syncFolder=*/false));
        restored.bak = bak;
    }
    // Step 3: the text over D.
    WZWriteOptions options;
    options.tempName = file + C_NewExtension;
    options.mode = 0666; // as a document is made; the umask applies
    options.createFolder = true;
    options.syncFolder = false;
    WZ_RETURN_ON_WARN(wz_write_file(file, text, options));
    restored.inPlace = true;
    kept.needed = true;
    // Step 4: the newest copies stay, this restore's named first also when
    // the folder cannot be listed.
    if (!kept.path.empty()) {
        restored.copies.push_back(kept.path);
        for (const auto& copy : aside_copies_of(asideDir, scratch)) {
            if (copy.first == kept.path)
                continue;
            if (restored.copies.size() < static_cast<size_t>(C_AutoSavedKept) || ::unlink(copy.first.c_str()) != 0)
                restored.copies.push_back(copy.first);
            else
                ++restored.removed;
        }
        for (const auto& unfinished : aside_copies_of(asideDir, scratch, /*unfinished=*/true))
            (void)::unlink(unfinished.first.c_str()); // a part of a copy; one that stays is only a stray
        if (restored.removed > 0)
            (void)wz_sync_folder(asideDir); // a copy back after a power cut is one more copy
    }
    if (const int cause = wz_sync_folder(wz_dirname(file))) {
        const std::string bak = restored.bak.empty() ? std::string() : " and its damaged text kept as " + restored.bak;
        return wzwarnuser(WZErrC_FileWrite, WZ_HERE,
                          "%s was restored%s, but its folder could not be flushed to the disk (%s); if the system "
                          "stops before it is, the damaged text may be found at %s again.",
                          file.c_str(), bak.c_str(), wz_errno_words(cause).c_str(), file.c_str());
    }
    return WZErrC_ok;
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

namespace {

// The files of the document's scratch name followed by `extension` and a
// number of at most nine digits (with emptyIsZero, or none, counted as 0),
// each with that number; a file that cannot be looked at is left out.
std::vector<std::pair<WZDBFileSet::Snapshot, long long>> numbered_copies(const std::string& scratch,
                                                                         const std::string& extension, bool emptyIsZero)
{
    const std::string file = wz_filename(scratch);
    const QDir folder(QString::fromStdString(wz_dirname(scratch)));
    std::vector<std::pair<WZDBFileSet::Snapshot, long long>> found;
    for (const QString& name : folder.entryList({QString::fromStdString(file + extension) + "*"}, QDir::Files)) {
        const std::string number = name.toStdString().substr(file.size() + extension.size());
        if ((number.empty() && !emptyIsZero) || number.size() > 9
            || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        WZDBFileSet::Snapshot snapshot;
        snapshot.path = scratch + extension + number;
        struct stat info
        {};
        if (::stat(snapshot.path.c_str(), &info) != 0)
            continue;
        snapshot.taken = static_cast<long long>(info.st_mtime);
        found.emplace_back(snapshot, number.empty() ? 0 : std::stoll(number));
    }
    return found;
}

} // namespace

std::vector<WZDBFileSet::Snapshot> WZDBFileSet::snapshots(const std::string& doc)
{
    const std::string scratch = scratch_name(doc);
    // The copies restores kept come first, the latest restore's (the
    // highest number) first: each is the way back from a restore.
    auto kept = numbered_copies(scratch, C_RestoreCopyExtension, /*emptyIsZero=*/true);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    auto backups = numbered_copies(scratch, C_BackupExtension, /*emptyIsZero=*/false);
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
        return a.first.taken != b.first.taken ? a.first.taken > b.first.taken : a.second < b.second;
    });
    std::vector<Snapshot> listed;
    for (auto& each : kept) {
        each.first.beforeRestore = true;
        listed.push_back(std::move(each.first));
    }
    for (auto& each : backups)
        listed.push_back(std::move(each.first));
    return listed;
}

std::string WZDBFileSet::next_restore_copy(const std::string& doc)
{
    const std::string scratch = scratch_name(doc);
    long long highest = 0;
    for (const auto& each : numbered_copies(scratch, C_RestoreCopyExtension, /*emptyIsZero=*/true))
        highest = std::max(highest, each.second);
    return scratch + C_RestoreCopyExtension + std::to_string(highest + 1);
}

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
    if (doc.empty() || path_taken(file_of(doc)))
        return false;
    const std::string journal = partial_name(doc);
    return path_taken(journal) && scratch_owned(doc) && WZDBLineage::read_journal(journal).starts.empty();
}

// ---------------------------------------------------------------- undo base

namespace {

// Feeds a file's bytes to `take` in blocks; false when it cannot be read
// to its end, with the cause in failure (0 for a file that is not there).
template <typename Take>
bool read_blocks(const std::string& path, Take take, int* failure)
{
    WZFileIn file(path);
    char buffer[65536];
    while (file.is_open() && (file.read(buffer, sizeof buffer) || file.gcount() > 0))
        take(buffer, static_cast<size_t>(file.gcount()));
    if (failure != nullptr)
        *failure = file.failure() == ENOENT ? 0 : file.failure();
    return file.failure() == 0;
}

} // namespace

std::string WZDBFileSet::file_identity(const std::string& path, int* failure)
{
    WZCrytpo::WordHash hash;
    unsigned long long size = 0;
    if (!read_blocks(
            path,
            [&](const char* bytes, size_t n) {
                hash.add(bytes, n);
                size += n;
            },
            failure))
        return std::string();
    return identity_text(size, hash.value());
}

std::string WZDBFileSet::text_identity(const std::string& text)
{
    WZCrytpo::WordHash hash;
    hash.add(text.data(), text.size());
    return identity_text(text.size(), hash.value());
}

std::string WZDBFileSet::identity_text(unsigned long long size, unsigned long long hash)
{
    char text[48];
    std::snprintf(text, sizeof text, "%llu:w%016llx", size, hash);
    return text;
}

bool WZDBFileSet::is_earlier_identity(const std::string& identity)
{
    const size_t colon = identity.rfind(':');
    return colon != std::string::npos && colon + 1 < identity.size() && identity[colon + 1] != 'w';
}

std::string WZDBFileSet::earlier_file_identity(const std::string& path, int* failure)
{
    unsigned long long hash = WZCrytpo::C_Fnv1aStart;
    unsigned long long size = 0;
    if (!read_blocks(
            path,
            [&](const char* bytes, size_t n) {
                hash = WZCrytpo::fnv1a64(bytes, n, hash);
                size += n;
            },
            failure))
        return std::string();
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%016llx", size, hash);
    return text;
}

std::string WZDBFileSet::base_identity(const std::string& path, int floor, int* failure)
{
    const std::string identity = file_identity(path, failure);
    return identity.empty() ? identity : std::to_string(floor) + ":" + identity;
}

bool WZDBFileSet::is_named_base(const std::string& path, const std::string& recorded, int* failure)
{
    if (failure != nullptr)
        *failure = 0;
    const int floor = identity_floor(recorded);
    if (floor < 0)
        return false;
    if (!is_earlier_identity(recorded))
        return base_identity(path, floor, failure) == recorded;
    const std::string identity = earlier_file_identity(path, failure);
    return !identity.empty() && std::to_string(floor) + ":" + identity == recorded;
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
    std::string why;
    if (get_wzerror()->is_error()) {
        detail = wzsysinfo_get();
        why = wz_told_text(*get_wzerror()->error_details());
        get_wzerror()->clear_last_error();
    }
    std::string folder = wz_dirname(file);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The user reads it, with the step's own words for why.
    const std::string text = "Could not write the " + what + " of " + doc + " in the folder " + folder
                             + "; the document itself is not affected.";
    const int warned = wzsysreport(WZErrC_FileWrite, WZErrSeverityWarning, WZ_HERE, text,
                                   why.empty() ? text : text + " " + why);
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
