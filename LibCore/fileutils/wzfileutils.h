#pragma once

#include <string>
#include <vector>

#include "LibCore/error/wzerrortypes.h"
#include "LibCore/fileutils/wzreadgoon.h"
#include "LibDate/date/wzdate.h"

// Questions about the file system, pure functions on path text and the file
// operations that report failures as error values. Paths are UTF-8 text; both
// '/' and '\' count as separators in the path-text functions.

// True when the path can be opened for reading now: no test of presence (ask lstat), nor of a read.
bool wz_file_exists(const std::string& path);
bool wz_file_exists(const char* path);
// Whether anything is at the path, readable or not (a link that leads
// nowhere included): asked of the name, not of an open that may fail. On
// false, *cause holds why (ENOENT for a name that is not there).
bool wz_name_taken(const std::string& path, int* cause = nullptr);
// Opens the regular file at `path` to read it (O_RDONLY, O_CLOEXEC): its
// descriptor, or -1 with the cause (an errno) in *cause when given. What is
// no regular file is refused before anything could wait on it: a folder
// (EISDIR), and a named pipe, a device or a socket (EINVAL, told "it is no
// file"), whose open would wait for a writer or for its hardware, are
// opened without waiting (O_NONBLOCK) and looked at before they are read.
int wz_open_regular_file(const std::string& path, int* cause = nullptr);
// Reads the whole of a regular file into `text` and gives its permission
// bits in `mode`; false, raising nothing, when the path is missing, is not a
// regular file or cannot be read to its end, with the cause (an errno: EISDIR
// for a folder) in *cause when given.
[[nodiscard]] bool wz_read_file_quietly(const std::string& path, std::string& text, unsigned int& mode,
                                        int* cause = nullptr);
// True when the path names an existing folder.
bool wz_dir_exists(const std::string& path);
// True when a test file "ABCDEFFFED-test.txt" can be written into the folder
// (the file is left in place); false for a missing folder.
bool wz_dir_writable(const std::string& path);
// Last modification time of an existing file, else a blank date.
WZDate wz_file_modified(const std::string& path);
// 0 when the two files have the same lines, 1 when they differ, 10 / 11 when
// the first / second cannot be opened (raised as a warning).
[[nodiscard]] int wz_file_compare(const std::string& first, const std::string& second);
[[nodiscard]] int wz_file_compare(const char* first, const char* second);

// Path text; none of these touches the file system.
std::string wz_filename(const std::string& path);
std::string wz_basename(const std::string& path);
std::string wz_extension(const std::string& path);
std::string wz_dirname(const std::string& path);
bool wz_is_absolute_path(const std::string& path);
std::string wz_clean_pathname(const std::string& path, bool forward_slashes);
void wz_split_path(const std::string& path, std::vector<std::string>& folders, std::string& filename);

// The cause a failed system call left in errno, as messages give it after
// what failed, in brackets: "error <number> - <the system's text>".
std::string wz_errno_text(int number);
// The same cause as words a user reads after what failed, for the causes a
// user can act on: "the disk is full" (ENOSPC, EDQUOT), "the folder cannot
// be written" (EACCES, EPERM), "the disk is read-only" (EROFS), "a folder
// has that name" (EISDIR), "a file or folder has that name" (EEXIST),
// "a file stands where a folder is named" (ENOTDIR), "the folder is not
// there" (ENOENT), "the device is gone" (EIO, ENODEV, ENXIO), "the shared
// folder is not connected" (ESTALE, ENOTCONN), "the name is too long"
// (ENAMETOOLONG), "another program uses it" (EBUSY, ETXTBSY); any other
// the system's own text, in lower case; empty for 0.
std::string wz_errno_words(int number);
// Raises the failure of a file call at the severity given, so that the
// user reads what failed and why: the system text is `what` (naming the
// call and its file, such as "Could not create the file <path>"; with
// causeInDetails followed by " (" wz_errno_text ")"), the text for the user
// `what`, ": " and the cause in words (wz_errno_words) with a full stop;
// with no cause known (0) the user reads `what` as it is. Every failure the
// file utilities below raise goes through here. Returns what was raised
// (an error severity throws as usual).
[[nodiscard]] int wz_file_failure(int code, WZErrSeverity severity, const std::string& location,
                                  const std::string& what, int number, bool causeInDetails = false);

