#pragma once

// Future<T> and Completer<T>: a result that arrives later, exactly once, with a value or an error.
//   - Futures are shared handles (copy freely); Completer is the producer's side.
//   - Continuations (then, co_await, onComplete) never run inside complete(): each runs as a
//     microtask on the scheduler that was current where the future was made, in the order they
//     were attached.
//   - A failed future whose error nobody observed (no continuation attached, error() never read,
//     ignore() never called) reports the error to its scheduler's uncaught-error handler when the
//     last handle goes away.
//   - When every producer (completer, coroutine) is gone without completing, the future can never
//     complete: what waits on it is released, so waiting coroutine frames are destroyed, not leaked.
// A function returning Future<T> may be a coroutine: it runs at once up to its first co_await, an
// exception it throws fails the future, and each co_await resumes as a microtask (also when the
// future is already complete). Its frame is destroyed exactly once: when it finishes, when what it
// awaits can no longer complete, or when its scheduler shuts down while it is suspended. Futures
// are used on their scheduler's thread only; ignore() a future you mean to drop.
//
//     async::Future<int> answer() { co_return 42; }
//     async::Future<void> user() { const int value = co_await answer(); use(value); }
//     async::Completer<QString> completer; auto future = completer.future(); completer.complete("x");

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/async/scheduler.h"
#include "platform/async/unique_function.h"
#include "platform/errors/assert.h"

namespace vexo::async {

template <class T>
class Future;
template <class T>
class Completer;

namespace detail {

template <class T>
struct IsFuture : std::false_type {};
template <class T>
struct IsFuture<Future<T>> : std::true_type {};
template <class T>
struct UnwrapFuture {
    using type = T;
};
template <class T>
struct UnwrapFuture<Future<T>> {
    using type = T;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

[[noreturn]] void throwAlreadyCompleted();
// The recovery of a broken invariant in the use of a future: a StateError with `message`.
[[noreturn]] void throwMisuse(const char *message);

class FutureStateBase {
public:
    explicit FutureStateBase(std::shared_ptr<SchedulerLink> link) : link_(std::move(link)) {}
    ~FutureStateBase();
    FutureStateBase(const FutureStateBase &) = delete;
    FutureStateBase &operator=(const FutureStateBase &) = delete;

    bool isCompleted() const { return completed_; }
    bool hasError() const { return completed_ && error_.exception != nullptr; }
    const AsyncError &error() const { return error_; }
    const std::shared_ptr<SchedulerLink> &link() const { return link_; }

    void markObserved() { observed_ = true; }
    void markIgnored() { ignored_ = true; }

    // Runs `listener` as a microtask once completed (at once if already so); observes the error
    // unless told otherwise (for bookkeeping that must not hide an error from the report).
    void addListener(Callback listener, bool observe = true);

    void addProducer() { ++producers_; }
    void releaseProducer();

    // The completer's promise: a second claim throws StateError "Future already completed".
    void claim() {
        if (claimed_) throwAlreadyCompleted();
        claimed_ = true;
    }
    bool isClaimed() const { return claimed_; }

    void fail(AsyncError error) {
        VEXO_ASSERT(!completed_, return );
        error_ = std::move(error);
        finish();
    }

protected:
    void finish();

private:
    void postListener(Callback &listener);

    std::shared_ptr<SchedulerLink> link_;
    Callback firstListener_;
    std::vector<Callback> moreListeners_;
    AsyncError error_;
    int producers_ = 0;
    bool claimed_ = false;
    bool completed_ = false;
    bool observed_ = false;
    bool ignored_ = false;
};

template <class T>
class FutureState : public FutureStateBase {
public:
    using FutureStateBase::FutureStateBase;

