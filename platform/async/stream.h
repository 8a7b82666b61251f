#pragma once

// Stream<T> and StreamController<T>: events (values, errors, then one done) from one producer to
// listeners, on the controller's scheduler.
//   - Broadcast (the default): every listener gets the events added while it listens; an event
//     added while nobody listens is lost. replayLatest() also gives a new listener the latest value
//     first. singleSubscription() allows one listener; events added before it listens are kept for
//     it, and its listen is what starts the producer (onListen).
//   - Delivery::synchronous calls listeners inside add(); Delivery::asynchronous delivers each event
//     in a microtask of its own, in order. Either way an event added from inside a listener is
//     delivered after the current event has reached every listener, never nested inside it.
//     Replayed and kept events are always delivered in a microtask, before anything later.
//   - StreamSubscription::cancel() stops delivery at once, also inside a listener or during
//     delivery; destroying the subscription (or the Lifetime holding it) cancels it. A listener is
//     released when its subscription ends.
//   - onListen runs when the first listener arrives, onCancel when the last one cancels; close()
//     sends done and completes when every listener has received it.
// An error event without an error handler goes to the scheduler's uncaught-error handler. Use a
// stream on its controller's thread only.
//
//     async::StreamController<int> numbers{async::Delivery::asynchronous};
//     auto subscription = numbers.stream().listen([](const int &n) { qDebug() << n; });
//     numbers.add(1);   // delivered in the next microtask

#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/unique_function.h"