// Raises the failure of a read of `path` (its open, or one of its reads; a
// folder at the path is EISDIR) as WZErrC_FileRead at the severity given:
// the user reads "<path> could not be read: <the cause in words>." (a file
// this user may not read: "this user may not read it"; a read told to stop,
// ECANCELED: "the read was stopped"; a pipe, a device or a socket at the
// path, EINVAL: "it is no file (a pipe, a device or a socket has that
// name)"; a text larger than the memory left, ENOMEM: "there is not enough
// memory for it"), the system text
// adds the system's own. A read that fails is never the end of a file:
// every reader that meets one raises it through here and acts on nothing
// it read. Returns what was raised (an error severity throws as usual).
[[nodiscard]] int wz_read_failure(const std::string& path, int number, WZErrSeverity severity,
                                  const std::string& location);
// Reads the whole of a regular file into `text`; a file that cannot be
// opened (ENOENT included) or read to its end is wz_read_failure at the
// severity given, and `text` is then empty. Given a question (goOn), it is
// asked before each piece (see wzreadgoon.h); a no fails the read as
// stopped.
[[nodiscard]] int wz_read_file(const std::string& path, std::string& text,
                               WZErrSeverity severity = WZErrSeverityWarnUser, const WZReadGoOn& goOn = nullptr);

// Flushes a folder's entries (a rename into it) to the disk: 0, or the
// cause it failed with (an errno), raising nothing. A file system that
// cannot sync a folder says so with EINVAL and counts as flushed: there is
// nothing to wait for.
[[nodiscard]] int wz_sync_folder(const std::string& folder);

// Operations; each returns WZErrC_ok or the value of the error it raised,
// which the caller must look at.
// Creates the folder with all missing parents. Durable, each new name is
// flushed to the disk, so that what is written into the folder later is not
// lost with it on a power cut; a cache folder, whose contents may be lost
// (logs), is made without waiting for the disk. A parent that cannot be
// flushed fails the call (error "Could not sync the folder %s") and the
// folders it made are removed again, so that the next call flushes anew.
[[nodiscard]] int wz_create_dir(const std::string& path, bool existing_ok, bool durable = true);
// Deletes a file; a missing file is fine unless must_exist is set. The
// folder is flushed to the disk after the removal.
[[nodiscard]] int wz_delete_file(const std::string& path, bool must_exist);
// Renames or moves a file. With `replace` an existing target is replaced in
// one atomic step, so a failure leaves the old target in place. The folders
// are flushed to the disk after the rename; one that cannot be flushed is
// the warning "Could not sync the folder %s" (the file has moved, but the
// move may not survive a power cut).
[[nodiscard]] int wz_rename_file(const std::string& from, const std::string& to, bool replace, bool create_folder);
// Copies a file through wz_write_file; every failure of the copy itself is
// a warning. With `replace` the new copy replaces the old target only once
// it is complete. The copy takes the source's permission bits with read and
// write for the owner added, so a copy of a read-only file can be replaced
// and removed by the program later. Given a question (goOn), the read and
// the write each ask it before every piece (see wzreadgoon.h and
// WZWriteOptions::goOn); a no stops the copy as a warning, `to` untouched.
[[nodiscard]] int wz_copy_file(const std::string& from, const std::string& to, bool replace, bool create_folder,
                               const WZReadGoOn& goOn = nullptr);
// Replaces `to` by a copy of `from` without writing the bytes a second time
// where the file system allows: the blocks are cloned (a reflink, which
// later writes to either file do not share) or, with `mayLink`, `to` becomes
// a second name of the same file. A link is a copy only of a file that is
// never written in place, only replaced by rename; it is made only when the
// owner may read and write the file, as every copy of the program must be.
// Otherwise, and for every failure, it is wz_copy_file with `replace`.
// Without syncFolder a clone or link leaves the flush of the folder of `to`
// to the caller, who renames another file into it next (as syncFolder of
// WZWriteOptions). A question (goOn) is asked before the clone, and by the
// copy before each piece; a no leaves `to` as it was, raising the warning
// WZErrC_FileWrite "<to> was not written: the write was stopped.".
[[nodiscard]] int wz_clone_file(const std::string& from, const std::string& to, bool mayLink, bool create_folder,
                                bool syncFolder = true, const WZReadGoOn& goOn = nullptr);

