#pragma once

// The application's calling as sign-in sees it, in memory: each operation is written to a log in
// the order it was called ("startApplicationScope", "activate", "detachUser", "close",
// "attachDirectory(none)", …) and can be scripted to fail. Starting calling (for the application or
// for a user) makes a session whose controller events are scripted; detaching keeps it, closing ends
// it. The factory records what each controller was created with.
//
//     FakeCallingSessionControllerFactory factory;
//     ApplicationAuthenticatedSessionResources resources(center, gateway, factory.factory(), ...);
//     EXPECT_EQ(factory.created().back()->log(), (QStringList{u"activate"_s}));

#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/session/calling_session_controller.h"
#include "platform/async/value_notifier.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"

namespace vexo::testing {

class FakeCallingSession final : public CallingSession {
public:
    VexoCallingControllerEvents &controllerEvents() override { return events; }
    void recordDiagnostic(CallingDiagnostic diagnostic) override {
        diagnostics.push_back(std::move(diagnostic));
    }

    ScriptedCallingControllerEvents events;
    std::vector<CallingDiagnostic> diagnostics;
};

class FakeCallingSessionController final : public CallingSessionController {
public:
    struct Creation {
        bool debugMode = false;
        QString displayVersion;
        QString agentId;
        QString settingsPath;
    };

    explicit FakeCallingSessionController(Creation creation) : creation_(std::move(creation)) {}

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

    std::shared_ptr<CallingSession> session() const override { return session_.value(); }
    async::Stream<std::shared_ptr<CallingSession>> sessions() const override { return session_.changes(); }

    // The next call of `operation` (a log name without arguments) fails with `error`.
    void failNext(const QString &operation, std::exception_ptr error) {
        failures_[operation] = std::move(error);
    }
    // Starting calling for a user leaves no session (as when calling could not start its session).
    void startWithoutSession() { withoutSession_ = true; }

    const Creation &creation() const { return creation_; }
    const QStringList &log() const { return log_; }
    bool closed() const { return closed_; }
    const std::optional<BasicSipCredentials> &credentials() const { return credentials_; }
    const std::optional<ClientManagerAgentConfiguration> &managerAgent() const { return managerAgent_; }
    const std::optional<VexoCallingAudioSignalsConfiguration> &audioSignals() const { return signals_; }
    // The registration actions handed over by the application-scope start.
    const ManagerAgentStartRegistration &startRegistration() const { return startRegistration_; }
    const ManagerAgentStopRegistration &stopRegistration() const { return stopRegistration_; }
    std::shared_ptr<FakeCallingSession> fakeSession() const {
        return std::static_pointer_cast<FakeCallingSession>(session_.value());
    }

private:
    // Logs `entry` and throws what was scripted for `operation`.
    void enter(const QString &operation, const QString &entry);
    void ensureSession();

    Creation creation_;
    QStringList log_;
    std::map<QString, std::exception_ptr> failures_;
    bool withoutSession_ = false;
    bool closed_ = false;
    std::optional<BasicSipCredentials> credentials_;
    std::optional<ClientManagerAgentConfiguration> managerAgent_;
    std::optional<VexoCallingAudioSignalsConfiguration> signals_;
    ManagerAgentStartRegistration startRegistration_;
    ManagerAgentStopRegistration stopRegistration_;
    async::ValueNotifier<std::shared_ptr<CallingSession>> session_{nullptr};
};

class FakeCallingSessionControllerFactory {
public:
    CallingSessionControllerFactory factory();
    // Every controller made so far, in order; they stay alive here after their owner drops them.
    const std::vector<std::shared_ptr<FakeCallingSessionController>> &created() const { return created_; }
    // Each new controller gets these scripted failures.
    void failNext(const QString &operation, std::exception_ptr error) {
        failures_[operation] = std::move(error);
    }

private:
    std::vector<std::shared_ptr<FakeCallingSessionController>> created_;
    std::map<QString, std::exception_ptr> failures_;
};

}  // namespace vexo::testing
