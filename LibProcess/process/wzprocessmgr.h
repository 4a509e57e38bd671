#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>

class WZProcess;

// Owns the runners an application starts and lets go of (non-blocking runs
// with their own progress dialogs). A runner is on the active list until its
// C_ProcessFinished, then on the to-delete list until the next add_process
// or the manager's end deletes it: never from inside its own signal. A
// runner destroyed elsewhere is dropped from both lists.
class WZProcessMgr : public WZObject
{
public:
    WZProcessMgr();
    // The lists are not copied: each manager owns its own runners.
    WZProcessMgr(const WZProcessMgr& other);
    ~WZProcessMgr() override;
    WZProcessMgr& operator=(const WZProcessMgr& other);
    bool operator==(const WZProcessMgr& other) const;
    bool operator!=(const WZProcessMgr& other) const { return !(*this == other); }
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Takes ownership of process (a null one raises the array's null-entry
    // error), connects its signals and deletes the runners that finished.
    int add_process(WZProcess* process);
    // C_ProcessFinished: moves the runner to the to-delete list; an unknown
    // runner raises "Could not locate process to delete".
    int process_complete(WZObject* sender);
    // C_ProcessDeleted: drops the runner from both lists without deleting it.
    int process_deleted(WZObject* sender);

    int get_nactive() const { return m_active.size(); }
    int get_ntodelete() const { return m_toDelete.size(); }

private:
    int cast_sender(WZObject* sender, WZProcess*& process);

    WZPtrArray<WZProcess> m_active;
    WZPtrArray<WZProcess> m_toDelete;
};

std::ostream& operator<<(std::ostream& os, const WZProcessMgr& manager);
