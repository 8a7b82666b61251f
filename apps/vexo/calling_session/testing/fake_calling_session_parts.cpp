#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"

namespace vexo::testing {

ClientRuntimeConfiguration FakeCallingSessionParts::runtimeConfiguration(int maxAttempts) {
    return ClientRuntimeConfiguration({.apiUri = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                       .sipUri = QUrl(QStringLiteral("ws://127.0.0.1:9")),
                                       .domain = QStringLiteral("pbx.example"),
                                       .recovery = {.sipRecoveryMaxAttempts = maxAttempts}});
}

ApplicationCallingSessionParts FakeCallingSessionParts::parts() {
    return {
        .createRuntime =
            [this] {
                ++runtimesMade;
                // The harness owns the runtime; the session only borrows it.
                return std::shared_ptr<CallingRuntime>(&harness.runtime, [](CallingRuntime *) {});
            },
        .createClient =
            [this](VexoCallingAudioSignalsConfiguration, RuntimeCallingClient::DiagnosticCallback,
                   CallingRuntime &) {
                return ApplicationCallingClientParts{
                    .client = harness.client,
                    .updateAudioSignals =
                        [this](VexoCallingAudioSignalsConfiguration configuration) {
                            appliedAudioSignals.push_back(std::move(configuration));
                            return async::Future<void>::completed();
                        },
                    .attachController = {},
                };
            },
    };
}

ManagerAgentStopRegistration FakeCallingSessionParts::logoutAction() {
    return [this]() -> async::Future<void> {
        logouts.push_back({harness.client->snapshot().registration().state});
        if (auto failure = std::exchange(logoutFailure_, nullptr))
            return async::Future<void>::failed(failure);
        if (std::exchange(holdLogout_, false)) {
            heldLogout_.emplace(harness.scheduler);
            return heldLogout_->future();
        }
        return async::Future<void>::completed();
    };
}

void FakeCallingSessionParts::releaseLogout() {
    if (heldLogout_) std::exchange(heldLogout_, std::nullopt)->complete();
}

ApplicationCallingSessionOptions FakeCallingSessionParts::options(bool withLogoutAction,
                                                                  VexoNotificationSink *sink) {
    return {.audioSignals = {},
            .configuration = runtimeConfiguration(),
            .debugMode = false,
            .directory = &directory,
            .applicationVersion = QStringLiteral("2.0.0"),
            .agentId = QStringLiteral("agent-7"),
            .notificationSink = sink,
            .settingsPath = QString(),
            .stopManagerRegistration = withLogoutAction ? logoutAction() : ManagerAgentStopRegistration()};
}

std::shared_ptr<ApplicationCallingSession> FakeCallingSessionParts::start(bool withLogoutAction,
                                                                          VexoNotificationSink *sink) {
    auto started = ApplicationCallingSession::start(options(withLogoutAction, sink), parts());
    harness.scheduler.runUntilIdle();
    return started.value();
}

async::Future<void> FakeCallingSessionParts::activate(ApplicationCallingSession &session,
                                                      const QString &login, int maxAttempts) {
    auto activated = session.activateUser({}, runtimeConfiguration(maxAttempts),
                                          {.login = login, .password = QStringLiteral("pw")},
                                          OperatorProfile({.userId = QStringLiteral("user-") + login}));
    harness.flush();
    return activated;
}

}  // namespace vexo::testing