    template <class... V>
    void succeed(V &&...value) {
        VEXO_ASSERT(!isCompleted(), return );
        value_.emplace(std::forward<V>(value)...);
        finish();
    }
    const Stored<T> &value() const { return *value_; }
    Stored<T> &value() { return *value_; }

private:
    std::optional<Stored<T>> value_;
};

template <class T>
std::shared_ptr<FutureState<T>> newState(const std::shared_ptr<SchedulerLink> &link) {
    return std::make_shared<FutureState<T>>(link);
}
template <class T>
std::shared_ptr<FutureState<T>> newState() {
    return std::make_shared<FutureState<T>>(Scheduler::current().link());
}

template <class T>
const std::shared_ptr<FutureState<T>> &stateOf(const Future<T> &future) {
    return future.state_;
}

// One producer's hold on a state: while any is held the future may still complete; when the last
// goes away unfinished, whatever waits on the future is released.
template <class T>
class Producer {
public:
    explicit Producer(std::shared_ptr<FutureState<T>> state) : state_(std::move(state)) {
        state_->addProducer();
    }
    Producer(const Producer &other) : state_(other.state_) { state_->addProducer(); }
    Producer(Producer &&other) noexcept : state_(std::move(other.state_)) {}
    Producer &operator=(Producer other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Producer() {
        if (state_) state_->releaseProducer();
    }

    FutureState<T> &state() const { return *state_; }
    const std::shared_ptr<FutureState<T>> &sharedState() const { return state_; }

    template <class... V>
    void succeed(V &&...value) const {
        state_->succeed(std::forward<V>(value)...);
    }
    void fail(AsyncError error) const { state_->fail(std::move(error)); }
    void fail(std::exception_ptr error) const { state_->fail({error, stackTraceOf(error)}); }
    void forwardFrom(FutureState<T> &from) const {
        if (from.hasError()) {
            from.markObserved();
            state_->fail(from.error());
        } else if constexpr (std::is_void_v<T>) {
            state_->succeed();
        } else {
            state_->succeed(from.value());
        }
    }
    // Completes with the outcome of `other` once that arrives.
    void follow(const Future<T> &other) const;

private:
    std::shared_ptr<FutureState<T>> state_;
};

// Owns a suspended coroutine until it is resumed; destroys the frame if it never is.
class Resumption {
public:
    explicit Resumption(SuspendedAwait &await) : await_(&await) { await.resumption = this; }
    Resumption(Resumption &&other) noexcept : await_(std::exchange(other.await_, nullptr)) {
        if (await_) await_->resumption = this;
    }
    Resumption &operator=(Resumption &&) = delete;
    ~Resumption() {
        if (SuspendedAwait *await = release()) await->handle.destroy();
    }
    void operator()() {
        if (SuspendedAwait *await = release()) await->handle.resume();
    }
    // The scheduler destroyed the frame itself.
    void orphan() { await_ = nullptr; }

private:
    SuspendedAwait *release() {
        SuspendedAwait *await = std::exchange(await_, nullptr);
        if (await) {
            await->resumption = nullptr;
            if (await->scheduler) await->scheduler->removeSuspended(*await);
        }
        return await;
    }
    SuspendedAwait *await_;
};

template <class T>
class Awaiter {
public:
    Awaiter(std::shared_ptr<FutureState<T>> state, bool owned) : state_(std::move(state)), owned_(owned) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        suspended_.handle = handle;
        if (Scheduler *scheduler = state_->link()->scheduler()) scheduler->addSuspended(suspended_);
        state_->addListener(Resumption(suspended_));
    }
    T await_resume() {
        if (state_->hasError()) std::rethrow_exception(state_->error().exception);
        if constexpr (!std::is_void_v<T>) {
            // A value that only this awaiter can reach may be moved out; a move-only one always is.
            if constexpr (std::is_copy_constructible_v<T>) {
                if (!owned_ || state_.use_count() > 1) return state_->value();
            }
            return std::move(state_->value());
        }
    }

private:
    std::shared_ptr<FutureState<T>> state_;
    SuspendedAwait suspended_;
    bool owned_;
};

template <class T>
class PromiseBase {
public:
    PromiseBase() : producer_(newState<T>()) {}