namespace vexo::async {

enum class Delivery { synchronous, asynchronous };

namespace detail {

class SubscriptionCore {
public:
    virtual ~SubscriptionCore() = default;
    virtual Future<void> cancel() = 0;
    virtual bool isActive() const = 0;
};

[[noreturn]] void throwAddAfterClose();
[[noreturn]] void throwAlreadyListened();
AsyncError noElementError();

}  // namespace detail

class [[nodiscard]] StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<detail::SubscriptionCore> core) : core_(std::move(core)) {}
    StreamSubscription(StreamSubscription &&) noexcept = default;
    StreamSubscription &operator=(StreamSubscription &&other) noexcept {
        if (this != &other) {
            cancelQuietly();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~StreamSubscription() { cancelQuietly(); }

    // No further events reach the listener. The future is that of the stream's onCancel hook.
    Future<void> cancel();
    // True until cancelled or done.
    bool isActive() const { return core_ && core_->isActive(); }

private:
    void cancelQuietly();
    std::shared_ptr<detail::SubscriptionCore> core_;
};

template <class T>
class StreamController;

namespace detail {

struct Done {};

template <class T>
using StreamEvent = std::variant<T, AsyncError, Done>;

template <class T>
class StreamCore;

template <class T>
struct StreamHandlers {
    UniqueFunction<void(const T &)> onData;
    UniqueFunction<void(const AsyncError &)> onError;
    Callback onDone;
};

template <class T>
class StreamSubscriptionState final : public SubscriptionCore,
                                      public std::enable_shared_from_this<StreamSubscriptionState<T>> {
public:
    StreamSubscriptionState(std::weak_ptr<StreamCore<T>> core, std::shared_ptr<SchedulerLink> link,
                            StreamHandlers<T> handlers)
        : core_(std::move(core)),
          link_(std::move(link)),
          handlers_(std::make_shared<StreamHandlers<T>>(std::move(handlers))) {}

    bool isActive() const override { return handlers_ != nullptr; }
    Future<void> cancel() override;

    bool hasPending() const { return !pending_.empty(); }
    void enqueue(StreamEvent<T> event) {
        pending_.push_back(std::move(event));
        scheduleDrain();
    }
    // Built straight into the queue: moved there from a temporary event, GCC 12 at -O3 reports a
    // false -Wmaybe-uninitialized on the alternative the event does not hold.
    template <std::size_t alternative, class... Args>
    void enqueueInPlace(Args &&...args) {
        pending_.emplace_back(std::in_place_index<alternative>, std::forward<Args>(args)...);
        scheduleDrain();
    }
    void deliver(const StreamEvent<T> &event);

private:
    void scheduleDrain() {
        if (drainScheduled_ || !handlers_) return;
        Scheduler *scheduler = link_->scheduler();
        if (!scheduler) return;
        drainScheduled_ = true;
        scheduler->postMicrotask([self = this->shared_from_this()] { self->drainOne(); });
    }
    void drainOne() {
        drainScheduled_ = false;
        if (!handlers_ || pending_.empty()) return;
        StreamEvent<T> event = std::move(pending_.front());
        pending_.pop_front();
        deliver(event);
        if (!pending_.empty()) scheduleDrain();
    }
    void end();

    std::weak_ptr<StreamCore<T>> core_;
    std::shared_ptr<SchedulerLink> link_;
    std::shared_ptr<StreamHandlers<T>> handlers_;  // null once ended
    std::deque<StreamEvent<T>> pending_;
    bool drainScheduled_ = false;
};

enum class StreamKind { broadcast, replayLatest, singleSubscription };

template <class T>
class StreamCore : public std::enable_shared_from_this<StreamCore<T>> {
public:
    StreamCore(StreamKind kind, Delivery delivery, std::shared_ptr<SchedulerLink> link)
        : kind_(kind), delivery_(delivery), link_(std::move(link)) {}

    void add(StreamEvent<T> event) {
        if (closed_) throwAddAfterClose();
        if (std::holds_alternative<Done>(event)) closed_ = true;
        if (kind_ == StreamKind::replayLatest && event.index() == 0) latest_ = std::get<0>(event);
        if (kind_ == StreamKind::singleSubscription && !listened_) {
            kept_.push_back(std::move(event));
            return;
        }
        if (delivery_ == Delivery::asynchronous) {
            // Enqueueing runs no listener code, so the list cannot change under the loop.
            for (const auto &subscription : subscriptions_) subscription->enqueue(event);
            return;
        }
        nested_.push_back(std::move(event));
        if (firing_) return;  // delivered by the add that is firing, after its event
        // A listener may destroy the controller, and with it the last other hold on this core.
        const auto self = this->shared_from_this();
        firing_ = true;
        while (!nested_.empty()) {
            StreamEvent<T> next = std::move(nested_.front());
            nested_.pop_front();
            for (const auto &subscription : std::vector(subscriptions_)) {
                if (subscription->hasPending()) {
                    subscription->enqueue(next);  // behind a replayed or kept event
                } else {
                    subscription->deliver(next);
                }
            }
        }
        firing_ = false;
    }

    std::shared_ptr<StreamSubscriptionState<T>> listen(StreamHandlers<T> handlers) {
        if (kind_ == StreamKind::singleSubscription) {
            if (listened_) throwAlreadyListened();
            listened_ = true;
        }
        auto subscription =
            std::make_shared<StreamSubscriptionState<T>>(this->weak_from_this(), link_, std::move(handlers));
        if (kind_ == StreamKind::singleSubscription) {
            for (auto &event : kept_) subscription->enqueue(std::move(event));
            kept_.clear();
            if (!closed_) subscriptions_.push_back(subscription);
        } else if (closed_) {
            subscription->template enqueueInPlace<2>();
            return subscription;
        } else {
            if (latest_) subscription->template enqueueInPlace<0>(*latest_);
            subscriptions_.push_back(subscription);
        }
        if (subscriptions_.size() == 1 || kind_ == StreamKind::singleSubscription) {
            if (onListen_) {
                const auto self = this->shared_from_this();  // the hook may destroy the controller
                // The hook may be replaced while it runs.
                Callback hook = std::move(onListen_);
                hook();
                if (!onListen_) onListen_ = std::move(hook);
            }
        }
        return subscription;
    }

    // A subscription ended; `cancelled` when by its own cancel (not by done).
    Future<void> removed(StreamSubscriptionState<T> *subscription, bool cancelled) {
        std::erase_if(subscriptions_, [&](const auto &s) { return s.get() == subscription; });
        if (closed_) noteDoneDelivered();
        if (!cancelled || !subscriptions_.empty() || !onCancel_) return Future<void>::completed();
        UniqueFunction<Future<void>()> hook = std::move(onCancel_);
        Future<void> result;
        try {
            result = hook();
        } catch (...) {
            result = Future<void>::failed(std::current_exception());
        }
        if (!onCancel_) onCancel_ = std::move(hook);
        return result;
    }

    Future<void> close() {
        const auto self = this->shared_from_this();  // as in add(): done may reach a destroying listener
        if (!closed_) {
            waitingForDone_ =
                kind_ == StreamKind::singleSubscription && !listened_ ? 1 : subscriptions_.size();
            add(Done{});
            if (waitingForDone_ == 0) completeDone();
        }
        return doneCompleter_.future();
    }

    bool isClosed() const { return closed_; }
    bool hasListener() const { return !subscriptions_.empty(); }
    const std::optional<T> &latest() const { return latest_; }
    const std::shared_ptr<SchedulerLink> &link() const { return link_; }
    StreamKind kind() const { return kind_; }

    void setOnListen(Callback hook) { onListen_ = std::move(hook); }
    void setOnCancel(UniqueFunction<Future<void>()> hook) { onCancel_ = std::move(hook); }

private:
    void noteDoneDelivered() {
        if (waitingForDone_ > 0 && --waitingForDone_ == 0) completeDone();
    }
    void completeDone() {
        if (!doneCompleter_.isCompleted()) doneCompleter_.complete();
    }

    StreamKind kind_;
    Delivery delivery_;
    std::shared_ptr<SchedulerLink> link_;
    std::vector<std::shared_ptr<StreamSubscriptionState<T>>> subscriptions_;
    std::deque<StreamEvent<T>> nested_;
    std::deque<StreamEvent<T>> kept_;
    std::optional<T> latest_;
    Callback onListen_;
    UniqueFunction<Future<void>()> onCancel_;
    Completer<void> doneCompleter_{*link_->scheduler()};
    std::size_t waitingForDone_ = 0;
    bool closed_ = false;
    bool firing_ = false;
    bool listened_ = false;
};

template <class T>
void StreamSubscriptionState<T>::deliver(const StreamEvent<T> &event) {
    if (!handlers_) return;
    // Hold the handlers: the listener may cancel (and so release) them while it runs.
    std::shared_ptr<StreamHandlers<T>> handlers = handlers_;
    try {
        switch (event.index()) {
            case 0:
                if (handlers->onData) handlers->onData(std::get<0>(event));
                break;
            case 1:
                if (handlers->onError) {
                    handlers->onError(std::get<1>(event));
                } else if (Scheduler *scheduler = link_->scheduler()) {
                    scheduler->reportUncaughtError(std::get<1>(event));
                }
                break;
            default: {
                end();
                if (auto core = core_.lock()) (void)core->removed(this, false);
                if (handlers->onDone) handlers->onDone();
                break;
            }
        }
    } catch (...) {
        const auto error = std::current_exception();
        if (Scheduler *scheduler = link_->scheduler())
            scheduler->reportUncaughtError({error, stackTraceOf(error)});
    }
}

template <class T>
void StreamSubscriptionState<T>::end() {
    handlers_.reset();
    pending_.clear();
}

template <class T>
Future<void> StreamSubscriptionState<T>::cancel() {
    if (!handlers_) return Future<void>::completed();
    auto self = this->shared_from_this();  // the core may hold the last reference
    std::shared_ptr<StreamHandlers<T>> released = std::move(handlers_);
    pending_.clear();
    Future<void> result = Future<void>::completed();
    if (auto core = core_.lock()) result = core->removed(this, true);
    released.reset();
    return result;
}

}  // namespace detail

template <class T>
class Stream {
public:
    Stream() = default;

    StreamSubscription listen(UniqueFunction<void(const T &)> onData,
                              UniqueFunction<void(const AsyncError &)> onError = nullptr,
                              Callback onDone = nullptr) const {
        return StreamSubscription(core_->listen({std::move(onData), std::move(onError), std::move(onDone)}));
    }
    // Listens until `lifetime` ends.
    void listen(Lifetime &lifetime, UniqueFunction<void(const T &)> onData,
                UniqueFunction<void(const AsyncError &)> onError = nullptr, Callback onDone = nullptr) const;

    bool isValid() const { return core_ != nullptr; }
    bool isBroadcast() const { return core_->kind() != detail::StreamKind::singleSubscription; }

    // The first event: its value, its error, or StateError "No element" when done comes first.
    Future<T> first() const;

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::StreamCore<T>> core_;
};

template <class T>
class StreamController {
public:
    // A broadcast controller on the current scheduler.
    explicit StreamController(Delivery delivery = Delivery::asynchronous)
        : StreamController(detail::StreamKind::broadcast, delivery) {}

    // A broadcast controller whose new listeners first get the latest value (or `initial`).
    static StreamController replayLatest(Delivery delivery = Delivery::asynchronous,
                                         std::optional<T> initial = {}) {
        StreamController controller(detail::StreamKind::replayLatest, delivery);
        if (initial) controller.core_->add(std::move(*initial));
        return controller;
    }
    // One listener only; events added before it listens are kept for it.
    static StreamController singleSubscription(Delivery delivery = Delivery::asynchronous) {
        return StreamController(detail::StreamKind::singleSubscription, delivery);
    }

    StreamController(StreamController &&) noexcept = default;
    StreamController &operator=(StreamController &&other) noexcept {
        if (this != &other) {
            detach();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    // The hooks go with the controller: they usually reach into its owner.
    ~StreamController() { detach(); }

    Stream<T> stream() const { return Stream<T>(core_); }

    // StateError "Cannot add new events after calling close" once closed.
    void add(T value) { core_->add(std::move(value)); }
    void addError(AsyncError error) { core_->add(std::move(error)); }
    void addError(std::exception_ptr error) { addError(AsyncError{error, stackTraceOf(error)}); }
    template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void addError(E &&error) { addError(std::make_exception_ptr(std::forward<E>(error))); }
    // Sends done (once); completes when every listener has received it.
    Future<void> close() { return core_->close(); }

    bool isClosed() const { return core_->isClosed(); }
    bool hasListener() const { return core_->hasListener(); }
    // The latest value of a replay-latest controller.
    const std::optional<T> &latest() const { return core_->latest(); }

    void setOnListen(Callback hook) { core_->setOnListen(std::move(hook)); }
    // The hook may return a Future<void>, which cancel() then returns.
    template <class F>
    void setOnCancel(F hook) {
        if constexpr (std::is_void_v<decltype(hook())>) {
            core_->setOnCancel([hook = std::move(hook)]() mutable {
                hook();
                return Future<void>::completed();
            });
        } else {
            core_->setOnCancel(std::move(hook));
        }
    }

private:
    StreamController(detail::StreamKind kind, Delivery delivery)
        : core_(std::make_shared<detail::StreamCore<T>>(kind, delivery, Scheduler::current().link())) {}
    void detach() {
        if (!core_) return;
        core_->setOnListen(nullptr);
        core_->setOnCancel(nullptr);
    }

    std::shared_ptr<detail::StreamCore<T>> core_;
};

template <class T>
void Stream<T>::listen(Lifetime &lifetime, UniqueFunction<void(const T &)> onData,
                       UniqueFunction<void(const AsyncError &)> onError, Callback onDone) const {
    lifetime.add(listen(std::move(onData), std::move(onError), std::move(onDone)));
}

template <class T>
Future<T> Stream<T>::first() const {
    Completer<T> completer(*core_->link()->scheduler());
    auto result = completer.future();
    auto subscription = std::make_shared<std::weak_ptr<detail::StreamSubscriptionState<T>>>();
    auto finish = [subscription] {
        if (auto s = subscription->lock()) s->cancel().ignore();
    };
    auto listening = core_->listen({
        [completer, finish](const T &value) mutable {
            if (completer.isCompleted()) return;
            completer.complete(value);
            finish();
        },
        [completer, finish](const AsyncError &error) mutable {
            if (completer.isCompleted()) return;
            completer.completeError(error);
            finish();
        },
        [completer]() mutable {
            if (!completer.isCompleted()) completer.completeError(detail::noElementError());
        },
    });
    *subscription = listening;
    // The first event may have come synchronously from the producer's onListen, before the
    // subscription could be known to finish().
    if (completer.isCompleted()) listening->cancel().ignore();
    return result;
}

}  // namespace vexo::async
