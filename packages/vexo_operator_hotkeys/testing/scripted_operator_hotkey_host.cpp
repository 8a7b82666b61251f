#include "vexo_operator_hotkeys/testing/scripted_operator_hotkey_host.h"

#include <algorithm>

namespace vexo::testing {

using value::Value;

namespace {

// The fault of a start's arguments as the host reads them, or none.
std::optional<QString> startFault(const Value &arguments) {
    if (!arguments.isMap()) return QStringLiteral("arguments are not a map");
    const auto &map = arguments.asMap();
    const Value *enabled = map.find(QStringLiteral("enabled"));
    const Value *gate = map.find(QStringLiteral("activation_gate"));
    const Value *bindings = map.find(QStringLiteral("bindings"));
    if (map.size() != 3 || !enabled || !gate || !bindings)
        return QStringLiteral("keys are not exactly enabled, activation_gate, bindings");
    if (!enabled->isBool()) return QStringLiteral("enabled is not a bool");
    if (!gate->isString()) return QStringLiteral("activation_gate is not a string");
    if (!bindings->isList()) return QStringLiteral("bindings is not a list");
    for (const Value &binding : bindings->asList()) {
        if (!binding.isMap()) return QStringLiteral("a binding is not a map");
        const auto &entry = binding.asMap();
        const Value *action = entry.find(QStringLiteral("action"));
        const Value *key = entry.find(QStringLiteral("key"));
        const Value *modifiers = entry.find(QStringLiteral("modifiers"));
        const Value *on = entry.find(QStringLiteral("enabled"));
        if (entry.size() != 4 || !action || !key || !modifiers || !on)
            return QStringLiteral("binding keys are not exactly action, key, modifiers, enabled");
        if (!action->isString() || !key->isString() || !on->isBool() || !modifiers->isList())
            return QStringLiteral("a binding field has the wrong kind");
        for (const Value &modifier : modifiers->asList()) {
            if (!modifier.isString()) return QStringLiteral("a modifier is not a string");
        }
    }
    return std::nullopt;
}

}  // namespace

ScriptedOperatorHotkeyHost::ScriptedOperatorHotkeyHost(engine::PluginRegistrar &registrar)
    : channel_(registrar.messenger(), QStringLiteral("kordel/operator_hotkeys")) {
    channel_.setMethodCallHandler([this](const value::MethodCall &call, engine::MethodResult result) {
        handle(call, std::move(result));
    });
}

ScriptedOperatorHotkeyHost::~ScriptedOperatorHotkeyHost() {
    remove();
}

void ScriptedOperatorHotkeyHost::remove() {
    channel_.setMethodCallHandler(nullptr);
}

void ScriptedOperatorHotkeyHost::scriptStarts(std::vector<StartAnswer> answers) {
    for (auto &answer : answers) starts_.push_back(std::move(answer));
}

void ScriptedOperatorHotkeyHost::release() {
    auto held = std::move(held_);
    held_.clear();
    for (auto &result : held) result.success(startReply(QStringLiteral("started"), 0));
}

int ScriptedOperatorHotkeyHost::count(const QString &method) const {
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), method));
}

async::Future<Value> ScriptedOperatorHotkeyHost::pressHotkey(QString action, QString source) {
    return send(QStringLiteral("hotkeyPressed"), Value::map({{QStringLiteral("action"), std::move(action)},
                                                             {QStringLiteral("source"), std::move(source)}}));
}

async::Future<Value> ScriptedOperatorHotkeyHost::changeNativeStatus(qint64 registrationGeneration,
                                                                    qint64 win32Error, QString status) {
    return send(QStringLiteral("nativeStatusChanged"),
                Value::map({
                    {QStringLiteral("status"), std::move(status)},
                    {QStringLiteral("win32_error"), win32Error},
                    {QStringLiteral("registration_generation"), registrationGeneration},
                }));
}

async::Future<Value> ScriptedOperatorHotkeyHost::send(QString method, Value arguments) {
    return channel_.invokeMethod(std::move(method), std::move(arguments));
}

void ScriptedOperatorHotkeyHost::handle(const value::MethodCall &call, engine::MethodResult result) {
    calls_.push_back(call.method);
    if (call.method == QStringLiteral("isSupported")) {
        if (supported_) {
            result.success(*supported_);
        } else {
            unanswered_.push_back(std::move(result));
        }
    } else if (call.method == QStringLiteral("start")) {
        answerStart(call.arguments, std::move(result));
    } else if (call.method == QStringLiteral("stop")) {
        if (stopFails_) {
            result.error(QStringLiteral("stop_failed"), QStringLiteral("The hook could not be removed."));
        } else {
            result.success();
        }
    } else {
        result.notImplemented();
    }
}

void ScriptedOperatorHotkeyHost::answerStart(const Value &arguments, engine::MethodResult result) {
    ++generation_;
    startArguments_.push_back(arguments);
    if (const auto fault = startFault(arguments)) {
        startFaults_.push_back(*fault);
        result.success(startReply(QStringLiteral("disabled_or_invalid"), 0));
        return;
    }
    StartAnswer answer;
    if (!starts_.empty()) {
        answer = std::move(starts_.front());
        starts_.pop_front();
    }
    switch (answer.kind) {
        case StartAnswer::Kind::reply:
            result.success(startReply(answer.status, answer.win32Error));
            return;
        case StartAnswer::Kind::failure:
            result.error(QStringLiteral("hook_failed"), QStringLiteral("The hook thread did not start."));
            return;
        case StartAnswer::Kind::silence:
            // Kept, not dropped: a dropped reply would release the caller at once.
            unanswered_.push_back(std::move(result));
            return;
        case StartAnswer::Kind::hold:
            held_.push_back(std::move(result));
            return;
    }
}

Value ScriptedOperatorHotkeyHost::startReply(const QString &status, qint64 win32Error) const {
    const bool started = status == QStringLiteral("started");
    return Value::map({
        {QStringLiteral("started"), started},
        {QStringLiteral("bindings"), Value::map({{QStringLiteral("primary_call_control"), started},
                                                 {QStringLiteral("toggle_selected_hold"), started}})},
        {QStringLiteral("native"), Value::map({
                                       {QStringLiteral("status"), status},
                                       {QStringLiteral("win32_error"), win32Error},
                                       {QStringLiteral("registration_generation"), generation_},
                                       {QStringLiteral("dedicated_thread"), true},
                                       {QStringLiteral("captures_foreground"), true},
                                   })},
    });
}

}  // namespace vexo::testing