    Future<T> get_return_object() { return Future<T>(producer_.sharedState()); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { producer_.fail(std::current_exception()); }

protected:
    Producer<T> producer_;
};

template <class T>
class Promise : public PromiseBase<T> {
public:
    template <class V = T>
    requires std::is_convertible_v<V &&, T>
    void return_value(V &&value) { this->producer_.succeed(std::forward<V>(value)); }
};

template <>
class Promise<void> : public PromiseBase<void> {
public:
    void return_void() { producer_.succeed(); }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Future {
public:
    using ValueType = T;
    using promise_type = detail::Promise<T>;

    // An invalid handle (for members that get their future later); most operations need a valid one.
    Future() = default;

    // An already completed future, on the current scheduler.
    template <class V = T>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, V &&>) static Future completed(V &&value) {
        auto state = detail::newState<T>();
        state->succeed(std::forward<V>(value));
        return Future(std::move(state));
    }
    static Future completed() requires std::is_void_v<T> {
        auto state = detail::newState<T>();
        state->succeed();
        return Future(std::move(state));
    }
    static Future failed(AsyncError error) {
        auto state = detail::newState<T>();
        state->fail(std::move(error));
        return Future(std::move(state));
    }
    static Future failed(std::exception_ptr error) { return failed(AsyncError{error, stackTraceOf(error)}); }
    template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    static Future failed(E &&error) { return failed(std::make_exception_ptr(std::forward<E>(error))); }

    bool isValid() const { return state_ != nullptr; }
    bool isCompleted() const { return state_ && state_->isCompleted(); }
    bool hasValue() const { return isCompleted() && !state_->hasError(); }
    bool hasError() const { return state_ && state_->hasError(); }

    // The value of a future that completed with one (a broken invariant otherwise).
    const detail::Stored<T> &value() const requires(!std::is_void_v<T>) {
        VEXO_ASSERT(hasValue(), detail::throwMisuse("The future has no value."));
        return state_->value();
    }
    // The error of a failed future; reading it counts as observing it.
    const AsyncError &error() const {
        VEXO_ASSERT(hasError(), detail::throwMisuse("The future has no error."));
        state_->markObserved();
        return state_->error();
    }
    // Declares that an error of this future needs no report.
    const Future &ignore() const {
        if (state_) state_->markIgnored();
        return *this;
    }

    // fn(const T &) (or fn() for void) runs as a microtask after a value; it may return a value, a
    // Future or nothing. An error passes through untouched; what fn throws fails the result.
    template <class F>
    auto then(F fn) const {
        using R = decltype(invokeWithValue(fn, std::declval<detail::FutureState<T> &>()));
        using U = typename detail::UnwrapFuture<R>::type;
        VEXO_ASSERT(state_, detail::throwMisuse("The future is not valid."));
        detail::Producer<U> producer(detail::newState<U>(state_->link()));
        Future<U> result(producer.sharedState());
        state_->addListener([state = state_, producer = std::move(producer), fn = std::move(fn)]() mutable {
            if (state->hasError()) return producer.fail(state->error());
            try {
                if constexpr (std::is_void_v<R>) {
                    invokeWithValue(fn, *state);
                    producer.succeed();
                } else if constexpr (detail::IsFuture<R>::value) {
                    producer.follow(invokeWithValue(fn, *state));
                } else {
                    producer.succeed(invokeWithValue(fn, *state));
                }
            } catch (...) {
                producer.fail(std::current_exception());
            }
        });
        return result;
    }

    // fn(std::exception_ptr) turns an error into a value (or a Future, or nothing for void); a value
    // passes through untouched.
    template <class F>
    Future catchError(F fn) const {
        using R = decltype(fn(std::exception_ptr()));
        VEXO_ASSERT(state_, detail::throwMisuse("The future is not valid."));
        detail::Producer<T> producer(detail::newState<T>(state_->link()));
        Future result(producer.sharedState());
        state_->addListener([state = state_, producer = std::move(producer), fn = std::move(fn)]() mutable {
            if (!state->hasError()) return producer.forwardFrom(*state);
            try {
                if constexpr (std::is_void_v<R>) {
                    fn(state->error().exception);
                    producer.succeed();
                } else if constexpr (detail::IsFuture<R>::value) {
                    producer.follow(fn(state->error().exception));
                } else {
                    producer.succeed(fn(state->error().exception));
                }
            } catch (...) {
                producer.fail(std::current_exception());
            }
        });
        return result;
    }

