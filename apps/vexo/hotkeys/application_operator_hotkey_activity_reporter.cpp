#include "apps/vexo/hotkeys/application_operator_hotkey_activity_reporter.h"

namespace vexo {

void ApplicationOperatorHotkeyActivityReporter::bind(const void *host, std::function<void()> callback) {
    host_ = host;
    callback_ = std::move(callback);
}

void ApplicationOperatorHotkeyActivityReporter::unbind(const void *host) {
    if (host != host_) return;
    host_ = nullptr;
    callback_ = nullptr;
}

void ApplicationOperatorHotkeyActivityReporter::reportActivity() {
    if (callback_) callback_();
}

}  // namespace vexo
