#pragma once

// Waits of a test on the Qt loop of its thread while a real peer, a worker thread or a device does
// the work. The thread sleeps in the loop between events, as the application's does:
// QCoreApplication::processEvents with a time bound drops WaitForMoreEvents and returns at once
// when nothing is pending, so a loop over it spins a core and takes it from the peers under load.
//
//     ASSERT_TRUE(vexo::testing::runUntil([&] { return future.isCompleted(); }, 10s));
//     vexo::testing::runFor(300ms);   // let what is due in that time happen
//
// A tick wakes the loop for a condition that changes without an event (a flag another thread
// sets), and a timer at the bound ends the last wait on time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vexo::testing {

// Runs the loop until `condition` holds or `bound` passed; whether it holds. The condition is
// checked before the first wait and after every batch of events; a bound of zero handles what is
// pending once.
inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound,
                     std::chrono::milliseconds tick = std::chrono::milliseconds(20)) {
    const QDeadlineTimer deadline(bound, Qt::PreciseTimer);
    if (condition()) return true;
    if (bound.count() <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    QTimer wake;
    wake.start(tick);
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    end.start(bound);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // What the awaited event posted (a re-layout, the next step of a reply) is handled before
        // the condition is read, as a slice of the application's loop would; this returns as soon
        // as nothing is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the loop for `duration`, sleeping between events.
inline void runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

}  // namespace vexo::testing
