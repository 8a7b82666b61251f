#pragma once

// VexoValueNotifier<T> holds one value that views follow: value() reads it, and changes() is a
// replay-latest stream, so a new listener first gets the value it holds (in a microtask) and then
// every later one as it is set. Setting a value equal to the one held tells nobody. Created and
// used on one scheduler's thread, like every stream.
//
//     VexoValueNotifier<int> unread{0};
//     auto subscription = unread.changes().listen([badge](const int &count) { badge->setCount(count); });
//     unread.setValue(7);   // the badge reads 7 at once
//     unread.setValue(7);   // nothing

#include <utility>

#include "platform/async/stream.h"

namespace vexo {

template <class T>
class VexoValueNotifier {
public:
    explicit VexoValueNotifier(T initial = T{})
        : value_(std::move(initial)),
          changes_(async::StreamController<T>::replayLatest(async::Delivery::synchronous, value_)) {}
    VexoValueNotifier(const VexoValueNotifier &) = delete;
    VexoValueNotifier &operator=(const VexoValueNotifier &) = delete;

    const T &value() const { return value_; }
    // Listeners run before this returns.
    void setValue(T value) {
        if (value == value_) return;
        value_ = std::move(value);
        changes_.add(value_);
    }
    async::Stream<T> changes() const { return changes_.stream(); }

private:
    T value_;
    async::StreamController<T> changes_;
};

}  // namespace vexo
