/*
 * Keeps two lists of runners, active and finished, and moves each runner between them as its
 * signals arrive. add_process puts a runner on the active list and connects its two signals;
 * process_complete moves it across once its end is accepted; the next add_process, or the
 * destructor, deletes it. The move is separate from the deletion because the signal is raised by
 * the runner itself, which may still have code to run afterwards. Code that deletes a runner must
 * take it off its list first, since the deletion calls back into process_deleted.
 */
#include "LibProcess/process/wzprocessmgr.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibProcess/process/wzprocess.h"

#include <sstream>

namespace {

int index_of(const WZPtrArray<WZProcess>& list, const WZProcess* process)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == process)
            return i;
    return -1;
}

} // namespace

WZProcessMgr::WZProcessMgr()
    : WZObject()
    , m_active(true)
    , m_toDelete(true)
{
    set_defaults(false);
}

WZProcessMgr::WZProcessMgr(const WZProcessMgr& other)
    : WZObject(other)
    , m_active(true)
    , m_toDelete(true)
{
    set_defaults(false);
    *this = other;
}

WZProcessMgr::~WZProcessMgr()
{
    // Each deletion reaches process_deleted, which finds the runner already
    // taken off its list.
    while (!m_toDelete.empty())
        delete m_toDelete.extract(0);
    while (!m_active.empty())
        delete m_active.extract(0);
}

WZProcessMgr& WZProcessMgr::operator=(const WZProcessMgr& other)
{
    if (this != &other)
        WZObject::operator=(other);
    return *this;
}

bool WZProcessMgr::operator==(const WZProcessMgr& other) const
{
    return WZObject::operator==(other);
}

void WZProcessMgr::set_defaults(bool withBase)
{
    if (withBase)
        WZObject::set_defaults(true);
    register_wzobject();
}

void WZProcessMgr::dump(std::ostream& os, int indent) const
{
    {
        WZDump dump("WZProcessMgr", os, indent);
        // The number runs on through both lists: with two active runners and one finished, the
        // finished one is entry 2.
        int index = 0;
        for (const WZPtrArray<WZProcess>* list : {&m_active, &m_toDelete}) {
            for (int i = 0; i < list->size(); ++i) {
                std::ostringstream text;
                (*list)[i]->dump(text, 0);
                dump.add_entry("process", text.str(), index++);
            }
        }
        dump.write_heading("Base Class");
    }
    WZObject::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZProcessMgr& manager)
{
    manager.dump(os, 0);
    return os;
}

int WZProcessMgr::add_process(WZProcess* process)
{
    // A refused null entry shows only in the unchanged size; returning then keeps the null pointer
    // away from the connections below.
    const int before = m_active.size();
    m_active.push_back(process); // a null runner raises the array's assertion
    if (m_active.size() == before)
        return wz_failed_value(WZErrC_Assert);
    // The runner is on the active list by now, so a failed connection returns with the manager
    // already owning it.
    WZ_RETURN_ON_WARN(connect_signal(process, WZProcess::C_ProcessFinished, &WZProcessMgr::process_complete));
    WZ_RETURN_ON_WARN(connect_signal(process, WZProcess::C_ProcessDeleted, &WZProcessMgr::process_deleted));
    // Each runner is taken off the list before it is deleted, so its
    // C_ProcessDeleted finds nothing to drop and none is deleted twice.
    while (!m_toDelete.empty())
        delete m_toDelete.extract(0);
    return WZErrC_ok;
}

int WZProcessMgr::cast_sender(WZObject* sender, WZProcess*& process)
{
    // The cast also holds for C_ProcessDeleted: it is raised in WZProcess's own destructor, where
    // the object still counts as a WZProcess.
    process = dynamic_cast<WZProcess*>(sender);
    if (process == nullptr)
        return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not cast the process.");
    return WZErrC_ok;
}

int WZProcessMgr::process_complete(WZObject* sender)
{
    WZProcess* process = nullptr;
    WZ_RETURN_ON_WARN(cast_sender(sender, process));
    const int active = index_of(m_active, process);
    if (active >= 0) {
        m_toDelete.push_back(m_active.extract(active));
        return WZErrC_ok;
    }
    // A second finish signal from a runner that already waits for its deletion is accepted and
    // changes nothing.
    if (index_of(m_toDelete, process) >= 0)
        return WZErrC_ok;
    return wzerror(WZErrC_ArrayWrongLength, WZ_HERE, "Could not locate process to delete");
}

int WZProcessMgr::process_deleted(WZObject* sender)
{
    WZProcess* process = nullptr;
    WZ_RETURN_ON_WARN(cast_sender(sender, process));
    const int active = index_of(m_active, process);
    if (active >= 0)
        m_active.extract(active);
    const int finished = index_of(m_toDelete, process);
    if (finished >= 0)
        m_toDelete.extract(finished);
    return WZErrC_ok;
}
