#pragma once

#include "LibCore/error/wzerrdetails.h"
#include "LibCore/ptrarray/wzptrarray.h"

#include <vector>

// A thread that works for another (a window step's worker) keeps what it
// raises to itself. While an own stack lives on a thread, every record
// raised there is pushed on it rather than on the registry's shared stack,
// and every query, clear and throw the registry makes on that thread reads
// it: the thread's get_num_pending() and clear_since() count and drop its
// own records only, never one another thread raised meanwhile, and its
// records sit on no stack another thread acts on. The registry's handlers,
// streams and actions are used as ever (a quiet, WZErrQuiet, still mutes
// them on its thread).
//
// At the work's end take() hands its records over, oldest first, and the
// thread the work was done for puts them on its own stack
// (WZError::take_over), in the order raised. Records not taken go, at the
// own stack's end, to the stack below it: an enclosing own stack of the
// thread, else the registry's. Own stacks nest; the innermost is used.
//
//   WZErrOwnStack own;
//   ... the work, which may raise and clear ...
//   raised = own.take(); // on the other thread: get_wzerror()->take_over(raised)
class WZErrOwnStack
{
public:
    WZErrOwnStack();
    ~WZErrOwnStack();
    WZErrOwnStack(const WZErrOwnStack&) = delete;
    WZErrOwnStack& operator=(const WZErrOwnStack&) = delete;

    // The records pending on this stack, oldest first; it is left empty.
    std::vector<WZErrDetails> take();

    // This thread's innermost own stack (index 0 the newest), null when
    // none lives on it: then the thread uses the registry's.
    static WZPtrArray<WZErrDetails>* current();

private:
    WZPtrArray<WZErrDetails> m_records;
    WZPtrArray<WZErrDetails>* m_below;
};
