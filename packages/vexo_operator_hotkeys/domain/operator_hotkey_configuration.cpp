#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "vexo_operator_hotkeys/domain/operator_hotkey_json.h"

namespace vexo {

namespace {

using namespace detail;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr auto maximumCooldown = std::chrono::microseconds(60000ms);
constexpr OperatorHotkeyPlatform platformOrder[] = {OperatorHotkeyPlatform::windows,
                                                    OperatorHotkeyPlatform::macosDebug};

std::string utf8(const QString &text) {
    return text.toStdString();
}

// Milliseconds beyond what the range allows are refused anyway; clamped first, they cannot
// overflow the conversion.
std::chrono::microseconds boundedMilliseconds(qint64 milliseconds) {
    return std::chrono::milliseconds(std::clamp<qint64>(milliseconds, -1, 60001));
}

template <class E>
E requireName(const Json &value, const QString &path, const QString &ownerPath, const char *what) {
    const QString text = requireString(value, path);
    const auto parsed = parseWireName<E>(text);
    if (!parsed)
        failHotkeyFormat(QStringLiteral("Unknown %1 at %2: %3.").arg(QLatin1String(what), ownerPath, text));
    return *parsed;
}

OperatorHotkeyBinding readBinding(const Json &value, const QString &path) {
    const auto &object = requireObject(value, path);
    requireKnownKeys(object, path, {"action", "key", "modifiers", "enabled"});
    const auto action =
        requireName<OperatorHotkeyAction>(member(object, "action"), path + u".action"_s, path, "action");
    const auto key = requireName<OperatorHotkeyKey>(member(object, "key"), path + u".key"_s, path, "key");
    const QString modifiersPath = path + u".modifiers"_s;
    const auto &array = requireArray(member(object, "modifiers"), modifiersPath);
    std::vector<OperatorHotkeyModifier> modifiers;
    for (std::size_t i = 0; i < array.size(); ++i) {
        modifiers.push_back(
            requireName<OperatorHotkeyModifier>(array[i], elementPath(modifiersPath, i), path, "modifier"));
    }
    const bool enabled = requireBool(member(object, "enabled"), path + u".enabled"_s);
    return OperatorHotkeyBinding(action, key, std::move(modifiers), enabled);
}

OperatorHotkeyPlatformProfile readProfile(const Json &value, const QString &path) {
    const auto &object = requireObject(value, path);
    requireKnownKeys(object, path, {"enabled", "debug_only", "capture", "activation_gate", "bindings"});
    const QString capturePath = path + u".capture"_s;
    const auto &capture = requireObject(member(object, "capture"), capturePath);
    requireKnownKeys(capture, capturePath, {"global", "focused"});
    const auto gate = requireName<OperatorHotkeyActivationGate>(
        member(object, "activation_gate"), path + u".activation_gate"_s, path, "activation_gate");
    const QString bindingsPath = path + u".bindings"_s;
    const auto &array = requireArray(member(object, "bindings"), bindingsPath);
    std::vector<OperatorHotkeyBinding> bindings;
    for (std::size_t i = 0; i < array.size(); ++i)
        bindings.push_back(readBinding(array[i], elementPath(bindingsPath, i)));
    const bool enabled = requireBool(member(object, "enabled"), path + u".enabled"_s);
    const bool debugOnly =
        hasMember(object, "debug_only") && requireBool(member(object, "debug_only"), path + u".debug_only"_s);
    const bool global = requireBool(member(capture, "global"), capturePath + u".global"_s);
    const bool focused = requireBool(member(capture, "focused"), capturePath + u".focused"_s);
    return OperatorHotkeyPlatformProfile(enabled, OperatorHotkeyCaptureConfiguration(global, focused), gate,
                                         std::move(bindings), debugOnly);
}

bool hasModifiers(const OperatorHotkeyBinding &binding,
                  std::initializer_list<OperatorHotkeyModifier> wanted) {
    if (binding.modifiers().size() != wanted.size()) return false;
    return std::all_of(wanted.begin(), wanted.end(), [&](OperatorHotkeyModifier modifier) {
        return std::find(binding.modifiers().begin(), binding.modifiers().end(), modifier) !=
               binding.modifiers().end();
    });
}

bool supported(OperatorHotkeyPlatform platform, const OperatorHotkeyBinding &binding) {
    switch (platform) {
        case OperatorHotkeyPlatform::windows:
            return (binding.key() == OperatorHotkeyKey::numpadAdd ||
                    binding.key() == OperatorHotkeyKey::numpadSubtract) &&
                   binding.modifiers().empty();
        case OperatorHotkeyPlatform::macosDebug:
            return (binding.key() == OperatorHotkeyKey::equal &&
                    hasModifiers(binding,
                                 {OperatorHotkeyModifier::command, OperatorHotkeyModifier::shift})) ||
                   (binding.key() == OperatorHotkeyKey::minus &&
                    hasModifiers(binding, {OperatorHotkeyModifier::command}));
    }
    return false;
}

void validateProfile(OperatorHotkeyPlatform platform, const OperatorHotkeyPlatformProfile &profile) {
    switch (platform) {
        case OperatorHotkeyPlatform::windows:
            if (profile.debugOnly() || profile.activationGate() != OperatorHotkeyActivationGate::scrollLock) {
                failHotkeyFormat(u"windows must use scroll_lock and must not be debug-only."_s);
            }
            break;
        case OperatorHotkeyPlatform::macosDebug:
            if (!profile.debugOnly() || profile.activationGate() != OperatorHotkeyActivationGate::none) {
                failHotkeyFormat(u"macos_debug must be debug-only and use no activation gate."_s);
            }
            break;
    }
    const QString name = wireName(platform);
    QSet<QString> chords;
    QSet<OperatorHotkeyAction> actions;
    for (const auto &binding : profile.bindings()) {
        const auto &modifiers = binding.modifiers();
        for (auto at = modifiers.begin(); at != modifiers.end(); ++at) {
            if (std::find(modifiers.begin(), at, *at) != at) {
                failHotkeyFormat(QStringLiteral("Duplicate modifier in %1.").arg(name));
            }
        }
        const QString chord = binding.chord();
        if (chords.contains(chord))
            failHotkeyFormat(QStringLiteral("Duplicate chord in %1: %2.").arg(name, chord));
        chords.insert(chord);
        if (actions.contains(binding.action())) {
            failHotkeyFormat(
                QStringLiteral("Duplicate action in %1: %2.").arg(name, wireName(binding.action())));
        }
        actions.insert(binding.action());
        if (!supported(platform, binding)) {
            failHotkeyFormat((platform == OperatorHotkeyPlatform::windows
                                  ? u"Unsupported Windows chord: "_s
                                  : u"Unsupported macos_debug chord: "_s) +
                             wireName(binding.key()) + u'.');
        }
    }
}

}  // namespace

Json OperatorHotkeyCaptureConfiguration::toJson() const {
    Json json = Json::object();
    json["global"] = global_;
    json["focused"] = focused_;
    return json;
}

OperatorHotkeyBinding::OperatorHotkeyBinding(OperatorHotkeyAction action, OperatorHotkeyKey key,
                                             std::vector<OperatorHotkeyModifier> modifiers, bool enabled)
    : action_(action), key_(key), modifiers_(std::move(modifiers)), enabled_(enabled) {}

QString OperatorHotkeyBinding::chord() const {
    QStringList names;
    for (const auto modifier : modifiers_) names.append(wireName(modifier));
    names.sort();
    return wireName(key_) + u':' + names.join(u'+');
}

Json OperatorHotkeyBinding::toJson() const {
    Json json = Json::object();
    json["action"] = utf8(wireName(action_));
    json["key"] = utf8(wireName(key_));
    json["modifiers"] = Json::array();
    for (const auto modifier : modifiers_) json["modifiers"].push_back(utf8(wireName(modifier)));
    json["enabled"] = enabled_;
    return json;
}

OperatorHotkeyPlatformProfile::OperatorHotkeyPlatformProfile(bool enabled,
                                                             OperatorHotkeyCaptureConfiguration capture,
                                                             OperatorHotkeyActivationGate activationGate,
                                                             std::vector<OperatorHotkeyBinding> bindings,
                                                             bool debugOnly)
    : enabled_(enabled),
      capture_(capture),
      activationGate_(activationGate),
      bindings_(std::move(bindings)),
      debugOnly_(debugOnly) {}

Json OperatorHotkeyPlatformProfile::toJson() const {
    Json json = Json::object();
    json["enabled"] = enabled_;
    if (debugOnly_) json["debug_only"] = true;
    json["capture"] = capture_.toJson();
    json["activation_gate"] = utf8(wireName(activationGate_));
    json["bindings"] = Json::array();
    for (const auto &binding : bindings_) json["bindings"].push_back(binding.toJson());
    return json;
}

OperatorHotkeyConfiguration::OperatorHotkeyConfiguration(
    qint64 schemaVersion, bool enabled, std::chrono::microseconds cooldown, Platforms platforms,
    std::optional<FocusedConsoleConfiguration> focusedConsole)
    : schemaVersion_(schemaVersion),
      enabled_(enabled),
      cooldown_(cooldown),
      platforms_(std::move(platforms)),
      focusedConsole_(std::move(focusedConsole)) {
    if (schemaVersion_ != 1 && schemaVersion_ != 2) {
        failHotkeyFormat(QStringLiteral("Unsupported schema_version: %1.").arg(schemaVersion_));
    }
    if (schemaVersion_ == 1 && focusedConsole_)
        failHotkeyFormat(u"focused_console requires schema_version 2."_s);
    if (cooldown_ < 0us || cooldown_ > maximumCooldown) {
        failHotkeyFormat(u"cooldown_ms must be between 0 and 60000."_s);
    }
    for (const auto platform : platformOrder) {
        const auto found = platforms_.find(platform);
        if (found == platforms_.end()) {
            failHotkeyFormat(QStringLiteral("Missing platform profile: %1.").arg(wireName(platform)));
        }
        validateProfile(platform, found->second);
    }
}

OperatorHotkeyConfiguration OperatorHotkeyConfiguration::defaults() {
    using Action = OperatorHotkeyAction;
    using Key = OperatorHotkeyKey;
    using Modifier = OperatorHotkeyModifier;
    const OperatorHotkeyCaptureConfiguration everywhere(true, true);
    return OperatorHotkeyConfiguration(
        1, true, 400ms,
        {{OperatorHotkeyPlatform::windows,
          OperatorHotkeyPlatformProfile(
              true, everywhere, OperatorHotkeyActivationGate::scrollLock,
              {OperatorHotkeyBinding(Action::primaryCallControl, Key::numpadAdd, {}, true),
               OperatorHotkeyBinding(Action::toggleSelectedHold, Key::numpadSubtract, {}, true)})},
         {OperatorHotkeyPlatform::macosDebug,
          OperatorHotkeyPlatformProfile(
              true, everywhere, OperatorHotkeyActivationGate::none,
              {OperatorHotkeyBinding(Action::primaryCallControl, Key::equal,
                                     {Modifier::command, Modifier::shift}, true),
               OperatorHotkeyBinding(Action::toggleSelectedHold, Key::minus, {Modifier::command}, true)},
              true)}});
}

OperatorHotkeyConfiguration OperatorHotkeyConfiguration::fromFileText(const QString &text) {
    // The decoder takes a NUL outside a string for the end of the input and would accept what
    // comes before it; JSON allows the character nowhere unescaped.
    if (const auto nul = text.indexOf(QChar(u'\0')); nul >= 0) {
        failHotkeyFormat(QStringLiteral("Malformed JSON: a NUL character at offset %1.").arg(nul));
    }
    Json root;
    try {
        root = Json::parse(text.toStdString());
    } catch (const Json::exception &error) {
        failHotkeyFormat(u"Malformed JSON: "_s + QString::fromUtf8(error.what()));
    }
    const QString path = u"$"_s;
    requireObject(root, path);
    requireKnownKeys(root, path,
                     {"schema_version", "enabled", "cooldown_ms", "platforms", "focused_console"});
    const qint64 schemaVersion = requireInt(member(root, "schema_version"), u"$.schema_version"_s);
    if (schemaVersion != 1 && schemaVersion != 2) {
        failHotkeyFormat(QStringLiteral("Unsupported schema_version: %1.").arg(schemaVersion));
    }
    if (schemaVersion == 1 && hasMember(root, "focused_console")) {
        failHotkeyFormat(u"focused_console requires schema_version 2."_s);
    }
    const auto &platforms = requireObject(member(root, "platforms"), u"$.platforms"_s);
    requireKnownKeys(platforms, u"$.platforms"_s, {"windows", "macos_debug"});
    Platforms profiles;
    for (const auto platform : platformOrder) {
        const QString name = wireName(platform);
        profiles.emplace(
            platform, readProfile(member(platforms, name.toLatin1().constData()), u"$.platforms."_s + name));
    }
    const bool enabled = requireBool(member(root, "enabled"), u"$.enabled"_s);
    const qint64 cooldown = requireInt(member(root, "cooldown_ms"), u"$.cooldown_ms"_s);
    std::optional<FocusedConsoleConfiguration> focusedConsole;
    if (hasMember(root, "focused_console"))
        focusedConsole = readFocusedConsoleConfiguration(member(root, "focused_console"));
    return OperatorHotkeyConfiguration(schemaVersion, enabled, boundedMilliseconds(cooldown),
                                       std::move(profiles), std::move(focusedConsole));
}

const OperatorHotkeyPlatformProfile &OperatorHotkeyConfiguration::profile(
    OperatorHotkeyPlatform platform) const {
    return platforms_.at(platform);
}

Json OperatorHotkeyConfiguration::toJson() const {
    Json json = Json::object();
    json["schema_version"] = schemaVersion_;
    json["enabled"] = enabled_;
    json["cooldown_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(cooldown_).count();
    json["platforms"] = Json::object();
    for (const auto platform : platformOrder)
        json["platforms"][utf8(wireName(platform))] = profile(platform).toJson();
    if (focusedConsole_) json["focused_console"] = focusedConsole_->toJson();
    return json;
}

QString OperatorHotkeyConfiguration::toFileText() const {
    return QString::fromStdString(toJson().dump(2)) + u'\n';
}

}  // namespace vexo
