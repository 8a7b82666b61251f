#pragma once

// ApplicationCallingSession: everything that makes the program a softphone, one at a time: the
// calling runtime with its SIP worker, the calling client with its call sounds and media engines,
// the calling controller the screens use, the calling diagnostics (panel and log file), and the watch
// over SIP recovery that turns it into notices and logout requests and publishes every confirmed
// registration.
//   - start() builds it without registering anything; activateUser() registers the signed-in user,
//     detachUser() stops that again and keeps the session (the application scope goes on).
//   - Activation, detaching and re-registration run one after another on the session queue,
//     clearing the manager-agent configuration on a queue of its own; a failed step never blocks
//     the next. While closing a queued step fails with "ApplicationCallingSession is closing."
//     (detaching then completes at once).
//   - A session of the application scope has a logout action (the manager agent's registration
//     stop). Recovery exhausted or a REGISTER refused with 403 requests a logout, which waits for
//     the last live call and then runs once; a session of the user alone only re-arms its watch.
//   - close() runs once, goes on past a failing step and raises the first error at the end.
// UI thread only.
//
//     auto session = co_await ApplicationCallingSession::start(options, messenger);
//     co_await session->activateUser(audioSignals, configuration, credentials, profile);
//     session->confirmations().listen(...);
//     co_await session->close();

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/calling_session/application_deferred_logout_policy.h"
#include "apps/vexo/calling_session/application_registration_logout_policy.h"
#include "apps/vexo/calling_session/application_sip_registration_confirmation_hub.h"
#include "apps/vexo/session/application_manager_agent_config_controller.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "platform/async/serial_chain.h"
#include "platform/async/value_notifier.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_bridge.h"

