#include "client_application/settings/client_runtime_configuration.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "client_application/settings/client_configuration_readers.h"
#include "platform/errors/errors.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array workspaceKeys{
    std::pair{ClientUpdateWorkspace::operator_, "operator"},
    std::pair{ClientUpdateWorkspace::supervisor, "supervisor"},
    std::pair{ClientUpdateWorkspace::reports, "report"},
};

constexpr std::array policyKeys{"forceUpdate",     "allowDowngrade",      "releaseNotes",
                                "blockedVersions", "minSupportedVersion", "latestRelevantVersion"};

const Json &objectOrEmpty(const Json &value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

std::optional<QString> nonBlankText(const Json &value) {
    auto text = readConfigurationText(value);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

bool hasHost(const QUrl &url) {
    return !url.host().isEmpty();
}

void checkAddress(const QUrl &url, const QString &name, const QStringList &schemes) {
    if (schemes.contains(url.scheme()) && hasHost(url)) return;
    throw FormatError(name + u" must use "_s + schemes.join(u'/') + u" and contain a host."_s);
}

ClientManagerAgentNatsConfiguration readNats(const Json &value) {
    const Json &nats = objectOrEmpty(value);
    ClientManagerAgentNatsConfiguration result;
    const QString urlText = readConfigurationText(configurationValue(nats, "url")).value_or(QString());
    if (!urlText.isEmpty()) {
        const QUrl url(urlText, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"nats"_s || !hasHost(url)) {
            throw FormatError(u"Manager Agent NATS URL must use nats:// and contain a host."_s);
        }
        result.url = url;
    }
    result.namespace_ = readConfigurationText(configurationValue(nats, "namespace")).value_or(QString());
    result.user = readConfigurationText(configurationValue(nats, "user")).value_or(QString());
    // Taken as written: a password may begin or end with blanks.
    const Json &password = configurationValue(nats, "password");
    if (password.is_string()) result.password = QString::fromStdString(password.get<std::string>());
    return result;
}

const Json &firstPresent(const Json &object, const char *key, const char *otherKey) {
    const Json &value = configurationValue(object, key);
    return value.is_null() ? configurationValue(object, otherKey) : value;
}

ClientManagerAgentServerPolicy readManagerAgent(const Json &client) {
    const Json &agent = objectOrEmpty(firstPresent(client, "managerAgent", "manager_agent"));
    ClientManagerAgentServerPolicy policy;
    policy.enabled = readConfigurationBoolean(configurationValue(agent, "enabled")).value_or(false);
    policy.allowLocalOverride =
        readConfigurationBoolean(firstPresent(agent, "allowLocalOverride", "allow_local_override"))
            .value_or(false);
    policy.policyRevision = std::max<qint64>(
        0, readConfigurationInteger(firstPresent(agent, "policyRevision", "policy_revision")).value_or(0));
    policy.nats = readNats(configurationValue(agent, "nats"));
    return policy;
}

ClientRecoveryPolicy readRecovery(const Json &client) {
    using std::chrono::milliseconds;
    ClientRecoveryPolicy policy;
    policy.sipRecoveryMaxAttempts =
        static_cast<int>(readBoundedConfigurationInteger(client, "sipRecoveryMaxAttempts", 5, 1, 100));
    policy.presenceRecoveryMaxAttempts =
        static_cast<int>(readBoundedConfigurationInteger(client, "presenceRecoveryMaxAttempts", 5, 1, 100));
    policy.initialDelay =
        milliseconds(readBoundedConfigurationInteger(client, "recoveryInitialDelayMs", 1000, 100, 300000));
    policy.maxDelay = milliseconds(readBoundedConfigurationInteger(client, "recoveryMaxDelayMs", 20000,
                                                                   policy.initialDelay.count(), 600000));
    policy.backoffMultiplier =
        readBoundedConfigurationNumber(client, "recoveryBackoffMultiplier", 2.0, 1.0, 10.0);
    policy.jitterRatio = readBoundedConfigurationNumber(client, "recoveryJitterRatio", 0.2, 0.0, 1.0);
    return policy;
}

std::optional<QUrl> httpsLink(const Json &update, const char *key) {
    const auto text = nonBlankText(configurationValue(update, key));
    if (!text) return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.authority().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace

QString clientUpdateWorkspaceKey(ClientUpdateWorkspace workspace) {
    for (const auto &[value, key] : workspaceKeys) {
        if (value == workspace) return QString::fromLatin1(key);
    }
    return {};
}

bool ClientManagerAgentNatsConfiguration::isComplete() const {
    return url && hasHost(*url) && !user.isEmpty() && !password.isEmpty();
}

ClientWorkspaceUpdatePolicy ClientWorkspaceUpdatePolicy::fromJson(const Json &json) {
    const Json &object = objectOrEmpty(json);
    ClientWorkspaceUpdatePolicy policy;
    policy.forceUpdate = configurationValue(object, "forceUpdate") == Json(true);
    policy.allowDowngrade = configurationValue(object, "allowDowngrade") == Json(true);
    policy.releaseNotes = nonBlankText(configurationValue(object, "releaseNotes"));
    const Json &blocked = configurationValue(object, "blockedVersions");
    if (blocked.is_array()) {
        for (const Json &element : blocked) {
            if (auto version = nonBlankText(element)) policy.blockedVersions.append(*version);
        }
    }
    policy.minSupportedVersion = nonBlankText(configurationValue(object, "minSupportedVersion"));
    policy.latestRelevantVersion = nonBlankText(configurationValue(object, "latestRelevantVersion"));
    return policy;
}

ClientUpdateInformation ClientUpdateInformation::fromJson(const Json &json) {
    const Json &update = objectOrEmpty(json);
    ClientUpdateInformation information;
    information.downloadUrl = httpsLink(update, "downloadUrl");
    if (auto installer = httpsLink(update, "windowsAppInstallerUrl")) {
        const bool plain =
            !installer->host().isEmpty() && installer->userInfo().isEmpty() && !installer->hasFragment();
        if (plain && installer->path().toLower().endsWith(u".appinstaller"_s)) {
            information.windowsAppInstallerUrl = std::move(installer);
        }
    }
    information.releaseNotes = nonBlankText(configurationValue(update, "releaseNotes"));
    return information;
}

std::optional<ClientWorkspaceUpdatePolicy> ClientUpdateConfiguration::policyFor(
    ClientUpdateWorkspace workspace) const {
    if (allWorkspaces) return allWorkspaces;
    const auto found = workspaces.find(workspace);
    if (found == workspaces.end()) return std::nullopt;
    return found->second;
}

ClientUpdateConfiguration ClientUpdateConfiguration::fromJson(const Json &modesValue, const Json &update) {
    const Json &modes = objectOrEmpty(modesValue);
    ClientUpdateConfiguration configuration;
    bool onePolicy = false;
    for (const char *key : policyKeys) onePolicy = onePolicy || modes.contains(key);
    if (onePolicy) {
        configuration.allWorkspaces = ClientWorkspaceUpdatePolicy::fromJson(modes);
    } else {
        for (const auto &[workspace, key] : workspaceKeys) {
            if (modes.contains(key))
                configuration.workspaces[workspace] = ClientWorkspaceUpdatePolicy::fromJson(modes[key]);
        }
    }
    configuration.information = ClientUpdateInformation::fromJson(update);
    return configuration;
}

ClientDesktopInactivityAction parseClientDesktopInactivityAction(const std::optional<QString> &text) {
    if (!text) return ClientDesktopInactivityAction::closeApp;
    return text->trimmed().toLower().remove(u'_') == u"logout"_s ? ClientDesktopInactivityAction::logout
                                                                 : ClientDesktopInactivityAction::closeApp;
}

ClientRuntimeConfiguration::ClientRuntimeConfiguration(Fields fields) : fields_(std::move(fields)) {
    const QStringList sipSchemes{u"ws"_s, u"wss"_s};
    checkAddress(fields_.apiUri, u"api"_s, {u"http"_s, u"https"_s});
    checkAddress(fields_.sipUri, u"sip"_s, sipSchemes);
    if (fields_.windowsSipUri) checkAddress(*fields_.windowsSipUri, u"win_sip"_s, sipSchemes);
    if (fields_.macSipUri) checkAddress(*fields_.macSipUri, u"mac_sip"_s, sipSchemes);
    if (fields_.domain.trimmed().isEmpty()) throw FormatError(u"SIP domain must not be empty."_s);
    if (fields_.registrationExpires.count() <= 0)
        throw FormatError(u"SIP registration expiry must be positive."_s);
    if (fields_.directoryCacheTtl.count() <= 0) throw FormatError(u"Directory cache TTL must be positive."_s);
    if (fields_.inactivityLogout < std::chrono::seconds(10)) {
        throw FormatError(u"Inactivity timeout must be at least 10 seconds."_s);
    }
}

ClientRuntimeConfiguration ClientRuntimeConfiguration::fromJson(const Json &documentValue) {
    using std::chrono::seconds;
    const Json &root = objectOrEmpty(documentValue);
    Fields fields;
    fields.schemaVersion = readConfigurationInteger(configurationValue(root, "schemaVersion")).value_or(1);
    const bool flat = fields.schemaVersion < 2;
    const Json &server = flat ? root : objectOrEmpty(configurationValue(root, "server"));
    const Json &client = flat ? root : objectOrEmpty(configurationValue(root, "client"));

    fields.apiUri = readRequiredConfigurationUri(server, "api");
    fields.sipUri = readRequiredConfigurationUri(server, "sip");
    fields.windowsSipUri = readOptionalConfigurationUri(server, "win_sip");
    fields.macSipUri = readOptionalConfigurationUri(server, "mac_sip");
    fields.domain = readRequiredConfigurationText(server, flat ? "domen" : "domain");

    const auto positiveOr = [](std::optional<qint64> value, qint64 fallback) {
        return value && *value >= 1 ? *value : fallback;
    };
    fields.registrationExpires =
        seconds(positiveOr(readConfigurationInteger(configurationValue(client, "expires")), 600));
    fields.directoryCacheTtl =
        seconds(positiveOr(readConfigurationInteger(configurationValue(client, "directoryCache")), 300));

    auto allowBad = readConfigurationBoolean(configurationValue(client, "allowBadCertificate"));
    if (!allowBad) allowBad = readConfigurationBoolean(configurationValue(server, "allowBadCertificate"));
    fields.allowBadCertificate = allowBad.value_or(false);

    fields.revision =
        std::max<qint64>(0, readConfigurationInteger(configurationValue(root, "revision")).value_or(0));
    fields.managerAgent = readManagerAgent(client);
    fields.recovery = readRecovery(client);

    const auto inactivity = readConfigurationInteger(configurationValue(client, "inactivityLogoutSeconds"));
    fields.inactivityLogout = seconds(inactivity && *inactivity >= 10 ? *inactivity : 14400);
    fields.desktopInactivityAction = parseClientDesktopInactivityAction(
        readConfigurationText(configurationValue(client, "desktopInactivityAction")));

    if (!flat) {
        fields.update = ClientUpdateConfiguration::fromJson(configurationValue(root, "modes"),
                                                            configurationValue(root, "update"));
    }
    return ClientRuntimeConfiguration(std::move(fields));
}

}  // namespace vexo
