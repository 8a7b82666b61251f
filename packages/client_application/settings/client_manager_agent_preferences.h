#pragma once

// This installation's manager-agent preferences, and the effective manager-agent setting that
// follows from them and the server's policy. Immutable values.
//
//     auto changed = preferences.copyWith({.enabledOverride = true});        // sets the override
//     auto cleared = preferences.copyWith({.enabledOverride = std::nullopt}); // clears it
//     auto effective = ClientManagerAgentConfiguration::resolve(configuration.managerAgent(), preferences);

#include <QString>
#include <optional>

#include "client_application/settings/client_runtime_configuration.h"

namespace vexo {

// One field of a copy: left out keeps the value, std::nullopt clears it, a value sets it.
template <class T>
class ClientSettingChange {
public:
    ClientSettingChange() = default;
    ClientSettingChange(std::nullopt_t) : given_(true) {}
    ClientSettingChange(T value) : given_(true), value_(std::move(value)) {}

    std::optional<T> applyTo(const std::optional<T> &current) const { return given_ ? value_ : current; }

private:
    bool given_ = false;
    std::optional<T> value_;
};

struct ClientManagerAgentPreferences {
    QString agentId = {};
    // The user's own choice to switch the manager agent on or off.
    std::optional<bool> enabledOverride = std::nullopt;
    // The server policy revision the override was made under; never negative.
    std::optional<qint64> overridePolicyRevision = std::nullopt;

    struct Changes {
        std::optional<QString> agentId = std::nullopt;
        ClientSettingChange<bool> enabledOverride = {};
        ClientSettingChange<qint64> overridePolicyRevision = {};
    };
    ClientManagerAgentPreferences copyWith(const Changes &changes) const;

    // An override made under another policy revision, or one the policy does not allow, is
    // dropped; the override revision then follows the policy.
    ClientManagerAgentPreferences applyServerPolicy(const ClientManagerAgentServerPolicy &policy) const;

    friend bool operator==(const ClientManagerAgentPreferences &,
                           const ClientManagerAgentPreferences &) = default;
};

struct ClientManagerAgentConfiguration {
    bool enabled = false;
    QString agentId = {};
    qint64 policyRevision = 0;
    // The server policy forbids a local override.
    bool locked = false;
    ClientManagerAgentNatsConfiguration nats = {};

    static ClientManagerAgentConfiguration resolve(const ClientManagerAgentServerPolicy &policy,
                                                   const ClientManagerAgentPreferences &preferences);

    friend bool operator==(const ClientManagerAgentConfiguration &,
                           const ClientManagerAgentConfiguration &) = default;
};

}  // namespace vexo
