#pragma once

// ScriptedOperatorHotkeyHost: the desktop host's side of "kordel/operator_hotkeys" as the
// application sees it, installed on the registrar's messenger of a real engine, for tests.
//   - isSupported answers true unless told otherwise; stop answers null and counts.
//   - start checks its arguments as the host does (exactly enabled, activation_gate and bindings;
//     each binding exactly action, key, modifiers and enabled, of their kinds): a fault is kept in
//     startFaults() and answered "disabled_or_invalid". Every start raises the registration
//     generation, which the reply carries.
//   - Each start takes the next scripted answer (started when none is left): "started",
//     "disabled_or_invalid", "invalid_bindings", "hook_install_failed" with its Windows code, an
//     error reply, no reply at all (the caller times out), or held until release().
//   - pressHotkey() and changeNativeStatus() call the application as the host would; send() calls
//     anything.
// Use it on the engine's thread.
//
//     ScriptedOperatorHotkeyHost host(engine.registrar());
//     host.scriptStarts({ScriptedOperatorHotkeyHost::hookInstallFailed(5)});
//     host.pressHotkey(u"primary_call_control"_s);

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/value/value.h"

namespace vexo::testing {

class ScriptedOperatorHotkeyHost {
public:
    struct StartAnswer {
        enum class Kind { reply, failure, silence, hold };
        Kind kind = Kind::reply;
        QString status = QStringLiteral("started");
        qint64 win32Error = 0;
    };
    static StartAnswer started() { return {}; }
    static StartAnswer disabledOrInvalid() {
        return {StartAnswer::Kind::reply, QStringLiteral("disabled_or_invalid")};
    }
    static StartAnswer invalidBindings() {
        return {StartAnswer::Kind::reply, QStringLiteral("invalid_bindings")};
    }
    static StartAnswer hookInstallFailed(qint64 win32Error) {
        return {StartAnswer::Kind::reply, QStringLiteral("hook_install_failed"), win32Error};
    }
    // An error reply, code "hook_failed".
    static StartAnswer failure() { return {StartAnswer::Kind::failure}; }
    // Never answered.
    static StartAnswer silence() { return {StartAnswer::Kind::silence}; }
    // Answered "started" at release().
    static StartAnswer hold() { return {StartAnswer::Kind::hold}; }

    explicit ScriptedOperatorHotkeyHost(engine::PluginRegistrar &registrar);
    ~ScriptedOperatorHotkeyHost();
    ScriptedOperatorHotkeyHost(const ScriptedOperatorHotkeyHost &) = delete;
    ScriptedOperatorHotkeyHost &operator=(const ScriptedOperatorHotkeyHost &) = delete;

    // The answer to isSupported: a bool or null; none sends no reply.
    void setSupported(std::optional<value::Value> answer) { supported_ = std::move(answer); }
    void scriptStarts(std::vector<StartAnswer> answers);
    // Answers the held starts "started".
    void release();
    // Stops fail with an error reply "stop_failed" while set.
    void setStopFails(bool fails) { stopFails_ = fails; }
    // Removes the handler: the application's calls find nobody.
    void remove();

    async::Future<value::Value> pressHotkey(QString action, QString source = QStringLiteral("global"));
    async::Future<value::Value> changeNativeStatus(qint64 registrationGeneration, qint64 win32Error = 0,
                                                   QString status = QStringLiteral("runtime_failed"));
    async::Future<value::Value> send(QString method, value::Value arguments);

    // Every method the application called, in order.
    const std::vector<QString> &calls() const { return calls_; }
    int count(const QString &method) const;
    qint64 registrationGeneration() const { return generation_; }
    const std::vector<value::Value> &startArguments() const { return startArguments_; }
    const std::vector<QString> &startFaults() const { return startFaults_; }

private:
    void handle(const value::MethodCall &call, engine::MethodResult result);
    void answerStart(const value::Value &arguments, engine::MethodResult result);
    value::Value startReply(const QString &status, qint64 win32Error) const;

    engine::MethodChannel channel_;
    std::optional<value::Value> supported_ = value::Value(true);
    std::deque<StartAnswer> starts_;
    std::vector<engine::MethodResult> held_;
    std::vector<engine::MethodResult> unanswered_;
    bool stopFails_ = false;
    qint64 generation_ = 0;
    std::vector<QString> calls_;
    std::vector<value::Value> startArguments_;
    std::vector<QString> startFaults_;
};

}  // namespace vexo::testing
