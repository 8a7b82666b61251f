#include "platform/async/asio_scheduler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace vexo::async {

struct AsioScheduler::Impl {
    explicit Impl(AsioScheduler &owner) : owner(&owner), timer(owner.context_) {}
    AsioScheduler *owner;  // null once the scheduler is gone; handlers may still be queued
    boost::asio::steady_timer timer;
};

AsioScheduler::AsioScheduler(boost::asio::io_context &context)
    : context_(context), origin_(std::chrono::steady_clock::now()), impl_(std::make_shared<Impl>(*this)) {}

AsioScheduler::~AsioScheduler() {
    shutdown();
    impl_->owner = nullptr;
    impl_->timer.cancel();
}

DateTime AsioScheduler::now() const {
    return systemNow();
}

Duration AsioScheduler::elapsed() const {
    return steadySince(origin_);
}

void AsioScheduler::run() {
    CurrentScope scope(*this);
    context_.run();
}

void AsioScheduler::microtaskPending() {
    if (drainPending_) return;
    drainPending_ = true;
    boost::asio::post(context_, [impl = impl_] {
        if (AsioScheduler *owner = impl->owner) {
            owner->drainPending_ = false;
            owner->runMicrotasks();
        }
    });
}

void AsioScheduler::wakeUp() {
    if (wakePending_.exchange(true)) return;
    boost::asio::post(context_, [impl = impl_] {
        if (AsioScheduler *owner = impl->owner) {
            owner->wakePending_.store(false);
            owner->runPosted();
        }
    });
}

void AsioScheduler::timersChanged() {
    const auto deadline = nextDeadline();
    if (!deadline) {
        impl_->timer.cancel();
        return;
    }
    impl_->timer.expires_after(nativeWaitFor(*deadline));
    impl_->timer.async_wait([impl = impl_](const boost::system::error_code &error) {
        if (error) return;  // re-armed or cancelled
        if (AsioScheduler *owner = impl->owner) owner->runDueTimers();
    });
}

}  // namespace vexo::async
