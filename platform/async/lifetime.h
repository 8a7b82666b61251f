#pragma once

// Alive and Lifetime keep late callbacks away from dead objects.
//   - Alive, declared as an object's last member: alive_.guard(fn) returns a callable that calls fn
//     while the object lives and does nothing once it is gone (so it is destroyed first, before the
//     members the callbacks use). alive_.token() can be checked after a co_await.
//   - Lifetime holds subscriptions, timers and other enders; end() (or its destructor) ends them
//     all, most recent first. Ending is safe from inside a callback that one of them delivers.
// Both belong to one thread: the one their owner lives on.
//
//     transport_.frames().listen(lifetime_, alive_.guard([this](const Frame &f) { handle(f); }));
//     const auto alive = alive_.token(); co_await step(); if (!alive) co_return;
//     async::Lifetime lifetime_; async::Alive alive_;   // the last two members

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/timer.h"
#include "platform/async/unique_function.h"

namespace vexo::async {

class StreamSubscription;

class Alive {
public:
    Alive() : flag_(std::make_shared<char>()) {}
    Alive(const Alive &) = delete;
    Alive &operator=(const Alive &) = delete;
    ~Alive() = default;

    // True while the owner lives.
    class Token {
    public:
        explicit operator bool() const { return !flag_.expired(); }

    private:
        friend class Alive;
        explicit Token(std::weak_ptr<char> flag) : flag_(std::move(flag)) {}
        std::weak_ptr<char> flag_;
    };
    Token token() const { return Token(flag_); }

    // fn(args...) while the owner lives, nothing afterwards; the result is dropped.
    template <class F>
    auto guard(F fn) const {
        return [flag = std::weak_ptr<char>(flag_), fn = std::move(fn)](auto &&...args) mutable {
            if (flag.expired()) return;
            (void)fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<char> flag_;
};

class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;
    ~Lifetime() { end(); }

    void add(StreamSubscription subscription);
    void add(Timer timer);
    // Runs `ender` when the lifetime ends.
    void onEnd(Callback ender);

    // Ends everything held so far, most recent first; the lifetime can be used again afterwards.
    void end();
    bool isEmpty() const { return enders_.empty(); }

private:
    std::vector<Callback> enders_;
};

}  // namespace vexo::async
