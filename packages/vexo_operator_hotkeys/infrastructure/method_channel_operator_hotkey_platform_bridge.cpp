#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"

#include <QSet>
#include <chrono>

#include "platform/async/future_utils.h"
#include "platform/engine/method_channel.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace std::chrono_literals;
using value::Value;

namespace {

constexpr auto callTimeout = 5s;

QString disposedMessage() {
    return QStringLiteral("OperatorHotkeyPlatformBridge is disposed.");
}

bool isNonNegativeInt(const Value &value) {
    return value.isInt() && value.asInt() >= 0;
}

// Absent and null read as none.
const Value *present(const Value &map, const QString &key) {
    const Value *found = map.find(key);
    return found && !found->isNull() ? found : nullptr;
}

OperatorHotkeyNativeRegistrationDetails readNativeDetails(const Value &native) {
    if (!native.isMap()) throw FormatError(QStringLiteral("start result.native must be a map."));
    OperatorHotkeyNativeRegistrationDetails details;
    if (const Value *status = present(native, QStringLiteral("status"))) {
        if (!status->isString() || status->asString().isEmpty())
            throw FormatError(QStringLiteral("start result.native.status must be a string."));
        details.status = status->asString();
    }
    const auto readInt = [&native](const QString &key) -> std::optional<qint64> {
        const Value *number = present(native, key);
        if (!number) return std::nullopt;
        if (!isNonNegativeInt(*number))
            throw FormatError(QStringLiteral("start result.native.%1 must be a non-negative int.").arg(key));
        return number->asInt();
    };
    const auto readBool = [&native](const QString &key) -> std::optional<bool> {
        const Value *flag = present(native, key);
        if (!flag) return std::nullopt;
        if (!flag->isBool())
            throw FormatError(QStringLiteral("start result.native.%1 must be a bool.").arg(key));
        return flag->asBool();
    };
    details.win32Error = readInt(QStringLiteral("win32_error"));
    details.registrationGeneration = readInt(QStringLiteral("registration_generation"));
    details.dedicatedThread = readBool(QStringLiteral("dedicated_thread"));
    details.capturesForeground = readBool(QStringLiteral("captures_foreground"));
    return details;
}

OperatorHotkeyRegistrationResult readStartResult(const Value &reply) {
    if (!reply.isMap()) throw FormatError(QStringLiteral("start result must be a map."));
    const Value *started = reply.find(QStringLiteral("started"));
    if (!started || !started->isBool())
        throw FormatError(QStringLiteral("start result.started must be a bool."));
    const Value *bindings = reply.find(QStringLiteral("bindings"));
    if (!bindings || !bindings->isMap())
        throw FormatError(QStringLiteral("start result.bindings must be a map."));
    QSet<OperatorHotkeyAction> seen;
    for (const auto &[key, registered] : bindings->asMap()) {
        if (!registered.isBool())
            throw FormatError(QStringLiteral("start result.bindings must map action strings to bools."));
        const auto action = parseWireName<OperatorHotkeyAction>(key);
        if (!action || seen.contains(*action))
            throw FormatError(QStringLiteral("Unknown or duplicate registration action: %1.").arg(key));
        seen.insert(*action);
    }
    OperatorHotkeyRegistrationResult result;
    result.started = started->asBool();
    if (const Value *native = present(reply, QStringLiteral("native")))
        result.nativeDetails = readNativeDetails(*native);
    return result;
}

OperatorHotkeyNativeStatusEvent readNativeStatus(const Value &arguments) {
    if (!arguments.isMap()) throw FormatError(QStringLiteral("nativeStatusChanged arguments must be a map."));
    const auto &map = arguments.asMap();
    if (map.size() != 3 || !map.contains(QStringLiteral("status")) ||
        !map.contains(QStringLiteral("win32_error")) ||
        !map.contains(QStringLiteral("registration_generation"))) {
        throw FormatError(QStringLiteral(
            "nativeStatusChanged requires exactly status, win32_error, and registration_generation."));
    }
    const Value &status = *map.find(QStringLiteral("status"));
    if (!status.isString() || status.asString().isEmpty())
        throw FormatError(QStringLiteral("nativeStatusChanged.status must be a non-empty string."));
    const Value &win32Error = *map.find(QStringLiteral("win32_error"));
    if (!isNonNegativeInt(win32Error))
        throw FormatError(QStringLiteral("nativeStatusChanged.win32_error must be a non-negative int."));
    const Value &generation = *map.find(QStringLiteral("registration_generation"));
    if (!isNonNegativeInt(generation))
        throw FormatError(
            QStringLiteral("nativeStatusChanged.registration_generation must be a non-negative int."));
    return {status.asString(), win32Error.asInt(), generation.asInt()};
}

OperatorHotkeyEvent readHotkeyPressed(const Value &arguments) {
    if (!arguments.isMap()) throw FormatError(QStringLiteral("hotkeyPressed arguments must be a map."));
    const Value *action = arguments.find(QStringLiteral("action"));
    const Value *source = arguments.find(QStringLiteral("source"));
    if (!action || !action->isString() || !source || !source->isString())
        throw FormatError(QStringLiteral("hotkeyPressed requires string action and source."));
    const auto known = parseWireName<OperatorHotkeyAction>(action->asString());
    if (!known || source->asString() != wireName(OperatorHotkeySource::global))
        throw FormatError(QStringLiteral("Unknown hotkeyPressed action or source."));
    return {*known, OperatorHotkeySource::global};
}

}  // namespace

struct MethodChannelOperatorHotkeyPlatformBridge::State {
    explicit State(engine::BinaryMessenger &messenger) : channel(messenger, channelName()) {}

