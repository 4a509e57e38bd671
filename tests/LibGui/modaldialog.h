// Drives the modal dialogs that the form and preferences tests open: the
// action runs on the dialog once the event loop shows it.
#pragma once

#include "LibDate/date/wzlocale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

namespace guitest {

template <class Dialog>
void when_shown(std::function<void(Dialog*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no such dialog is open";
        QApplication::setActiveWindow(dialog);
        action(dialog);
    });
}

// Runs what queued deliveries and deferred deletions are waiting.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole locale is given back at the end, whatever the test changed.
class PinnedLocale
{
public:
    PinnedLocale()
        : m_saved(*wzlocale())
    {
    }
    ~PinnedLocale() { *wzlocale() = m_saved; }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    WZLocale m_saved;
};

} // namespace guitest
