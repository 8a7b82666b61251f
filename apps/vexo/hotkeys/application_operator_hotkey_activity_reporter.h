#pragma once

// ApplicationOperatorHotkeyActivityReporter: lets a global hotkey press count as the operator's
// activity in the signed-in workspace. One per application run, bound to at most one workspace host
// at a time: bind() replaces the host and its callback, unbind(host) clears them only for the host
// that is bound, and reportActivity() calls the callback when there is one. Use it on the UI thread.
//
//     reporter->bind(this, [this] { inactivity_.reportActivity(true); });
//     reporter->unbind(this);

#include <functional>

#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

namespace vexo {

class ApplicationOperatorHotkeyActivityReporter final : public OperatorHotkeyActivityReporter {
public:
    // `host` only names the binding; it is never dereferenced.
    void bind(const void *host, std::function<void()> callback);
    void unbind(const void *host);
    void reportActivity() override;

    bool isBound() const { return host_ != nullptr; }

private:
    const void *host_ = nullptr;
    std::function<void()> callback_;
};

}  // namespace vexo
