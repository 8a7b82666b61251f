#pragma once

// ValueNotifier<T> holds one value that others follow: value() reads it, and changes() is a
// replay-latest stream, so a new listener first gets the value it holds (in a microtask) and then
// every later one as it is set. Setting a value equal to the one held tells nobody. close() sends
// done to every listener; the value stays readable and later sets change nothing. Created and used
// on one scheduler's thread, like every stream.
//
//     async::ValueNotifier<int> unread{0};
//     auto subscription = unread.changes().listen([badge](const int &count) { badge->setCount(count); });
//     unread.setValue(7);   // the badge reads 7 at once
//     unread.setValue(7);   // nothing

#include <utility>

#include "platform/async/stream.h"

namespace vexo::async {

template <class T>
class ValueNotifier {
public:
    explicit ValueNotifier(T initial = T{})
        : value_(std::move(initial)),
          changes_(StreamController<T>::replayLatest(Delivery::synchronous, value_)) {}
    ValueNotifier(const ValueNotifier &) = delete;
    ValueNotifier &operator=(const ValueNotifier &) = delete;

    const T &value() const { return value_; }
    // Listeners run before this returns.
    void setValue(T value) {
        if (changes_.isClosed() || value == value_) return;
        value_ = std::move(value);
        changes_.add(value_);
    }
    Stream<T> changes() const { return changes_.stream(); }

    // Once only; a second call does nothing.
    void close() {
        if (!changes_.isClosed()) changes_.close().ignore();
    }

private:
    T value_;
    StreamController<T> changes_;
};

}  // namespace vexo::async
