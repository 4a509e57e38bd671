// Acting at a chosen turn of the event loop, for the tests that try an act
// at every moment of a sequence of steps.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace wztest {

// Calls `act` once `turns` more turns of the event loop have passed,
// whichever loop turns them (a box's, a pass of a step's): each turn serves
// the calls posted before it, one hop of the chain. Nothing once `context`
// has gone.
inline void after_turns(int turns, QObject& context, std::function<void()> act)
{
    QMetaObject::invokeMethod(
        &context,
        [turns, &context, act = std::move(act)]() mutable {
            if (turns == 0)
                act();
            else
                after_turns(turns - 1, context, std::move(act));
        },
        Qt::QueuedConnection);
}

} // namespace wztest
