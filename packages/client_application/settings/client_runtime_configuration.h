#pragma once

// The runtime configuration document, parsed: where the servers are and how the client behaves
// (registration expiry, directory cache lifetime, certificate policy, recovery back-off,
// inactivity, the manager-agent policy and the update policy of each workspace). Immutable values,
// safe to share between threads. Parsing either yields a whole configuration or throws a
// FormatError with the reason; no partial configuration exists.
//
//     auto document = nlohmann::ordered_json::parse(bytes);
//     auto configuration = ClientRuntimeConfiguration::fromJson(document);   // FormatError on faults
//     auto policy = configuration.update().policyFor(ClientUpdateWorkspace::operator_);

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace vexo {

class CallingConfiguration;
struct BasicSipCredentials;

// The back-off of SIP and presence recovery.
struct ClientRecoveryPolicy {
    int sipRecoveryMaxAttempts = 5;
    int presenceRecoveryMaxAttempts = 5;
    std::chrono::milliseconds initialDelay{1000};
    std::chrono::milliseconds maxDelay{20000};
    double backoffMultiplier = 2.0;
    double jitterRatio = 0.2;

    friend bool operator==(const ClientRecoveryPolicy &, const ClientRecoveryPolicy &) = default;
};

struct ClientManagerAgentNatsConfiguration {
    QString namespace_ = {};
    std::optional<QUrl> url = std::nullopt;
    QString user = {};
    // A secret: it reaches the client only in the document and is never stored.
    QString password = {};

    // An address with a host, a user and a password; the namespace is not required.
    bool isComplete() const;

    friend bool operator==(const ClientManagerAgentNatsConfiguration &,
                           const ClientManagerAgentNatsConfiguration &) = default;
};

struct ClientManagerAgentServerPolicy {
    bool enabled = false;
    bool allowLocalOverride = false;
    qint64 policyRevision = 0;
    ClientManagerAgentNatsConfiguration nats = {};

    friend bool operator==(const ClientManagerAgentServerPolicy &,
                           const ClientManagerAgentServerPolicy &) = default;
};

// Document keys "operator", "supervisor", "report".
enum class ClientUpdateWorkspace { operator_, supervisor, reports };
QString clientUpdateWorkspaceKey(ClientUpdateWorkspace workspace);

struct ClientWorkspaceUpdatePolicy {
    bool forceUpdate = false;
    bool allowDowngrade = false;
    std::optional<QString> releaseNotes = std::nullopt;
    QStringList blockedVersions = {};
    std::optional<QString> minSupportedVersion = std::nullopt;
    std::optional<QString> latestRelevantVersion = std::nullopt;

    // Lenient: a value that is not an object gives the policy with everything off.
    static ClientWorkspaceUpdatePolicy fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ClientWorkspaceUpdatePolicy &,
                           const ClientWorkspaceUpdatePolicy &) = default;
};

struct ClientUpdateInformation {
    std::optional<QUrl> downloadUrl = std::nullopt;
    std::optional<QUrl> windowsAppInstallerUrl = std::nullopt;
    std::optional<QString> releaseNotes = std::nullopt;

    // Lenient: a link that fails its test is none.
    static ClientUpdateInformation fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ClientUpdateInformation &, const ClientUpdateInformation &) = default;
};

struct ClientUpdateConfiguration {
    // One policy for every workspace; the map is used only without it.
    std::optional<ClientWorkspaceUpdatePolicy> allWorkspaces = std::nullopt;
    std::map<ClientUpdateWorkspace, ClientWorkspaceUpdatePolicy> workspaces = {};
    ClientUpdateInformation information = {};

    std::optional<ClientWorkspaceUpdatePolicy> policyFor(ClientUpdateWorkspace workspace) const;

    // From the document's `modes` and `update` values.
    static ClientUpdateConfiguration fromJson(const nlohmann::ordered_json &modes,
                                              const nlohmann::ordered_json &update);

    friend bool operator==(const ClientUpdateConfiguration &, const ClientUpdateConfiguration &) = default;
};

enum class ClientDesktopInactivityAction { logout, closeApp };
// "logout" after trimming, lower-casing and removing every "_" is logout; anything else closeApp.
ClientDesktopInactivityAction parseClientDesktopInactivityAction(const std::optional<QString> &text);

class ClientRuntimeConfiguration {
public:
    struct Fields {
        QUrl apiUri;
        QUrl sipUri;
        std::optional<QUrl> windowsSipUri = std::nullopt;
        std::optional<QUrl> macSipUri = std::nullopt;
        QString domain;
        std::chrono::seconds registrationExpires{600};
        std::chrono::seconds directoryCacheTtl{300};
        bool allowBadCertificate = false;
        qint64 schemaVersion = 1;
        qint64 revision = 0;
        ClientManagerAgentServerPolicy managerAgent = {};
        ClientRecoveryPolicy recovery = {};
        std::chrono::seconds inactivityLogout{14400};
        ClientDesktopInactivityAction desktopInactivityAction = ClientDesktopInactivityAction::closeApp;
        ClientUpdateConfiguration update = {};

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Checks the address schemes and hosts, the domain, the expiry, the cache lifetime and the
    // inactivity time-out; throws FormatError with the reason.
    explicit ClientRuntimeConfiguration(Fields fields);

    // Either layout of the document; throws FormatError.
    static ClientRuntimeConfiguration fromJson(const nlohmann::ordered_json &document);

    const QUrl &apiUri() const { return fields_.apiUri; }
    const QUrl &sipUri() const { return fields_.sipUri; }
    const std::optional<QUrl> &windowsSipUri() const { return fields_.windowsSipUri; }
    const std::optional<QUrl> &macSipUri() const { return fields_.macSipUri; }
    const QString &domain() const { return fields_.domain; }
    std::chrono::seconds registrationExpires() const { return fields_.registrationExpires; }
    std::chrono::seconds directoryCacheTtl() const { return fields_.directoryCacheTtl; }
    bool allowBadCertificate() const { return fields_.allowBadCertificate; }
    qint64 schemaVersion() const { return fields_.schemaVersion; }
    qint64 revision() const { return fields_.revision; }
    const ClientManagerAgentServerPolicy &managerAgent() const { return fields_.managerAgent; }
    const ClientRecoveryPolicy &recovery() const { return fields_.recovery; }
    std::chrono::seconds inactivityLogout() const { return fields_.inactivityLogout; }
    ClientDesktopInactivityAction desktopInactivityAction() const { return fields_.desktopInactivityAction; }
    const ClientUpdateConfiguration &update() const { return fields_.update; }
    const Fields &fields() const { return fields_; }

    // What the calling runtime registers and calls with: the desktop's SIP address (win_sip when
    // present, else sip), sip:<login>@<domain> with the domain as Digest realm, the recovery
    // back-off, and the fixed call policies. Without an instance id it is "vexo-" + the scheduler's
    // clock in epoch microseconds + "-" + login. Throws what CallingConfiguration and
    // CallingCredentials refuse (an empty login), or FormatError for an address of record that is no URI.
    CallingConfiguration toCallingConfiguration(const BasicSipCredentials &credentials,
                                                const std::optional<QString> &instanceId,
                                                const QString &userAgent) const;

    friend bool operator==(const ClientRuntimeConfiguration &, const ClientRuntimeConfiguration &) = default;

private:
    Fields fields_;
};

}  // namespace vexo
