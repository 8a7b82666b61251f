#include "platform/async/lifetime.h"

#include "platform/async/stream.h"

namespace vexo::async {

void Lifetime::add(StreamSubscription subscription) {
    enders_.push_back([subscription = std::move(subscription)]() mutable { (void)subscription.cancel(); });
}

void Lifetime::add(Timer timer) {
    enders_.push_back([timer = std::move(timer)]() mutable { timer.cancel(); });
}

void Lifetime::onEnd(Callback ender) {
    enders_.push_back(std::move(ender));
}

void Lifetime::end() {
    while (!enders_.empty()) {
        // Ending one may add or end others: take them off the list before each call.
        std::vector<Callback> enders = std::move(enders_);
        enders_.clear();
        for (auto it = enders.rbegin(); it != enders.rend(); ++it) {
            Callback ender = std::move(*it);
            ender();
        }
    }
}

}  // namespace vexo::async
