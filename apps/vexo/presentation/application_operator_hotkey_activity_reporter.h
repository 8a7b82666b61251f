#pragma once

// Lets a hotkey press count as user activity. The root creates it unbound for the whole run; the
// workspace host of a signed-in session binds it to its inactivity handling and unbinds it when it
// ends. A report while unbound goes nowhere.
//
//     reporter.bind([&inactivity] { inactivity.recordActivity(); });
//     reporter.reportActivity();
//     reporter.unbind();

#include <functional>
#include <utility>

namespace vexo {

class ApplicationOperatorHotkeyActivityReporter {
public:
    void bind(std::function<void()> onActivity) { onActivity_ = std::move(onActivity); }
    void unbind() { onActivity_ = {}; }
    bool isBound() const { return static_cast<bool>(onActivity_); }
    void reportActivity() const {
        if (auto onActivity = onActivity_) onActivity();
    }

private:
    std::function<void()> onActivity_;
};

}  // namespace vexo
