#pragma once

// ApplicationCallingSessionController: owns the program's one calling session and publishes it, with
// whether one is being started and the last start error, as ApplicationCallingSessionSnapshot.
//   - startApplicationScope() starts calling for the manager agent before anybody signs in; that
//     session gets the manager agent's registration stop as its logout action.
//   - activate() signs the user into the session the application scope started, or starts a session
//     for the user alone (without a logout action) when there is none.
//   - Concurrent starts (and concurrent activations) share one pending future; a call after it
//     completed runs anew. A session that arrives after close() is closed and never published.
//   - Every later snapshot clears the error of a failed one; snapshots() replays the current one
//     and delivers synchronously.
//   - The calling directory is one for every session; attachDirectory() follows the server session.
// UI thread only; make it with std::make_shared.
//
//     auto controller = std::make_shared<ApplicationCallingSessionController>(options);
//     co_await controller->startApplicationScope(audio, configuration, agent, center, start, stop);
//     co_await controller->activate(audio, configuration, credentials, agent, center, profile);

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/calling_session/application_calling_directory.h"
#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "apps/vexo/session/microphone_test_calling_source.h"
#include "platform/async/single_flight.h"
#include "platform/async/value_notifier.h"

namespace vexo {

struct ApplicationCallingSessionSnapshot {
    std::shared_ptr<ApplicationCallingSession> session = {};
    bool starting = false;
    std::exception_ptr error = {};
    friend bool operator==(const ApplicationCallingSessionSnapshot &,
                           const ApplicationCallingSessionSnapshot &) = default;
};

struct ApplicationScopeSessionRequest {
    VexoCallingAudioSignalsConfiguration audioSignals;
    ClientRuntimeConfiguration configuration;
    ApplicationCallingDirectory *directory = nullptr;
    VexoNotificationSink *notificationSink = nullptr;
    ManagerAgentStopRegistration stopManagerRegistration = {};
};

struct UserSessionRequest {
    VexoCallingAudioSignalsConfiguration audioSignals;
    ClientRuntimeConfiguration configuration;
    BasicSipCredentials credentials;
    ApplicationCallingDirectory *directory = nullptr;
    std::optional<ClientManagerAgentConfiguration> managerAgent = {};
    VexoNotificationSink *notificationSink = nullptr;
    OperatorProfile profile;
};

using ApplicationScopeSessionFactory =
    std::function<async::Future<std::shared_ptr<ApplicationCallingSession>>(ApplicationScopeSessionRequest)>;
using UserSessionFactory =
    std::function<async::Future<std::shared_ptr<ApplicationCallingSession>>(UserSessionRequest)>;

struct ApplicationCallingSessionControllerOptions {
    bool debugMode = false;
    QString displayVersion;
    QString agentId;
    QString settingsPath;
    // What the default factories build sessions from.
    ApplicationCallingSessionParts parts;
    // Tests may replace how sessions come into being; empty: ApplicationCallingSession::start.
    ApplicationScopeSessionFactory applicationScopeFactory = {};
    UserSessionFactory userSessionFactory = {};
};

class ApplicationCallingSessionController final
    : public CallingSessionController,
      public std::enable_shared_from_this<ApplicationCallingSessionController> {
public:
    static inline const QString closedMessage =
        QStringLiteral("ApplicationCallingSessionController is closed.");

    explicit ApplicationCallingSessionController(ApplicationCallingSessionControllerOptions options);
    ~ApplicationCallingSessionController() override;
    ApplicationCallingSessionController(const ApplicationCallingSessionController &) = delete;
    ApplicationCallingSessionController &operator=(const ApplicationCallingSessionController &) = delete;

    // `startRegistration` is the manager agent's own business; calling keeps only the stop.
    async::Future<void> startApplicationScope(VexoCallingAudioSignalsConfiguration audioSignals,
                                              ClientRuntimeConfiguration configuration,
                                              ClientManagerAgentConfiguration managerAgent,
                                              VexoNotificationSink &notifications,
                                              ManagerAgentStartRegistration startRegistration,
                                              ManagerAgentStopRegistration stopRegistration) override;
    async::Future<void> activate(VexoCallingAudioSignalsConfiguration audioSignals,
                                 ClientRuntimeConfiguration configuration, BasicSipCredentials credentials,
                                 ClientManagerAgentConfiguration managerAgent,
                                 VexoNotificationSink &notifications, OperatorProfile profile) override;
    async::Future<void> detachUser() override;
    async::Future<void> close() override;
    async::Future<void> attachDirectory(std::shared_ptr<DirectoryRepository> directory) override;
    async::Future<void> ensureSipRegistration() override;
    async::Future<void> updateAudioSignals(VexoCallingAudioSignalsConfiguration audioSignals) override;
    async::Future<void> resetManagerAgentConfiguration() override;
    std::shared_ptr<CallingSession> session() const override { return snapshot_.session; }
    async::Stream<std::shared_ptr<CallingSession>> sessions() const override { return sessions_.changes(); }

    // The outgoing call intent of a dialled text, from the calling directory.
    async::Future<VexoOutgoingCallIntent> buildOutgoingCallIntent(QString text);
    void requestLogout(const QString &reason);

    const ApplicationCallingSessionSnapshot &snapshot() const { return snapshot_; }
    async::Stream<ApplicationCallingSessionSnapshot> snapshots() const { return snapshots_.stream(); }
    ApplicationCallingDirectory &callingDirectory() { return directory_; }
    // The microphone test's view of the session: one controller id per session object, from 1.
    MicrophoneTestCallingSource &microphoneTestSource();
    bool isClosed() const { return closed_; }

private:
    class MicrophoneSource;

    async::Future<void> runApplicationScope(ApplicationScopeSessionRequest request);
    async::Future<void> runActivation(UserSessionRequest request);
    async::Future<void> runClose();
    void publish(ApplicationCallingSessionSnapshot next);

    const bool debugMode_;
    const QString displayVersion_;
    const QString agentId_;
    const QString settingsPath_;
    ApplicationCallingSessionParts parts_;
    ApplicationScopeSessionFactory applicationScopeFactory_;
    UserSessionFactory userSessionFactory_;
    ApplicationCallingDirectory directory_;
    ApplicationCallingSessionSnapshot snapshot_;
    async::StreamController<ApplicationCallingSessionSnapshot> snapshots_;
    async::ValueNotifier<std::shared_ptr<CallingSession>> sessions_{nullptr};
    std::unique_ptr<MicrophoneSource> microphoneSource_;
    async::SingleFlight<void> activation_;
    async::SingleFlight<void> applicationScope_;
    async::Future<void> pendingActivation_;
    async::Future<void> pendingApplicationScope_;
    async::Future<void> closing_;
    bool closed_ = false;
};

// The desktop's controllers: sessions whose media engines talk to the audio plugin over `messenger`.
CallingSessionControllerFactory applicationCallingSessionControllerFactory(
    engine::BinaryMessenger &messenger);

}  // namespace vexo
