#pragma once

#include <cstddef>
#include <functional>

// Where a script engine runs in the script worker (WZScriptWorker): on a
// thread whose stack holds the deepest nesting a text the engine may
// compile can express. The worker serves the program on one such thread,
// where its kept engines live (WZScriptKeptEngine). The engine's parser and its
// pattern compiler recurse once per nesting level and have no bound of
// their own (a pattern's group costs 466 bytes of stack, measured): on the
// 8 MB of a process's own thread a pattern of 20 000 groups ended it.
//
// 1. The thread that starts one (the worker's main thread) waits while it
//    runs: one thread runs at a time, so an evaluation may read state of
//    the home thread.
// 2. A host call goes from the evaluation's thread to the program, which
//    may ask for a nested run meanwhile (WZScriptWorker::ask_program).
// 3. An evaluation started on an evaluation's thread (a nested run) gets a
//    thread of its own too, so that each starts with a whole stack.
// 4. What may reach the compiler is bounded by WZScriptBounds: a code text
//    of at most WZScriptBounds::C_MaxCodeLength characters, whose deepest
//    nesting fits C_StackBytes twice over.
class WZScriptThread
{
public:
    static const std::size_t C_StackBytes = 256u << 20;

    // Runs `work` on a thread of its own while the caller waits. Whatever
    // `work` throws is thrown here. False, with `work` not run, when no
    // thread could be started.
    [[nodiscard]] static bool run(const std::function<void()>& work);
};
