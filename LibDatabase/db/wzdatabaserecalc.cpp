// The database's background recalculation (its thread, pause and
// completion flags) and the search for scripts with errors.
//
// The thread's loop, and who ends each wait:
//   wait for the wake-up signal, at most C_RecalcWaitMs
//     <- signal_recalc_thread, pause_background, stop_recalc_thread
//   asked to stop: leave; paused: wait again;
//   otherwise one background_recalculate() pass, whose failure goes to the
//   error handlers and is then dropped; then wait again.
// A wake-up sent while the thread is not waiting is lost (the signal keeps
// no state), so stop_recalc_thread repeats it until the thread has ended.
#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"

#include <unordered_set>

const int WZDatabase::C_RecalcWaitMs = 10000;

namespace {

// How long stop_recalc_thread waits for the thread to end before it sends
// the wake-up again.
const unsigned long C_StopResendMs = 10;

// Takes the record of a failed background pass off the pending list, once
// the handlers have had it. Left pending, it would pass for a failure of
// whatever the GUI thread does next (at error severity the next update
// cycle would end the program), and a pass that fails at every wake-up
// would pile records up. Only this pass's record: another thread may have
// raised one since.
void drop_failed_pass(int value)
{
    WZError* registry = get_wzerror();
    const WZErrDetails* record = registry->error_details();
    if (record != nullptr && record->get_value() == value)
        registry->clear_last_error();
}

} // namespace

int WZDatabase::start_recalc_thread(WZThread::E_ThreadPriority priority)
{
    return WZ_PASS_ON(impl->m_recalcThread.run_function(this, &WZDatabase::run_func, priority));
}

int WZDatabase::run_func(WZObject* database)
{
    auto* db = dynamic_cast<WZDatabase*>(database);
    return db != nullptr ? WZ_PASS_ON(db->func()) : WZErrC_ok;
}

int WZDatabase::func()
{
    WZThread& thread = impl->m_recalcThread;
    while (!thread.is_stopping()) {
        // A wake-up and the time-out go on alike.
        impl->m_recalcSignal.wait_signal(C_RecalcWaitMs);
        if (thread.is_stopping())
            break;
        if (impl->m_pauseBackground)
            continue;
        // Appending the location hands the record to the error handlers.
        const int value = WZ_CATCH_VALUE(background_recalculate());
        if (iswzwarn(value))
            drop_failed_pass(value);
    }
    return WZErrC_ok;
}

int WZDatabase::stop_recalc_thread()
{
    WZThread& thread = impl->m_recalcThread;
    if (!thread.is_running())
        return WZErrC_ok;
    thread.mark_stop();
    do
        impl->m_recalcSignal.send_signal();
    while (!thread.wait(C_StopResendMs));
    return WZErrC_ok;
}

int WZDatabase::signal_recalc_thread()
{
    impl->m_recalcSignal.send_signal();
    return WZErrC_ok;
}

void WZDatabase::pause_background(bool pause)
{
    WZMutexLocker lock(&impl->m_pauseMutex);
    // The flag first: a thread woken by a resume must see it.
    impl->m_pauseBackground = pause;
    impl->m_recalcSignal.send_signal();
}

bool WZDatabase::get_pause_background() const
{
    return impl->m_pauseBackground;
}

void WZDatabase::signal_recalc_complete()
{
    WZMutexLocker lock(&impl->m_completeMutex);
    impl->m_recalcComplete = true;
}

bool WZDatabase::recalc_complete()
{
    WZMutexLocker lock(&impl->m_completeMutex);
    const bool complete = impl->m_recalcComplete;
    impl->m_recalcComplete = false;
    return complete;
}

void WZDatabase::keep_script_errors(const WZDBObject& object)
{
    for (int i = 0; i < object.get_nscripts(); ++i) {
        const WZDBScript* script = object.get_script_no(i);
        if (script != nullptr && !script->get_error_text().empty()
            && impl->m_keptScripts.get_nscripts() < C_MaxKeptScriptErrors)
            impl->m_keptScripts.add_script(new WZDBScript(*script));
    }
}

WZDBScript* WZDatabase::get_error_script(WZDBScript* previous, int& objectId, int& specId)
{
    objectId = -1;
    specId = -1;
    // Armed once the previous script has been passed.
    bool armed = previous == nullptr;
    WZDBScript* found = nullptr;
    const auto search = [&](WZDBObject& owner) {
        for (int i = 0; i < owner.get_nscripts(); ++i) {
            WZDBScript* script = owner.get_script_no(i);
            if (script == nullptr)
                continue;
            if (!armed)
                armed = script == previous;
            else if (!script->get_error_text().empty())
                found = script;
            if (found != nullptr)
                return true;
        }
        return false;
    };

    // The specs are objects of the index too: searched again there, a
    // spec's script would be found once more after itself, and a caller
    // going from one error to the next would never reach the end.
    std::unordered_set<const WZDBObject*> specs;
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        WZObjectSpec* spec = get_objectspec_by_index(i);
        if (spec == nullptr)
            continue;
        specs.insert(spec);
        if (search(*spec)) {
            specId = spec->get_id();
            return found;
        }
    }
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        // A deleted object runs no script: an error it keeps is of the past.
        if (object == nullptr || object->get_obj_state() == E_Deleted || specs.count(object) != 0)
            continue;
        if (search(*object)) {
            objectId = object->get_id();
            return found;
        }
    }
    if (search(*this)) {
        objectId = get_id();
        return found;
    }
    if (search(impl->m_keptScripts))
        return found;
    // The previous script was never passed: it is no longer here.
    if (!armed)
        return get_error_script(nullptr, objectId, specId);
    return nullptr;
}
