#include "vexo_operator_hotkeys/domain/focused_console_configuration.h"

#include <QSet>
#include <algorithm>

#include "vexo_operator_hotkeys/domain/operator_hotkey_json.h"

namespace vexo {

namespace {

using namespace detail;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

constexpr auto maximumCooldown = std::chrono::microseconds(60000ms);

template <class T>
bool hasRepeats(const std::vector<T> &values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::find(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i), values[i]) !=
            values.begin() + static_cast<std::ptrdiff_t>(i)) {
            return true;
        }
    }
    return false;
}

bool isRouteSymbol(const QString &symbol) {
    static const QSet<QString> symbols{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,
                                       u"7"_s, u"8"_s, u"9"_s, u"+"_s, u"*"_s, u"#"_s};
    return symbols.contains(symbol);
}

bool suits(FocusedConsoleMode mode, const QString &symbol) {
    switch (mode) {
        case FocusedConsoleMode::normal:
            return false;
        case FocusedConsoleMode::dialInput:
            return isRouteSymbol(symbol);
        case FocusedConsoleMode::inCallDtmf:
            return isRouteSymbol(symbol) && symbol != u"+";
        case FocusedConsoleMode::callSlotControl:
            return symbol.size() == 1 && symbol.at(0) >= u'1' && symbol.at(0) <= u'9';
    }
    return false;
}

void validateBinding(const FocusedConsoleBinding &binding, QSet<QString> &chords) {
    if (binding.modes().empty() || hasRepeats(binding.modes())) {
        failHotkeyFormat(u"focused_console binding modes must be non-empty and unique."_s);
    }
    if (hasRepeats(binding.modifiers())) {
        failHotkeyFormat(u"focused_console binding modifiers must be unique."_s);
    }
    switch (binding.action()) {
        case FocusedConsoleBindingAction::routeSymbol: {
            if (!binding.symbol() || binding.slot() || !isRouteSymbol(*binding.symbol())) {
                failHotkeyFormat(u"focused_console route_symbol requires one of 0-9,+,*,#."_s);
            }
            for (const auto mode : binding.modes()) {
                if (!suits(mode, *binding.symbol())) {
                    failHotkeyFormat(QStringLiteral("focused_console symbol %1 is invalid in %2.")
                                         .arg(*binding.symbol(), wireName(mode)));
                }
            }
            break;
        }
        case FocusedConsoleBindingAction::toggleHoldBySlot:
            if (!binding.slot() || binding.symbol() || *binding.slot() < 1 || *binding.slot() > 9) {
                failHotkeyFormat(u"focused_console toggle_hold_by_slot requires slot from 1 to 9."_s);
            }
            break;
        default:
            if (binding.symbol() || binding.slot()) {
                failHotkeyFormat(
                    u"focused_console payload is allowed only for route_symbol or toggle_hold_by_slot."_s);
            }
            break;
    }
    for (const auto mode : binding.modes()) {
        const QString chord =
            QStringLiteral("%1:%2:%3")
                .arg(wireName(mode), wireName(binding.key()), QString::number(binding.modifierMask()));
        if (chords.contains(chord))
            failHotkeyFormat(QStringLiteral("Duplicate focused_console chord: %1.").arg(chord));
        chords.insert(chord);
    }
}

template <class E>
E requireName(const HotkeyJson &value, const QString &path, const QString &bindingPath, const char *what) {
    const QString text = requireString(value, path);
    const auto parsed = parseWireName<E>(text);
    if (!parsed) {
        failHotkeyFormat(QStringLiteral("Unknown focused_console %1 at %2: %3.")
                             .arg(QLatin1String(what), bindingPath, text));
    }
    return *parsed;
}

FocusedConsoleKey requireKey(const HotkeyJson &value, const QString &path, const QString &bindingPath) {
    const QString text = requireString(value, path);
    // A letter key may be written with the prefix browsers give its code.
    const QString name = text.size() == 5 && text.startsWith(u"key_") ? text.mid(4) : text;
    const auto parsed = parseWireName<FocusedConsoleKey>(name);
    if (!parsed)
        failHotkeyFormat(QStringLiteral("Unknown focused_console key at %1: %2.").arg(bindingPath, text));
    return *parsed;
}

template <class E>
std::vector<E> requireNames(const HotkeyJson &value, const QString &path, const QString &bindingPath,
                            const char *what) {
    std::vector<E> names;
    const auto &array = requireArray(value, path);
    for (std::size_t i = 0; i < array.size(); ++i) {
        names.push_back(requireName<E>(array[i], elementPath(path, i), bindingPath, what));
    }
    return names;
}