    // fn() (returning nothing or a Future) runs after either outcome; the result then carries this
    // future's outcome, or fn's error if fn failed.
    template <class F>
    Future whenComplete(F fn) const {
        using R = decltype(fn());
        VEXO_ASSERT(state_, detail::throwMisuse("The future is not valid."));
        detail::Producer<T> producer(detail::newState<T>(state_->link()));
        Future result(producer.sharedState());
        state_->addListener([state = state_, producer = std::move(producer), fn = std::move(fn)]() mutable {
            try {
                if constexpr (detail::IsFuture<R>::value) {
                    fn().onComplete([state, producer = std::move(producer)](const auto &done) {
                        if (done.hasError()) {
                            producer.fail(done.error());
                        } else {
                            producer.forwardFrom(*state);
                        }
                    });
                    return;
                } else {
                    fn();
                }
            } catch (...) {
                producer.fail(std::current_exception());
                return;
            }
            producer.forwardFrom(*state);
        });
        return result;
    }

    // fn(const Future<T> &) runs as a microtask once completed, with this (completed) future.
    template <class F>
    void onComplete(F fn) const {
        VEXO_ASSERT(state_, return );
        state_->addListener([future = *this, fn = std::move(fn)]() mutable { fn(future); });
    }

    detail::Awaiter<T> operator co_await() const & {
        VEXO_ASSERT(state_, detail::throwMisuse("The future is not valid."));
        return detail::Awaiter<T>(state_, false);
    }
    detail::Awaiter<T> operator co_await() && {
        VEXO_ASSERT(state_, detail::throwMisuse("The future is not valid."));
        return detail::Awaiter<T>(std::move(state_), true);
    }

    // Both refer to the same result.
    friend bool operator==(const Future &a, const Future &b) { return a.state_ == b.state_; }

private:
    template <class>
    friend class Future;
    friend class Completer<T>;
    friend class detail::PromiseBase<T>;
    friend const std::shared_ptr<detail::FutureState<T>> &detail::stateOf<T>(const Future<T> &);
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    template <class F>
    static decltype(auto) invokeWithValue(F &fn, detail::FutureState<T> &state) {
        if constexpr (std::is_void_v<T>) {
            (void)state;
            return fn();
        } else {
            return fn(std::as_const(state.value()));
        }
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T>
void detail::Producer<T>::follow(const Future<T> &other) const {
    other.onComplete([producer = *this](const Future<T> &done) { producer.forwardFrom(*stateOf(done)); });
}

template <class T>
class Completer {
public:
    // On the current scheduler (where continuations will run).
    Completer() : producer_(detail::newState<T>()) {}
    explicit Completer(Scheduler &scheduler) : producer_(detail::newState<T>(scheduler.link())) {}

    Future<T> future() const { return Future<T>(producer_.sharedState()); }
    // True once complete() or completeError() was called (also before a followed future arrives).
    bool isCompleted() const { return producer_.state().isClaimed(); }

    // Each throws StateError "Future already completed" when called a second time.
    template <class V = T>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, V &&>) void complete(V &&value) {
        producer_.state().claim();
        producer_.succeed(std::forward<V>(value));
    }
    void complete() requires std::is_void_v<T> {
        producer_.state().claim();
        producer_.succeed();
    }
    // Completes with the outcome of `other` once that arrives.
    void complete(const Future<T> &other) {
        producer_.state().claim();
        producer_.follow(other);
    }
    void completeError(AsyncError error) {
        producer_.state().claim();
        producer_.fail(std::move(error));
    }
    void completeError(std::exception_ptr error) { completeError(AsyncError{error, stackTraceOf(error)}); }
    template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void completeError(E &&error) { completeError(std::make_exception_ptr(std::forward<E>(error))); }

private:
    detail::Producer<T> producer_;
};

}  // namespace vexo::async
