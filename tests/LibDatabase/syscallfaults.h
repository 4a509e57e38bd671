// Makes system calls fail on chosen files, as a failing disk, a folder that
// cannot be written or a file system without locks would, for root too.
// The test program defines the calls below in front of the C library's, so
// that the engine's own calls and those of the libraries it uses (the lock
// file's) reach them; each passes on to the C library's call unless a fault
// in force names its file, and then fails with the fault's errno without
// touching anything.
//   Sync        fsync, fdatasync of the file
//   Flock       flock on the file or folder
//   CreateName  open with O_CREAT, link, linkat, rename, mkdir and unlink of
//               a name in the folder (a folder that cannot be written)
//   Write       write and pwrite to the file (a full disk, a device gone)
//   Any         every call that changes the file system or makes a change
//               durable: open for writing, write, pwrite, fsync,
//               fdatasync, link, linkat, rename, mkdir, rmdir and unlink,
//               with the path of the file (a rename's target, then its
//               source): the calls of a step in the order it makes them,
//               so that a test fails (or ends the process before) each
//               in turn
//   Read        read, pread and readv of the file (a device that fails a
//               read part-way, a stick pulled out)
//   OpenRead    open or fopen of the file for reading only (too many open files,
//               a file that may not be read, a device gone)
//   OpenFolder  opendir of the folder, as a listing does (a folder that may
//               not be read, a device gone)
// Usage:
//   const syscallfaults::Fault fault(syscallfaults::Call::Sync, EIO, syscallfaults::ends_with(".wzdbindex"));
//   ... // every sync of a file whose name ends so fails with EIO
//   EXPECT_GT(fault.failed(), 0);
// A fault with the error 0 fails nothing: its matcher sees every call of
// its kind (in order) and failed() counts the calls it matched.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace syscallfaults {

enum class Call { Sync, Flock, CreateName, Write, Any, Read, OpenRead, OpenFolder };

// Whether the fault applies to the path; isFolder tells a folder from a file
// (for CreateName the path is the folder the name is made in).
using Matcher = std::function<bool(const std::string& path, bool isFolder)>;

// The fault is in force for the life of this object; faults nest.
class Fault
{
public:
    Fault(Call call, int error, Matcher matches);
    ~Fault();
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

    // How many calls this fault made fail.
    int failed() const;

private:
    int m_index;
};

// For its life, fsync and fdatasync that no fault fails return at once
// without waiting for the disk: for tests of killed processes and failed
// calls, where what a process wrote is in the system's cache whatever
// happens to the process, and the disk's pace (a busy disk takes tens of
// milliseconds a sync) is all a sync would add. Not for power-cut tests.
class NoSync
{
public:
    NoSync();
    ~NoSync();
    NoSync(const NoSync&) = delete;
    NoSync& operator=(const NoSync&) = delete;
};

// Paths whose text ends with the suffix.
Matcher ends_with(const std::string& suffix);
// The folder itself and every path below it (a closing '/' of the folder's
// name is no matter): a disk or stick that holds the folder.
Matcher within(const std::string& folder);
// The path itself, and nothing else.
Matcher exactly(const std::string& path);
// Every path, files and folders alike.
Matcher any_path();
// Folders only.
Matcher folders_only();
// The n-th call (counting from 0) that `within` accepts, of those the
// fault sees; shared by the copies of the matcher.
Matcher nth_call(int n, Matcher within);

// The ways a file replaced whole (its new text written under a temporary
// name beside it, then renamed over it) fails on its disk: the disk full as
// the new text is written, the device gone as it is renamed into place.
// Each names the call that fails, on which file, and what the user reads
// of the cause.
struct ReplaceFailure
{
    const char* name;
    Call call;
    int error;
    std::string path;
    const char* words;
};
std::vector<ReplaceFailure> replace_failures(const std::string& file, const std::string& temporary);

} // namespace syscallfaults
