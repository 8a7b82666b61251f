#include "client_application/settings/client_settings.h"

#include <nlohmann/json.hpp>

#include "client_application/settings/client_configuration_readers.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

const Json &objectOrEmpty(const Json &value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

// A value that is absent or null gives the one under the other key.
const Json &valueOr(const Json &object, const char *key, const char *otherKey) {
    const Json &value = configurationValue(object, key);
    return value.is_null() ? configurationValue(object, otherKey) : value;
}

std::optional<bool> readSettingsBoolean(const Json &object, const char *key) {
    const Json &value = configurationValue(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_boolean())
        throw TypeError(u"Settings field "_s + QString::fromUtf8(key) + u" must be a boolean."_s);
    return value.get<bool>();
}

ClientConfigurationSource readSource(const Json &root, const Json &network) {
    const Json &source = configurationValue(network, "source");
    if (!source.is_null()) return ClientConfigurationSource::fromJson(source);
    // The older flat layout, from before the settings had sections.
    if (configurationValue(root, "useLocal") == Json(true)) {
        const auto path = readSettingsText(root, "localConfigPath");
        if (path && !path->trimmed().isEmpty()) return ClientLocalFileConfigurationSource(*path);
    }
    return readClientRemoteConfigurationSource(readSettingsText(root, "urlSetting"));
}

ClientAppearanceSettings readAppearance(const Json &root) {
    const Json &appearance = configurationValue(root, "appearance");
    const Json &theme = appearance.is_null() ? valueOr(root, "theme_mode", "themeMode")
                                             : configurationValue(appearance, "theme");
    return {theme == Json("dark") ? ClientThemePreference::dark : ClientThemePreference::light};
}

ClientManagerAgentPreferences readManagerAgent(const Json &value) {
    const Json &agent = objectOrEmpty(value);
    const auto revision = readConfigurationInteger(configurationValue(agent, "override_policy_revision"));
    return {.agentId = readConfigurationText(configurationValue(agent, "agent_id")).value_or(QString()),
            .enabledOverride = readConfigurationBoolean(configurationValue(agent, "enabled_override")),
            .overridePolicyRevision = revision && *revision >= 0 ? revision : std::nullopt};
}

}  // namespace

ClientNetworkSettings ClientNetworkSettings::copyWith(const Changes &changes) const {
    return {.source = changes.source.value_or(source), .debugMode = changes.debugMode.value_or(debugMode)};
}

ClientSettings::ClientSettings(ClientNetworkSettings network,
                               VexoCallingAudioSignalsConfiguration audioSignals,
                               ClientAppearanceSettings appearance,
                               ClientManagerAgentPreferences managerAgent,
                               std::optional<ClientAppliedConfigurationSnapshot> appliedConfiguration)
    : network_(std::move(network)),
      audioSignals_(std::move(audioSignals)),
      appearance_(appearance),
      managerAgent_(std::move(managerAgent)),
      appliedConfiguration_(std::move(appliedConfiguration)) {}

ClientSettings ClientSettings::copyWith(const Changes &changes) const {
    auto applied = changes.appliedConfiguration ? changes.appliedConfiguration : appliedConfiguration_;
    if (changes.clearAppliedConfiguration) applied.reset();
    return ClientSettings(changes.network.value_or(network_), changes.audioSignals.value_or(audioSignals_),
                          changes.appearance.value_or(appearance_),
                          changes.managerAgent.value_or(managerAgent_), std::move(applied));
}

ClientSettings ClientSettings::withAppliedConfiguration(const ClientRuntimeConfiguration &configuration,
                                                        ClientAppliedConfigurationSnapshot snapshot) const {
    return copyWith({.managerAgent = managerAgent_.applyServerPolicy(configuration.managerAgent()),
                     .appliedConfiguration = std::move(snapshot)});
}

Json ClientSettings::toJson() const {
    Json json = Json::object();
    json["schema_version"] = currentSchemaVersion;
    json["network"] = Json::object();
    json["network"]["source"] = network_.source.toJson();
    json["network"]["debug_mode"] = network_.debugMode;
    json["audio_signals"] = audioSignals_.toJson();
    json["appearance"] = {{"theme", appearance_.theme == ClientThemePreference::dark ? "dark" : "light"}};
    Json agent = Json::object();
    agent["agent_id"] = managerAgent_.agentId.toStdString();
    agent["enabled_override"] =
        managerAgent_.enabledOverride ? Json(*managerAgent_.enabledOverride) : Json(nullptr);
    agent["override_policy_revision"] =
        managerAgent_.overridePolicyRevision ? Json(*managerAgent_.overridePolicyRevision) : Json(nullptr);
    json["manager_agent"] = std::move(agent);
    json["applied_configuration"] = appliedConfiguration_ ? appliedConfiguration_->toJson() : Json(nullptr);
    return json;
}

QString ClientSettings::toJsonText() const {
    return QString::fromStdString(toJson().dump(2));
}

ClientSettings ClientSettings::fromJson(const Json &root) {
    const Json &version = configurationValue(root, "schema_version");
    const bool newer = version.is_number_unsigned()
                           ? version.get<quint64>() > quint64(currentSchemaVersion)
                           : version.is_number_integer() && version.get<qint64>() > currentSchemaVersion;
    if (newer) throw FormatError(u"Unsupported settings schema version."_s);
    const Json &network = objectOrEmpty(configurationValue(root, "network"));
    auto source = readSource(root, network);
    auto debugMode = readSettingsBoolean(network, "debug_mode");
    if (!debugMode) debugMode = readSettingsBoolean(root, "debugMode");
    return ClientSettings(
        {.source = std::move(source), .debugMode = debugMode.value_or(false)},
        VexoCallingAudioSignalsConfiguration::fromJson(valueOr(root, "audio_signals", "audioSignals")),
        readAppearance(root), readManagerAgent(configurationValue(root, "manager_agent")),
        ClientAppliedConfigurationSnapshot::fromJson(configurationValue(root, "applied_configuration")));
}

}  // namespace vexo
