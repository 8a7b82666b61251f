#pragma once

// SchedulerAffinity: remembers the thread and scheduler an object was made on (or, when made
// where no scheduler is current, the first ones it is checked on). VEXO_ASSERT_ON_SCHEDULER(a) at
// the top of a public method reports a call from elsewhere as a broken invariant; it is on in
// debug and test builds and compiles to nothing when NDEBUG is defined.
//
//     void ExampleSession::start() {
//         VEXO_ASSERT_ON_SCHEDULER(affinity_);
//         ...

#include <thread>

#include "platform/async/scheduler.h"
#include "platform/errors/assert.h"

namespace vexo::async {

class SchedulerAffinity {
public:
    SchedulerAffinity() : scheduler_(Scheduler::currentOrNull()) {
        if (scheduler_) thread_ = std::this_thread::get_id();
    }

    // True on the object's own thread and scheduler.
    bool isCurrent() const {
        if (thread_ == std::thread::id()) {
            thread_ = std::this_thread::get_id();
            scheduler_ = Scheduler::currentOrNull();
        }
        if (thread_ != std::this_thread::get_id()) return false;
        Scheduler *current = Scheduler::currentOrNull();
        return scheduler_ == nullptr || current == nullptr || current == scheduler_;
    }

private:
    mutable Scheduler *scheduler_;
    mutable std::thread::id thread_;
};

}  // namespace vexo::async

#ifdef NDEBUG
#define VEXO_ASSERT_ON_SCHEDULER(affinity) \
    do {                                   \
    } while (false)
#else
#define VEXO_ASSERT_ON_SCHEDULER(affinity) VEXO_ASSERT((affinity).isCurrent(), )
#endif