namespace vexo {

namespace engine {
class BinaryMessenger;
}

// The calling client of a session as its session uses it.
struct ApplicationCallingClientParts {
    std::shared_ptr<RuntimeCallingClient> client;
    // Applies a new configuration of the call sounds.
    std::function<async::Future<void>(VexoCallingAudioSignalsConfiguration)> updateAudioSignals;
    // Lets the call sounds follow the calling controller made over the client.
    std::function<void(const VexoCallingControllerEvents &)> attachController;
};

// How a session gets its runtime (not yet started) and the client over it; the desktop's are
// applicationCallingSessionParts(messenger), tests give their own.
struct ApplicationCallingSessionParts {
    std::function<std::shared_ptr<CallingRuntime>()> createRuntime;
    std::function<ApplicationCallingClientParts(VexoCallingAudioSignalsConfiguration,
                                                RuntimeCallingClient::DiagnosticCallback, CallingRuntime &)>
        createClient;
};

// The SIP worker in a thread of its own, and a client whose media engines talk to the native audio
// plugin over `messenger`, with the desktop's players for the call sounds.
ApplicationCallingSessionParts applicationCallingSessionParts(engine::BinaryMessenger &messenger);

struct ApplicationCallingSessionOptions {
    VexoCallingAudioSignalsConfiguration audioSignals;
    ClientRuntimeConfiguration configuration;
    bool debugMode = false;
    // Shared by every session; outlives them.
    VexoCallingDirectory *directory = nullptr;
    QString applicationVersion;
    QString agentId;
    // None: no notices.
    VexoNotificationSink *notificationSink = nullptr;
    QString settingsPath;
    // The application scope's logout action; none for a session of the user alone.
    ManagerAgentStopRegistration stopManagerRegistration = {};
};

class ApplicationCallingSession final : public CallingSession,
                                        public std::enable_shared_from_this<ApplicationCallingSession> {
    struct PrivateTag {};

public:
    static inline const QString closingMessage = QStringLiteral("ApplicationCallingSession is closing.");

    static async::Future<std::shared_ptr<ApplicationCallingSession>> start(
        ApplicationCallingSessionOptions options, ApplicationCallingSessionParts parts);
    static async::Future<std::shared_ptr<ApplicationCallingSession>> start(
        ApplicationCallingSessionOptions options, engine::BinaryMessenger &messenger);

    ApplicationCallingSession(PrivateTag, ApplicationCallingSessionOptions options);
    ~ApplicationCallingSession() override;
    ApplicationCallingSession(const ApplicationCallingSession &) = delete;
    ApplicationCallingSession &operator=(const ApplicationCallingSession &) = delete;

    // --- Queued on the session queue ---
    async::Future<void> activateUser(VexoCallingAudioSignalsConfiguration audioSignals,
                                     ClientRuntimeConfiguration configuration,
                                     BasicSipCredentials credentials, OperatorProfile profile);
    async::Future<void> detachUser();
    // Registers again when the registration is stopped or failed; StateError "No authenticated SIP
    // profile is available." without an active user.
    async::Future<void> ensureSipRegistration();
    // Queued on the manager-agent queue.
    async::Future<void> resetManagerAgentConfiguration();

    // Its agent id, when not blank, becomes the SIP instance id at the next activation.
    void setManagerAgentConfiguration(std::optional<ClientManagerAgentConfiguration> configuration) {
        managerAgent_ = std::move(configuration);
    }
    async::Future<void> updateAudioSignals(VexoCallingAudioSignalsConfiguration configuration);
    void requestLogout(const QString &reason);
    void recordDiagnostic(CallingDiagnostic diagnostic) override;
    void reportIssue(const VexoCallingIssue &issue);
    // Records the answer (or the failure) of a heartbeat to the runtime; nothing while closing.
    async::Future<void> pingRuntime();
    async::Future<void> close();

    // --- Read access ---
    VexoCallingControllerEvents &controllerEvents() override { return *controller_; }
    VexoCallingController &callingController() { return *controller_; }
    VexoCallingDiagnosticsController &diagnosticsController() { return *diagnostics_; }
    const std::shared_ptr<RuntimeCallingClient> &callingClient() const { return client_.client; }
    CallingRuntime &callingRuntime() { return *runtime_; }
    const ClientRuntimeConfiguration &runtimeConfiguration() const { return configuration_; }
    async::Stream<ApplicationSipRegistrationConfirmed> confirmations() const { return hub_.stream(); }
    const ApplicationSipRegistrationConfirmationHub &confirmationHub() const { return hub_; }
    const async::ValueNotifier<bool> &microphoneEnabled() const { return *microphoneEnabled_; }
    const ApplicationManagerAgentConfigController &managerAgentConfigController() const {
        return managerAgentConfig_;
    }
    const std::optional<ClientManagerAgentConfiguration> &managerAgentConfiguration() const {
        return managerAgent_;
    }
    const std::optional<QString> &activeLogin() const { return activeLogin_; }
    const QString &userAgent() const { return userAgent_; }
    bool hasLogoutAction() const { return static_cast<bool>(logoutAction_); }
    bool isClosing() const { return closing_; }

    // "win VEXO " and the version: "1.4.0-rc1+27" gives "win VEXO 1.4.0 rc1 +27", a blank version or
    // one with a line break "win VEXO unknown".
    static QString userAgentFor(const QString &applicationVersion);
    // The debug console's line of a diagnostic: "[operator][calling] <ISO time> <SEVERITY> <category>:
    // <message>", " error=<error>" when it has one, and its stack trace on a line of its own.
    static QString debugLine(const CallingDiagnostic &diagnostic);

private:
    template <class F>
    auto enqueue(async::SerialChain &queue, F step);
    async::Future<void> runActivation(VexoCallingAudioSignalsConfiguration audioSignals,
                                      ClientRuntimeConfiguration configuration,
                                      BasicSipCredentials credentials, OperatorProfile profile);
    async::Future<void> runDetach();
    async::Future<void> runClose();
    async::Future<void> runLogout(QString reason);
    void handleCallingEvent(const CallingEvent &event);
    void handleRecoveryDecision(const ApplicationRegistrationRecoveryDecision &decision);
    void applyLogoutDecision(const ApplicationLogoutDecision &decision);
    void handleDiagnostic(const CallingDiagnostic &diagnostic);
    void addDiagnostic(CallingDiagnosticSeverity severity, CallingDiagnosticCategory category,
                       QString message, std::exception_ptr error = nullptr);
    bool hasLiveCalls() const;
    bool registrationStoppedOrFailed() const;

    std::shared_ptr<CallingRuntime> runtime_;
    std::unique_ptr<VexoCallingDiagnosticsController> diagnostics_;
    std::shared_ptr<VexoCallingFileDiagnosticsStore> fileStore_;
    async::StreamSubscription diagnosticsSubscription_;
    ApplicationCallingClientParts client_;
    std::unique_ptr<VexoCallingController> controller_;
    std::unique_ptr<async::ValueNotifier<bool>> microphoneEnabled_;
    async::StreamSubscription viewStateSubscription_;
    std::unique_ptr<VexoCallingIssueNotificationBridge> issueBridge_;
    async::StreamSubscription eventSubscription_;

    async::Scheduler &scheduler_;
    const bool debugMode_;
    VexoCallingDirectory *directory_;
    VexoNotificationSink *notificationSink_;
    const QString userAgent_;
    ClientRuntimeConfiguration configuration_;
    std::shared_ptr<const CallingConfiguration> callingConfiguration_;
    ManagerAgentStopRegistration logoutAction_;
    ApplicationRegistrationLogoutPolicy registrationPolicy_;
    ApplicationDeferredLogoutPolicy deferredPolicy_;
    ApplicationSipRegistrationConfirmationHub hub_;
    ApplicationManagerAgentConfigController managerAgentConfig_;
    std::optional<ClientManagerAgentConfiguration> managerAgent_;
    async::SerialChain managerAgentQueue_;
    async::SerialChain sessionQueue_;
    std::optional<QString> activeLogin_;
    bool closing_ = false;
    async::Future<void> closed_;
};

}  // namespace vexo