FocusedConsoleBinding readBinding(const HotkeyJson &value, const QString &path) {
    const auto &object = requireObject(value, path);
    requireKnownKeys(object, path, {"action", "key", "modes", "modifiers", "symbol", "slot", "enabled"});
    const auto action = requireName<FocusedConsoleBindingAction>(member(object, "action"),
                                                                 path + u".action"_s, path, "action");
    const auto key = requireKey(member(object, "key"), path + u".key"_s, path);
    auto modes = requireNames<FocusedConsoleMode>(member(object, "modes"), path + u".modes"_s, path, "mode");
    auto modifiers = requireNames<FocusedConsoleModifier>(member(object, "modifiers"), path + u".modifiers"_s,
                                                          path, "modifier");
    FocusedConsoleBindingPayload payload;
    const auto &symbol = member(object, "symbol");
    if (!symbol.is_null()) {
        if (!symbol.is_string()) failHotkeyFormat(path + u".symbol must be a string."_s);
        payload.symbol = QString::fromStdString(symbol.get_ref<const std::string &>());
    }
    const auto &slot = member(object, "slot");
    if (!slot.is_null()) {
        if (!isHotkeyInt(slot)) failHotkeyFormat(path + u".slot must be an integer."_s);
        payload.slot = requireInt(slot, path + u".slot"_s);
    }
    const bool enabled = requireBool(member(object, "enabled"), path + u".enabled"_s);
    return FocusedConsoleBinding(action, key, std::move(modes), std::move(modifiers), enabled,
                                 std::move(payload));
}

}  // namespace

FocusedConsoleBinding::FocusedConsoleBinding(FocusedConsoleBindingAction action, FocusedConsoleKey key,
                                             std::vector<FocusedConsoleMode> modes,
                                             std::vector<FocusedConsoleModifier> modifiers, bool enabled,
                                             FocusedConsoleBindingPayload payload)
    : action_(action),
      key_(key),
      modes_(std::move(modes)),
      modifiers_(std::move(modifiers)),
      enabled_(enabled),
      payload_(std::move(payload)) {}

int FocusedConsoleBinding::modifierMask() const {
    int mask = 0;
    for (const auto modifier : modifiers_) mask |= modifierBit(modifier);
    return mask;
}

nlohmann::ordered_json FocusedConsoleBinding::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["action"] = wireName(action_).toStdString();
    json["key"] = wireName(key_).toStdString();
    json["modes"] = nlohmann::ordered_json::array();
    for (const auto mode : modes_) json["modes"].push_back(wireName(mode).toStdString());
    json["modifiers"] = nlohmann::ordered_json::array();
    for (const auto modifier : modifiers_) json["modifiers"].push_back(wireName(modifier).toStdString());
    if (payload_.symbol) json["symbol"] = payload_.symbol->toStdString();
    if (payload_.slot) json["slot"] = *payload_.slot;
    json["enabled"] = enabled_;
    return json;
}

FocusedConsoleConfiguration::FocusedConsoleConfiguration(bool enabled,
                                                         std::chrono::microseconds destructiveCooldown,
                                                         std::vector<FocusedConsoleBinding> bindings)
    : enabled_(enabled), destructiveCooldown_(destructiveCooldown), bindings_(std::move(bindings)) {
    if (destructiveCooldown_ < 0us || destructiveCooldown_ > maximumCooldown) {
        failHotkeyFormat(u"focused_console.destructive_cooldown_ms must be between 0 and 60000."_s);
    }
    QSet<QString> chords;
    for (const auto &binding : bindings_) validateBinding(binding, chords);
}

nlohmann::ordered_json FocusedConsoleConfiguration::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["enabled"] = enabled_;
    json["destructive_cooldown_ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(destructiveCooldown_).count();
    json["bindings"] = nlohmann::ordered_json::array();
    for (const auto &binding : bindings_) json["bindings"].push_back(binding.toJson());
    return json;
}

FocusedConsoleConfiguration readFocusedConsoleConfiguration(const nlohmann::ordered_json &value) {
    const QString path = u"$.focused_console"_s;
    const auto &section = requireObject(value, path);
    requireKnownKeys(section, path, {"enabled", "destructive_cooldown_ms", "bindings"});
    const QString bindingsPath = path + u".bindings"_s;
    const auto &array = requireArray(member(section, "bindings"), bindingsPath);
    std::vector<FocusedConsoleBinding> bindings;
    for (std::size_t i = 0; i < array.size(); ++i)
        bindings.push_back(readBinding(array[i], elementPath(bindingsPath, i)));
    const bool enabled = requireBool(member(section, "enabled"), path + u".enabled"_s);
    const qint64 cooldown =
        requireInt(member(section, "destructive_cooldown_ms"), path + u".destructive_cooldown_ms"_s);
    // Milliseconds beyond what microseconds hold are out of range anyway; clamp before multiplying.
    const qint64 bounded = std::clamp<qint64>(cooldown, -1, 60001);
    return FocusedConsoleConfiguration(enabled, std::chrono::milliseconds(bounded), std::move(bindings));
}

}  // namespace vexo
