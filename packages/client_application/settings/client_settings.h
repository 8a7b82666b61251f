#pragma once

// What one installation remembers between runs: where the runtime configuration comes from, the
// debug switch, the call sounds, the colour theme, the manager-agent preferences and the last
// configuration applied. Immutable values; a change is a copy. The file form is written at schema
// version 3; the reader also takes the older flat layout and fails as a whole on a value of the
// wrong kind, so that the caller can fall back to the defaults.
//
//     auto settings = ClientSettings::fromJson(nlohmann::ordered_json::parse(bytes));  // throws
//     auto darker = settings.copyWith({.appearance = ClientAppearanceSettings{ClientThemePreference::dark}});
//     file.write(darker.toJsonText().toUtf8());

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "client_application/settings/client_applied_configuration_snapshot.h"
#include "client_application/settings/client_configuration_source.h"
#include "client_application/settings/client_manager_agent_preferences.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"

namespace vexo {

struct ClientNetworkSettings {
    ClientConfigurationSource source = ClientConfigurationSource::defaultRemote();
    // Echo every calling diagnostic to the debug console.
    bool debugMode = false;

    struct Changes {
        std::optional<ClientConfigurationSource> source = std::nullopt;
        std::optional<bool> debugMode = std::nullopt;
    };
    ClientNetworkSettings copyWith(const Changes &changes) const;

    friend bool operator==(const ClientNetworkSettings &, const ClientNetworkSettings &) = default;
};

enum class ClientThemePreference { light, dark };

struct ClientAppearanceSettings {
    ClientThemePreference theme = ClientThemePreference::light;

    friend bool operator==(const ClientAppearanceSettings &, const ClientAppearanceSettings &) = default;
};

class ClientSettings {
public:
    static constexpr qint64 currentSchemaVersion = 3;

    ClientSettings() = default;  // the defaults
    ClientSettings(ClientNetworkSettings network, VexoCallingAudioSignalsConfiguration audioSignals,
                   ClientAppearanceSettings appearance, ClientManagerAgentPreferences managerAgent,
                   std::optional<ClientAppliedConfigurationSnapshot> appliedConfiguration);

    // Always the current version, whatever was read.
    qint64 schemaVersion() const { return currentSchemaVersion; }
    const ClientNetworkSettings &network() const { return network_; }
    const VexoCallingAudioSignalsConfiguration &audioSignals() const { return audioSignals_; }
    const ClientAppearanceSettings &appearance() const { return appearance_; }
    const ClientManagerAgentPreferences &managerAgent() const { return managerAgent_; }
    const std::optional<ClientAppliedConfigurationSnapshot> &appliedConfiguration() const {
        return appliedConfiguration_;
    }

    struct Changes {
        std::optional<ClientNetworkSettings> network = std::nullopt;
        std::optional<VexoCallingAudioSignalsConfiguration> audioSignals = std::nullopt;
        std::optional<ClientAppearanceSettings> appearance = std::nullopt;
        std::optional<ClientManagerAgentPreferences> managerAgent = std::nullopt;
        std::optional<ClientAppliedConfigurationSnapshot> appliedConfiguration = std::nullopt;
        // Removes the snapshot, whatever appliedConfiguration says.
        bool clearAppliedConfiguration = false;
    };
    ClientSettings copyWith(const Changes &changes) const;

    // The preferences reconciled with the configuration's manager-agent policy, then the snapshot kept.
    ClientSettings withAppliedConfiguration(const ClientRuntimeConfiguration &configuration,
                                            ClientAppliedConfigurationSnapshot snapshot) const;

    // Schema version 3, keys in the file's order; applied_configuration null when there is none.
    nlohmann::ordered_json toJson() const;
    // toJson() with two-space indentation.
    QString toJsonText() const;
    // Throws FormatError ("Unsupported settings schema version.", a bad source) or TypeError (a
    // value of the wrong kind where a text or a boolean belongs); nothing read is kept then.
    static ClientSettings fromJson(const nlohmann::ordered_json &root);

    // The schema version is not compared: it is always the current one.
    friend bool operator==(const ClientSettings &, const ClientSettings &) = default;

private:
    ClientNetworkSettings network_;
    VexoCallingAudioSignalsConfiguration audioSignals_;
    ClientAppearanceSettings appearance_;
    ClientManagerAgentPreferences managerAgent_;
    std::optional<ClientAppliedConfigurationSnapshot> appliedConfiguration_;
};

}  // namespace vexo