// How wz_write_file names its temporary file, sets the mode and reports.
struct WZWriteOptions
{
    // The temporary file beside the target. Empty: a new name made unique
    // in the target's folder. A given name that is taken (a file left by an
    // interrupted write, or a planted link) is removed first, never
    // followed; only one writer may use a given name at a time.
    std::string tempName;
    // Permission bits of a file that did not exist (the process's umask
    // applies). With keepMode, a target that is a regular file keeps its own.
    unsigned int mode = 0600;
    bool keepMode = true;
    // A missing folder of the target is made, with its parents.
    bool createFolder = false;
    // The folder is flushed to the disk after the rename. Off for a caller
    // that renames or removes another file of the same folder next and lets
    // that step's flush carry both (it flushes the folder itself when that
    // step does not come).
    bool syncFolder = true;
    // The severity each kind of failure is raised at: the temporary file
    // cannot be made; it cannot be written, synced or closed; it cannot be
    // renamed over the target.
    WZErrSeverity createSeverity = WZErrSeverityWarning;
    WZErrSeverity writeSeverity = WZErrSeverityWarning;
    WZErrSeverity renameSeverity = WZErrSeverityWarning;
    // Asked before each piece of at most C_ReadPieceBytes is written (a
    // long write that an end of the program stops); empty: the text is
    // written in one go. A no stops the write as a failed one: the
    // temporary file is removed, the target untouched, and the warning
    // WZErrC_FileWrite "<path> was not written: the write was stopped." is
    // raised, whatever the severities above (a stop is no fault).
    WZReadGoOn goOn;
};

// The one durable write: every file that is replaced as a whole goes
// through here. Replaces the file at `path` by `text`:
//  1. the temporary file is created exclusively (O_EXCL|O_NOFOLLOW), so a
//     file or link planted at its name is never written through;
//  2. it takes the mode (options.mode, or the target's own);
//  3. the text is written, synced to the disk (fsync) and the file closed,
//     each step checked;
//  4. it is renamed over the target in one step and the folder is synced,
//     so that after a crash the name holds the old or the new text whole.
// On any failure before the rename the temporary file is removed and the
// target is untouched. Failures are raised at the severities of the options
// with these texts: "Could not create the file %s" (the temporary file),
// the text of wz_write_failure_text for a failed write, "Could not rename
// %s to %s"; a write that options.goOn stopped is always a warning (see
// there);
// a folder that cannot be synced after the rename is a warning "Could not
// sync the folder %s" (the new text is in place). Returns WZErrC_ok or the
// value of what was raised; an error severity throws as usual.
[[nodiscard]] int wz_write_file(const std::string& path, const std::string& text,
                                const WZWriteOptions& options = WZWriteOptions());
// The text of a durable write of `path` whose write to the temporary file
// `temp` failed with the system error `error`: a full disk or quota
// (ENOSPC, EDQUOT) is told as such, naming the file the user knows, "There
// is no space left for %s: the disk or shared folder that holds it is
// full."; any other failure "Failed write of %s" (the temporary file).
std::string wz_write_failure_text(int error, const std::string& temp, const std::string& path);

// The same durable write for callers that must never raise (the logs, the
// error log's handler): true when the text is in place. Nothing is raised
// and the options' severities are not used; the target's folder must exist
// (createFolder is not used). On false the target is untouched and, when
// given, *failure holds the text wz_write_file would have raised; after a
// folder that could not be synced it is true with that text.
[[nodiscard]] bool wz_write_file_quietly(const std::string& path, const std::string& text,
                                         const WZWriteOptions& options = WZWriteOptions(),
                                         std::string* failure = nullptr);

// Writes all the bytes to an open file, going on after interruptions; false
// when the system refuses a write (a full disk among others).
[[nodiscard]] bool wz_write_all(int fd, const std::string& text);

// Appends the text to a file (made when missing); with sync set it is on the
// disk before the call returns, so it survives a crash of the system too. A
// failure (error severity: "Could not create the file %s", "Failed write of
// %s") cuts the file back to its earlier length where it can.
// A file made by the append has its folder flushed to the disk at once, so
// its name survives a system crash as its synced text does; when that flush
// fails the file is removed again and the append fails ("Could not sync the
// folder %s"), so that the next append makes it anew.
[[nodiscard]] int wz_append_file(const std::string& path, const std::string& text, bool sync = true);
// The same append for callers that must never raise (the logs): true when
// the whole text was written (not synced). A file made here gets `mode` (the
// umask applies). On false, when given, *failure holds the text
// wz_append_file would have raised, and the file keeps its earlier length.
[[nodiscard]] bool wz_append_file_quietly(const std::string& path, const std::string& text, unsigned int mode,
                                          std::string* failure = nullptr);
// Flushes what was written to a file to the disk ("Failed write of %s").
[[nodiscard]] int wz_sync_file(const std::string& path);

// Keep and regain access to user-chosen locations across runs; nothing to do
// on this platform.
[[nodiscard]] int store_security_bookmark(const std::string& name, const std::string& path);
[[nodiscard]] int access_security_bookmark(const std::string& name);
