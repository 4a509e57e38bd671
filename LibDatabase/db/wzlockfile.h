#pragma once

#include <memory>
#include <ostream>
#include <string>

class QLockFile;

// Keeps a second writer away from a database file: an operating-system lock
// file in the application's cache folder (the database's cache name with
// ".dblock"), held while the database is loaded.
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
    // Held elsewhere: without force the bare code WZErrC_FileOpen (nothing
    // raised); with force the lock file is removed and taken again, and a
    // second failure is the warning WZErrC_FileOpen "Could not lock <the
    // document>: its lock file <path> is held by another process.".
    // A lock that cannot be made for another reason (its folder cannot be
    // made, or refuses the file) is, with or without force, the warning
    // WZErrC_FileCreate "Could not create the lock file of <the document>
    // in the folder <folder>."; forcing cannot help then.
    int lock(const std::string& fileName, bool force);
    int unlock();

    const std::string& get_filename() const { return m_fileName; }
    const std::string& get_lock_filename() const { return m_lockFileName; }

private:
    // Lets go of the lock object, and of the lock it holds.
    void release();

    std::string m_fileName;
    std::string m_lockFileName;
    std::unique_ptr<QLockFile> m_lock;
};

std::ostream& operator<<(std::ostream& os, const WZLockFile& lockFile);