    void handle(const value::MethodCall &call, engine::MethodResult result) {
        try {
            if (call.method == QStringLiteral("nativeStatusChanged")) {
                nativeStatusEvents.add(readNativeStatus(call.arguments));
            } else if (call.method == QStringLiteral("hotkeyPressed")) {
                hotkeyEvents.add(readHotkeyPressed(call.arguments));
            } else {
                // "Unknown operator hotkey callback: <method>": the not-implemented reply carries no text.
                result.notImplemented();
                return;
            }
        } catch (const FormatError &error) {
            result.error(QStringLiteral("error"), error.toString());
            return;
        }
        result.success();
    }

    engine::MethodChannel channel;
    async::StreamController<OperatorHotkeyEvent> hotkeyEvents{async::Delivery::synchronous};
    async::StreamController<OperatorHotkeyNativeStatusEvent> nativeStatusEvents{async::Delivery::synchronous};
    bool started = false;
    bool disposed = false;
};

namespace {

using State = MethodChannelOperatorHotkeyPlatformBridge::State;

async::Future<bool> askSupported(std::shared_ptr<State> state) {
    const Value reply =
        co_await async::timeout(state->channel.invokeMethod(QStringLiteral("isSupported")), callTimeout);
    if (reply.isNull()) co_return false;
    // Anything but a bool or null is a reply of the wrong shape.
    if (!reply.isBool()) throw FormatError(QStringLiteral("isSupported result must be a bool."));
    co_return reply.asBool();
}

async::Future<OperatorHotkeyRegistrationResult> sendStart(std::shared_ptr<State> state, Value arguments) {
    const Value reply = co_await async::timeout(
        state->channel.invokeMethod(QStringLiteral("start"), std::move(arguments)), callTimeout);
    co_return readStartResult(reply);
}

async::Future<void> sendStop(std::shared_ptr<State> state) {
    if (state->disposed || !state->started) co_return;
    co_await async::timeout(state->channel.invokeMethod(QStringLiteral("stop")), callTimeout);
    state->started = false;
}

async::Future<void> disposeState(std::shared_ptr<State> state) {
    if (state->disposed) co_return;
    co_await sendStop(state);
    if (state->disposed) co_return;
    state->disposed = true;
    state->channel.setMethodCallHandler(nullptr);
    state->hotkeyEvents.close().ignore();
    state->nativeStatusEvents.close().ignore();
}

}  // namespace

QString MethodChannelOperatorHotkeyPlatformBridge::channelName() {
    return QStringLiteral("kordel/operator_hotkeys");
}

MethodChannelOperatorHotkeyPlatformBridge::MethodChannelOperatorHotkeyPlatformBridge(
    engine::BinaryMessenger &messenger)
    : state_(std::make_shared<State>(messenger)) {
    std::weak_ptr<State> weak = state_;
    state_->channel.setMethodCallHandler([weak](const value::MethodCall &call, engine::MethodResult result) {
        if (const auto state = weak.lock(); state && !state->disposed) {
            state->handle(call, std::move(result));
        } else {
            result.notImplemented();
        }
    });
}

MethodChannelOperatorHotkeyPlatformBridge::~MethodChannelOperatorHotkeyPlatformBridge() {
    if (!state_->disposed) state_->channel.setMethodCallHandler(nullptr);
}

async::Future<bool> MethodChannelOperatorHotkeyPlatformBridge::isSupported() {
    if (state_->disposed) throw StateError(disposedMessage());
    return askSupported(state_);
}

async::Future<OperatorHotkeyRegistrationResult> MethodChannelOperatorHotkeyPlatformBridge::start(
    OperatorHotkeyPlatformProfile profile) {
    if (state_->disposed) throw StateError(disposedMessage());
    state_->started = true;
    return sendStart(state_, operatorHotkeyStartArguments(profile));
}

async::Future<void> MethodChannelOperatorHotkeyPlatformBridge::stop() {
    return sendStop(state_);
}

async::Stream<OperatorHotkeyEvent> MethodChannelOperatorHotkeyPlatformBridge::hotkeyEvents() const {
    return state_->hotkeyEvents.stream();
}

async::Stream<OperatorHotkeyNativeStatusEvent> MethodChannelOperatorHotkeyPlatformBridge::nativeStatusEvents()
    const {
    return state_->nativeStatusEvents.stream();
}

async::Future<void> MethodChannelOperatorHotkeyPlatformBridge::dispose() {
    return disposeState(state_);
}

bool MethodChannelOperatorHotkeyPlatformBridge::isStarted() const {
    return state_->started;
}

bool MethodChannelOperatorHotkeyPlatformBridge::isDisposed() const {
    return state_->disposed;
}

Value operatorHotkeyStartArguments(const OperatorHotkeyPlatformProfile &profile) {
    std::vector<Value> bindings;
    bindings.reserve(profile.bindings().size());
    for (const auto &binding : profile.bindings()) {
        std::vector<Value> modifiers;
        for (const auto modifier : binding.modifiers()) modifiers.emplace_back(wireName(modifier));
        bindings.push_back(Value::map({
            {QStringLiteral("action"), wireName(binding.action())},
            {QStringLiteral("key"), wireName(binding.key())},
            {QStringLiteral("modifiers"), Value::list(std::move(modifiers))},
            {QStringLiteral("enabled"), binding.enabled()},
        }));
    }
    return Value::map({
        {QStringLiteral("enabled"), profile.enabled() && profile.capture().global()},
        {QStringLiteral("activation_gate"), wireName(profile.activationGate())},
        {QStringLiteral("bindings"), Value::list(std::move(bindings))},
    });
}

}  // namespace vexo
