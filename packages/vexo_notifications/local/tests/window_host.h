#pragma once

// The desktop host's side of the window channel as tests need it: answers getVisibility with the
// text it is given, activate with an empty success, anything else as not implemented, and records
// every method it was called with.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"

namespace vexo::testing {

class WindowHost {
public:
    explicit WindowHost(engine::Engine &engine) : engine_(engine) { install(); }

    // What getVisibility answers: a text, or an error reply when `failWith` is set.
    void setVisibility(value::Value answer) { state_->visibility = std::move(answer); }
    void failVisibility(QString code) { state_->visibilityError = std::move(code); }
    // activate answers with an error reply of this code.
    void failActivate(QString code) { state_->activateError = std::move(code); }
    const QStringList &calls() const { return state_->calls; }
    int activations() const { return static_cast<int>(state_->calls.count(QStringLiteral("activate"))); }
    void remove() const { channel().setMethodCallHandler(nullptr); }

private:
    struct State {
        value::Value visibility = QStringLiteral("background");
        QString visibilityError;
        QString activateError;
        QStringList calls;
    };

    engine::MethodChannel channel() const {
        return engine::MethodChannel(engine_.registrar().messenger(), VexoAppWindowChannel::channelName());
    }

    void install() {
        channel().setMethodCallHandler(
            [state = state_](const value::MethodCall &call, engine::MethodResult result) {
                state->calls.append(call.method);
                if (call.method == QStringLiteral("getVisibility")) {
                    if (!state->visibilityError.isEmpty()) {
                        result.error(state->visibilityError, QStringLiteral("no window"));
                    } else {
                        result.success(state->visibility);
                    }
                } else if (call.method == QStringLiteral("activate")) {
                    result.success();
                } else {
                    result.notImplemented();
                }
            });
    }

    engine::Engine &engine_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vexo::testing
