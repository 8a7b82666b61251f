#include "apps/vexo/session/testing/fake_calling_session_controller.h"

namespace vexo::testing {

void FakeCallingSessionController::enter(const QString &operation, const QString &entry) {
    log_.append(entry);
    const auto failure = failures_.find(operation);
    if (failure == failures_.end()) return;
    const auto error = failure->second;
    failures_.erase(failure);
    std::rethrow_exception(error);
}

void FakeCallingSessionController::ensureSession() {
    if (!session_.value() && !closed_) session_.setValue(std::make_shared<FakeCallingSession>());
}

async::Future<void> FakeCallingSessionController::startApplicationScope(
    VexoCallingAudioSignalsConfiguration audioSignals, ClientRuntimeConfiguration,
    ClientManagerAgentConfiguration managerAgent, VexoNotificationSink &,
    ManagerAgentStartRegistration startRegistration, ManagerAgentStopRegistration stopRegistration) {
    enter(QStringLiteral("startApplicationScope"), QStringLiteral("startApplicationScope"));
    signals_ = std::move(audioSignals);
    managerAgent_ = std::move(managerAgent);
    startRegistration_ = std::move(startRegistration);
    stopRegistration_ = std::move(stopRegistration);
    ensureSession();
    co_return;
}

async::Future<void> FakeCallingSessionController::activate(VexoCallingAudioSignalsConfiguration audioSignals,
                                                           ClientRuntimeConfiguration,
                                                           BasicSipCredentials credentials,
                                                           ClientManagerAgentConfiguration managerAgent,
                                                           VexoNotificationSink &, OperatorProfile) {
    enter(QStringLiteral("activate"), QStringLiteral("activate"));
    signals_ = std::move(audioSignals);
    credentials_ = std::move(credentials);
    managerAgent_ = std::move(managerAgent);
    if (!withoutSession_) ensureSession();
    co_return;
}

async::Future<void> FakeCallingSessionController::detachUser() {
    enter(QStringLiteral("detachUser"), QStringLiteral("detachUser"));
    credentials_.reset();
    co_return;
}

async::Future<void> FakeCallingSessionController::close() {
    enter(QStringLiteral("close"), QStringLiteral("close"));
    closed_ = true;
    credentials_.reset();
    session_.setValue(nullptr);
    co_return;
}

async::Future<void> FakeCallingSessionController::attachDirectory(
    std::shared_ptr<DirectoryRepository> directory) {
    enter(QStringLiteral("attachDirectory"),
          directory ? QStringLiteral("attachDirectory") : QStringLiteral("attachDirectory(none)"));
    co_return;
}

async::Future<void> FakeCallingSessionController::ensureSipRegistration() {
    enter(QStringLiteral("ensureSipRegistration"), QStringLiteral("ensureSipRegistration"));
    co_return;
}

async::Future<void> FakeCallingSessionController::updateAudioSignals(
    VexoCallingAudioSignalsConfiguration audioSignals) {
    enter(QStringLiteral("updateAudioSignals"), QStringLiteral("updateAudioSignals"));
    signals_ = std::move(audioSignals);
    co_return;
}

async::Future<void> FakeCallingSessionController::resetManagerAgentConfiguration() {
    enter(QStringLiteral("resetManagerAgentConfiguration"), QStringLiteral("resetManagerAgentConfiguration"));
    managerAgent_.reset();
    co_return;
}

CallingSessionControllerFactory FakeCallingSessionControllerFactory::factory() {
    return [this](bool debugMode, QString displayVersion, QString agentId, QString settingsPath) {
        auto controller = std::make_shared<FakeCallingSessionController>(
            FakeCallingSessionController::Creation{.debugMode = debugMode,
                                                   .displayVersion = std::move(displayVersion),
                                                   .agentId = std::move(agentId),
                                                   .settingsPath = std::move(settingsPath)});
        for (const auto &[operation, error] : failures_) controller->failNext(operation, error);
        created_.push_back(controller);
        return std::static_pointer_cast<CallingSessionController>(controller);
    };
}

}  // namespace vexo::testing
