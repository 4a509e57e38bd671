#pragma once

#include <memory>
#include <ostream>
#include <string>

class QLockFile;
struct WZDBNames;

// Keeps a second writer away from a database file: an operating-system lock
// file in the application's cache folder (the database's cache name with
// ".dblock"), held while the database is loaded. The cache name comes from
// the document's canonical path, so every path that reaches the document
// (a linked folder, "..", "//", a relative path) meets the same lock.
//
// The judge of a lock file's holder, for the own lock and the lock files of
// earlier builds' names alike: where files take a lock of the system
// (flock), one whose flock is held is held, whatever process its lines
// name (a holder in another pid namespace names a process id that here is
// another process, or none); otherwise one naming a process of this machine
// that is provably gone is stale.
//
// The folder guard. Making a lock file, deciding that one names no holder
// (and taking it over), and letting one go all run under a flock on the
// lock file's folder, held for the few calls each takes, so that no process
// sees another's lock file half made. A folder that refuses a flock on
// itself is guarded by a flock on the file ".dblock-guard" in it; where
// files refuse a flock too there is no guard, and a lock file that names no
// holder is never taken over there. The guard is waited for at most
// C_GuardWait (3 seconds), looking again every 20 milliseconds:
//  - a start (lock) that finds the folder held all that while is told, with
//    or without force, the warning WZErrC_FileOpen "Could not lock <the
//    document>: the folder <folder> is held by another process, which did
//    not let go of it within 3 seconds.", and takes no lock;
//  - a close (unlock) is told nothing: it lets go of its lock file without
//    the guard, which is safe, as the file names this process, which lives,
//    so no other start takes it over meanwhile.
// Usage:
//   WZLockFile lock;
//   if (lock.lock(document, /*force=*/false) != WZErrC_ok) ... // held elsewhere, or the reason
//   ... // the document is loaded
//   lock.unlock();
class WZLockFile
{
public:
    WZLockFile();
    WZLockFile(const WZLockFile& other);
    virtual ~WZLockFile();
    virtual void dump(std::ostream& os, int indent) const;

    // Copies the two names; the lock itself stays with its owner.
    WZLockFile& operator=(const WZLockFile& other);
    bool operator==(const WZLockFile& other) const;
    void set_defaults();

    // WZErrC_ok when the lock is taken (its folder is made when missing).
    // A lock file whose holder has provably ended (it names a process of
    // this machine that is gone, a process id now used by another program
    // or by a process started at another time than the file records, or a
    // boot of it that has ended) is taken over, with or without force, also
    // where the file system refuses the locks of the system (flock). The
    // lock file made here records the process's start time after the lock
    // facility's lines; one without it (an older build's) is judged by the
    // process id and the program alone.
    // Held elsewhere: without force the bare code WZErrC_FileOpen (nothing
    // raised); with force the lock file is removed and taken again, and a
    // second failure is the warning WZErrC_FileOpen "Could not lock <the
    // document>: its lock file <path> is held by another process.", or,
    // where whether it is still held cannot be checked (it names no holder
    // and the file system refuses flock, or it names another machine),
    // "Could not lock <the document>: whether its lock file <path> is still
    // held cannot be checked here. If no program has <the document> open,
    // remove <path> and open it again.".
    // The lock files of a folder are made and taken over under a flock on
    // the folder (on a file ".dblock-guard" in it where the folder refuses
    // one); another process that holds it longer than C_GuardWait
    // milliseconds makes the warning WZErrC_FileOpen "Could not lock <the
    // document>: the folder <folder> is held by another process, which did
    // not let go of it within <n> seconds.", with or without force.
    // A lock that cannot be made for another reason (its folder cannot be
    // made, or refuses the file, or a folder has the lock file's name) is,
    // with or without force, the warning WZErrC_FileCreate "Could not
    // create the lock file of <the document> in the folder <folder>.", the
    // user reading the cause in words ("...: a folder has that name.");
    // forcing cannot help then. Every warning here has a text for the user.
    // A program of an earlier build that has the document open holds it
    // under another name (WZDBFileSet::earlier_lock_names): such a lock file
    // held refuses the lock as the own one does, before the own lock file
    // is made: the bare code without force; with force it is removed when
    // its flock is free, else the warnings above name it. One whose holder
    // has ended is removed; one that names no holder is let be.
    int lock(const std::string& fileName, bool force);
    // The same by the names of the document's set, made once (the lock file
    // is names.lock): a document that holds its names locks by them.
    int lock(const WZDBNames& names, bool force);
    // The lock of the new name a document is about to get (Save As, a
    // move) or be exported to: taken before anything is written there, so
    // that a document another program has open is never written over. A
    // name held elsewhere is the warn-user WZErrC_FileOpen "<new name> is in
    // use by another program: <document> was not <done> there, and nothing
    // was written." (force is never used: the other program's work is at
    // stake); any other failure is lock's warning. Taken, this object holds
    // it; the caller swaps it with the document's own lock once the
    // document goes by the new name, or lets it go once the export is
    // written.
    int lock_new_name(const std::string& fileName, const std::string& doc, const std::string& done = "saved");
    int lock_new_name(const WZDBNames& names, const std::string& doc, const std::string& done = "saved");
    // Exchanges the two objects' names and locks.
    void swap(WZLockFile& other);
    // Lets go of the lock; a folder held by another process past the wait
    // does not keep it: the lock file is let go without the folder's flock.
    int unlock();

    // True when a lock file is at the path and its holder is not provably
    // gone: it lives, or it cannot be checked. The judge of a lock file this
    // object does not take (an earlier build's, before its files are moved).
    static bool held_elsewhere(const std::string& lockFile);

    // The longest the flock on a lock folder is waited for, in milliseconds.
    static const int C_GuardWait;
    // One wait between two looks at the folder's flock: by default a real
    // pause of that many milliseconds. nullptr puts the real pause back.
    // Returns the pause it replaces, so that a test can count the looks
    // without waiting, and put it back.
    using Pause = void (*)(int milliseconds);
    static Pause set_pause(Pause pause);

    const std::string& get_filename() const { return m_fileName; }
    const std::string& get_lock_filename() const { return m_lockFileName; }

private:
    // Lets go of the lock object, and of the lock it holds.
    void release();
    // Refuses the lock when a lock file of an earlier build's name is held
    // (see lock); WZErrC_ok when none is.
    int refuse_earlier_holder(bool force);
    // The warning of a lock file held elsewhere after force, naming it.
    int held_warning(const std::string& lockFile, bool uncheckable) const;

    std::string m_fileName;
    std::string m_lockFileName;
    std::unique_ptr<QLockFile> m_lock;
};

std::ostream& operator<<(std::ostream& os, const WZLockFile& lockFile);
