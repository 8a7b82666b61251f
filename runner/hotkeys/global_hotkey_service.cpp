#include "runner/hotkeys/global_hotkey_service.h"

#include <algorithm>

#include "platform/engine/method_channel.h"
#include "runner/hotkeys/core/hotkey_messages.h"
#include "runner/hotkeys/core/win32_error.h"

namespace vexo {
namespace {

using value::Value;

bool isListOfTexts(const Value &value) {
    return value.isList() &&
           std::ranges::all_of(value.asList(), [](const Value &element) { return element.isString(); });
}

std::optional<hotkeys::HotkeyBindingRequest> parseBinding(const Value &element) {
    if (!hasExactlyKeys(element, {QStringLiteral("action"), QStringLiteral("key"),
                                  QStringLiteral("modifiers"), QStringLiteral("enabled")})) {
        return std::nullopt;
    }
    const Value &action = *element.find(QStringLiteral("action"));
    const Value &key = *element.find(QStringLiteral("key"));
    const Value &modifiers = *element.find(QStringLiteral("modifiers"));
    const Value &enabled = *element.find(QStringLiteral("enabled"));
    if (!action.isString() || !key.isString() || !isListOfTexts(modifiers) || !enabled.isBool()) {
        return std::nullopt;
    }
    hotkeys::HotkeyBindingRequest binding{
        action.asString().toStdString(), key.asString().toStdString(), {}, enabled.asBool()};
    for (const Value &modifier : modifiers.asList())
        binding.modifiers.push_back(modifier.asString().toStdString());
    return binding;
}

// The low 32 bits of a message word.
std::uint32_t low32(std::uintptr_t word) {
    return static_cast<std::uint32_t>(word & 0xFFFFFFFFu);
}

}  // namespace

bool hasExactlyKeys(const Value &map, std::initializer_list<QString> keys) {
    if (!map.isMap() || map.asMap().size() != static_cast<qsizetype>(keys.size())) return false;
    return std::ranges::all_of(map.asMap(), [&keys](const value::ValueMap::Entry &entry) {
        return std::ranges::find(keys, entry.first) != keys.end();
    });
}

HotkeyStartRequest parseStartArguments(const Value &arguments) {
    HotkeyStartRequest request;
    if (!hasExactlyKeys(arguments, {QStringLiteral("enabled"), QStringLiteral("activation_gate"),
                                    QStringLiteral("bindings")})) {
        return request;
    }
    const Value &enabled = *arguments.find(QStringLiteral("enabled"));
    if (!enabled.isBool()) return request;
    request.enabled = enabled.asBool();
    const Value &gate = *arguments.find(QStringLiteral("activation_gate"));
    if (!gate.isString() || gate.asString() != QStringLiteral("scroll_lock")) return request;
    const Value &bindings = *arguments.find(QStringLiteral("bindings"));
    if (!bindings.isList()) return request;
    for (const Value &element : bindings.asList()) {
        auto binding = parseBinding(element);
        if (!binding) return request;
        request.bindings.push_back(std::move(*binding));
    }
    request.valid = true;
    return request;
}

GlobalHotkeyService::GlobalHotkeyService(engine::BinaryMessenger &messenger, std::unique_ptr<HotkeyRuns> runs,
                                         bool supported)
    : messenger_(messenger), runs_(std::move(runs)), supported_(supported) {
    engine::MethodChannel(messenger_, channelName)
        .setMethodCallHandler([this](const value::MethodCall &call, engine::MethodResult result) {
            if (call.method == QStringLiteral("isSupported")) {
                result.success(Value(supported_));
            } else if (call.method == QStringLiteral("start")) {
                result.success(startHotkeys(call.arguments));
            } else if (call.method == QStringLiteral("stop")) {
                stopHotkeys();
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

GlobalHotkeyService::~GlobalHotkeyService() {
    ++generation_;
    runs_->stop();
    activeBindings_.clear();
    engine::MethodChannel(messenger_, channelName).setMethodCallHandler(nullptr);
}

Value GlobalHotkeyService::startHotkeys(const Value &arguments) {
    ++generation_;
    runs_->stop();
    activeBindings_.clear();
    const std::uint32_t previousError = runs_->exchangeLastError();

    const HotkeyStartRequest request = parseStartArguments(arguments);
    if (!request.valid || !request.enabled) {
        return buildStartReply(false, QStringLiteral("disabled_or_invalid"), previousError);
    }
    const auto resolved = hotkeys::validateBindings(request.bindings);
    if (!resolved || resolved->empty()) {
        return buildStartReply(false, QStringLiteral("invalid_bindings"), previousError);
    }
    activeBindings_ = hotkeys::activateBindings(*resolved);

    const hotkeys::HotkeyStartOutcome outcome = runs_->start(activeBindings_, generation_);
    if (!outcome.installed) {
        activeBindings_.clear();
        return buildStartReply(false, QStringLiteral("hook_install_failed"), outcome.code);
    }
    return buildStartReply(true, QStringLiteral("started"), previousError);
}

void GlobalHotkeyService::stopHotkeys() {
    ++generation_;
    runs_->stop();
    activeBindings_.clear();
}

Value GlobalHotkeyService::buildStartReply(bool started, const QString &status, std::uint32_t code) const {
    if (code == 0) code = runs_->lastError();
    const auto bound = [this, started](const char *action) {
        return started &&
               std::ranges::any_of(activeBindings_, [action](const hotkeys::ActiveHotkeyBinding &binding) {
                   return binding.action == action;
               });
    };
    return Value::map({
        {QStringLiteral("started"), started},
        {QStringLiteral("bindings"),
         Value::map({{QStringLiteral("primary_call_control"), bound(hotkeys::kPrimaryCallControlAction)},
                     {QStringLiteral("toggle_selected_hold"), bound(hotkeys::kToggleSelectedHoldAction)}})},
        {QStringLiteral("native"), Value::map({{QStringLiteral("status"), status},
                                               {QStringLiteral("win32_error"), code},
                                               {QStringLiteral("registration_generation"), generation_},
                                               {QStringLiteral("dedicated_thread"), true},
                                               {QStringLiteral("captures_foreground"), true}})},
    });
}

bool GlobalHotkeyService::handleHotkeyMessage(std::uint32_t message, std::uintptr_t wParam,
                                              std::intptr_t lParam) {
    if (message != hotkeys::kHotkeyFailureMessage && message != hotkeys::kHotkeyPressedMessage) return false;
    const std::uint32_t generation = low32(static_cast<std::uintptr_t>(lParam));
    if (generation != generation_) return true;
    if (message == hotkeys::kHotkeyFailureMessage) {
        sendNativeStatusChanged(hotkeys::sanitizeWin32Error(low32(wParam)), generation);
        return true;
    }
    const std::uint32_t id = low32(wParam);
    const auto binding = std::ranges::find_if(
        activeBindings_, [id](const hotkeys::ActiveHotkeyBinding &active) { return active.id == id; });
    if (binding != activeBindings_.end()) sendHotkeyPressed(*binding);
    return true;
}

void GlobalHotkeyService::sendHotkeyPressed(const hotkeys::ActiveHotkeyBinding &binding) const {
    engine::MethodChannel(messenger_, channelName)
        .invokeMethodWithoutReply(
            QStringLiteral("hotkeyPressed"),
            Value::map({{QStringLiteral("action"), QString::fromStdString(binding.action)},
                        {QStringLiteral("source"), QStringLiteral("global")}}));
}

void GlobalHotkeyService::sendNativeStatusChanged(std::uint32_t code, std::uint32_t generation) const {
    engine::MethodChannel(messenger_, channelName)
        .invokeMethodWithoutReply(QStringLiteral("nativeStatusChanged"),
                                  Value::map({{QStringLiteral("status"), QStringLiteral("runtime_failed")},
                                              {QStringLiteral("win32_error"), code},
                                              {QStringLiteral("registration_generation"), generation}}));
}

}  // namespace vexo
