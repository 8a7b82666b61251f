#include "apps/vexo/calling_session/application_calling_session_controller.h"

#include <map>

#include "platform/errors/errors.h"

namespace vexo {

// Follows the published session: a new session object gets the next id, and its calling
// controller's view states tell whether calls are live.
class ApplicationCallingSessionController::MicrophoneSource final : public MicrophoneTestCallingSource {
public:
    Snapshot snapshot() const override { return snapshot_.value(); }
    async::Stream<Snapshot> snapshots() const override { return snapshot_.changes(); }

    bool hasLiveCalls(ControllerId controller) const override {
        if (!session_ || controller != id_) return false;
        return !session_->callingController().viewState().calls.empty();
    }
    async::Stream<bool> liveCallChanges(ControllerId controller) const override {
        if (!session_ || controller != id_ || !liveCalls_) return silent_.stream();
        return liveCalls_->stream();
    }

    void follow(const ApplicationCallingSessionSnapshot &next) {
        if (next.session != session_) {
            viewStates_.cancel().ignore();
            if (liveCalls_) liveCalls_->close().ignore();
            liveCalls_.reset();
            session_ = next.session;
            if (session_) {
                ++id_;
                liveCalls_ = std::make_unique<async::StreamController<bool>>(async::Delivery::synchronous);
                viewStates_ = session_->callingController().viewStates().listen(
                    [live = liveCalls_.get()](const VexoCallingViewState &state) {
                        live->add(!state.calls.empty());
                    });
            }
        }
        snapshot_.setValue(
            {.controller = session_ ? std::optional(id_) : std::nullopt, .starting = next.starting});
    }

    void close() {
        viewStates_.cancel().ignore();
        if (liveCalls_) liveCalls_->close().ignore();
        snapshot_.close();
    }

private:
    std::shared_ptr<ApplicationCallingSession> session_;
    ControllerId id_ = 0;
    std::unique_ptr<async::StreamController<bool>> liveCalls_;
    async::StreamSubscription viewStates_;
    async::StreamController<bool> silent_{async::Delivery::synchronous};
    async::ValueNotifier<Snapshot> snapshot_{{}};
};

ApplicationCallingSessionController::ApplicationCallingSessionController(
    ApplicationCallingSessionControllerOptions options)
    : debugMode_(options.debugMode),
      displayVersion_(std::move(options.displayVersion)),
      agentId_(std::move(options.agentId)),
      settingsPath_(std::move(options.settingsPath)),
      parts_(std::move(options.parts)),
      applicationScopeFactory_(std::move(options.applicationScopeFactory)),
      userSessionFactory_(std::move(options.userSessionFactory)),
      snapshots_(async::StreamController<ApplicationCallingSessionSnapshot>::replayLatest(
          async::Delivery::synchronous, ApplicationCallingSessionSnapshot{})),
      microphoneSource_(std::make_unique<MicrophoneSource>()) {
    if (!applicationScopeFactory_) {
        applicationScopeFactory_ = [this](ApplicationScopeSessionRequest request) {
            return ApplicationCallingSession::start(
                {.audioSignals = std::move(request.audioSignals),
                 .configuration = std::move(request.configuration),
                 .debugMode = debugMode_,
                 .directory = request.directory,
                 .applicationVersion = displayVersion_,
                 .agentId = agentId_,
                 .notificationSink = request.notificationSink,
                 .settingsPath = settingsPath_,
                 .stopManagerRegistration = std::move(request.stopManagerRegistration)},
                parts_);
        };
    }
    if (!userSessionFactory_) {
        userSessionFactory_ =
            [this](UserSessionRequest request) -> async::Future<std::shared_ptr<ApplicationCallingSession>> {
            // Built before the wait: GCC 12 destroys a braced temporary of a co_await expression twice.
            ApplicationCallingSessionOptions options{.audioSignals = request.audioSignals,
                                                     .configuration = request.configuration,
                                                     .debugMode = debugMode_,
                                                     .directory = request.directory,
                                                     .applicationVersion = displayVersion_,
                                                     .agentId = agentId_,
                                                     .notificationSink = request.notificationSink,
                                                     .settingsPath = settingsPath_,
                                                     .stopManagerRegistration = {}};
            auto starting = ApplicationCallingSession::start(std::move(options), parts_);
            auto session = co_await starting;
            // Its agent id names the SIP instance of this one registration.
            session->setManagerAgentConfiguration(request.managerAgent);
            std::exception_ptr failure;
            try {
                co_await session->activateUser(std::move(request.audioSignals),
                                               std::move(request.configuration),
                                               std::move(request.credentials), std::move(request.profile));
            } catch (...) {
                failure = std::current_exception();
            }
            session->setManagerAgentConfiguration(std::nullopt);
            if (!failure) co_return session;
            try {
                co_await session->close();
            } catch (...) {
            }
            std::rethrow_exception(failure);
        };
    }
}

ApplicationCallingSessionController::~ApplicationCallingSessionController() = default;

MicrophoneTestCallingSource &ApplicationCallingSessionController::microphoneTestSource() {
    return *microphoneSource_;
}

void ApplicationCallingSessionController::publish(ApplicationCallingSessionSnapshot next) {
    if (snapshots_.isClosed()) return;
    snapshot_ = std::move(next);
    sessions_.setValue(snapshot_.session);
    microphoneSource_->follow(snapshot_);
    snapshots_.add(snapshot_);
}

async::Future<void> ApplicationCallingSessionController::startApplicationScope(
    VexoCallingAudioSignalsConfiguration audioSignals, ClientRuntimeConfiguration configuration,
    ClientManagerAgentConfiguration, VexoNotificationSink &notifications, ManagerAgentStartRegistration,
    ManagerAgentStopRegistration stopRegistration) {
    if (closed_) return async::Future<void>::failed(StateError(closedMessage));
    const bool pending = applicationScope_.isRunning();
    auto started = applicationScope_.run([&]() -> async::Future<void> {
        if (snapshot_.session) return async::Future<void>::completed();
        return runApplicationScope({.audioSignals = std::move(audioSignals),
                                    .configuration = std::move(configuration),
                                    .directory = &directory_,
                                    .notificationSink = &notifications,
                                    .stopManagerRegistration = std::move(stopRegistration)});
    });
    if (!pending) pendingApplicationScope_ = started;
    return started;
}

async::Future<void> ApplicationCallingSessionController::runApplicationScope(
    ApplicationScopeSessionRequest request) {
    const auto self = shared_from_this();
    publish({.session = nullptr, .starting = true});
    std::shared_ptr<ApplicationCallingSession> session;
    std::exception_ptr failure;
    try {
        session = co_await applicationScopeFactory_(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!closed_) publish({.session = nullptr, .starting = false, .error = failure});
        std::rethrow_exception(failure);
    }
    if (closed_) {
        co_await session->close();
        co_return;
    }
    publish({.session = session, .starting = false});
}

async::Future<void> ApplicationCallingSessionController::activate(
    VexoCallingAudioSignalsConfiguration audioSignals, ClientRuntimeConfiguration configuration,
    BasicSipCredentials credentials, ClientManagerAgentConfiguration managerAgent,
    VexoNotificationSink &notifications, OperatorProfile profile) {
    if (closed_) return async::Future<void>::failed(StateError(closedMessage));
    const bool pending = activation_.isRunning();
    auto activated = activation_.run([&] {
        return runActivation({.audioSignals = std::move(audioSignals),
                              .configuration = std::move(configuration),
                              .credentials = std::move(credentials),
                              .directory = &directory_,
                              .managerAgent = std::move(managerAgent),
                              .notificationSink = &notifications,
                              .profile = std::move(profile)});
    });
    if (!pending) pendingActivation_ = activated;
    return activated;
}

async::Future<void> ApplicationCallingSessionController::runActivation(UserSessionRequest request) {
    const auto self = shared_from_this();
    if (pendingApplicationScope_.isValid() && !pendingApplicationScope_.isCompleted())
        co_await pendingApplicationScope_;
    if (closed_) throw StateError(closedMessage);
    std::exception_ptr failure;
    if (auto session = snapshot_.session) {
        publish({.session = session, .starting = true});
        try {
            co_await session->activateUser(std::move(request.audioSignals), std::move(request.configuration),
                                           std::move(request.credentials), std::move(request.profile));
            co_await session->resetManagerAgentConfiguration();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!closed_) publish({.session = session, .starting = false, .error = failure});
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    publish({.session = nullptr, .starting = true});
    std::shared_ptr<ApplicationCallingSession> session;
    try {
        session = co_await userSessionFactory_(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!closed_) publish({.session = nullptr, .starting = false, .error = failure});
        std::rethrow_exception(failure);
    }
    if (closed_) {
        co_await session->close();
        co_return;
    }
    publish({.session = session, .starting = false});
}

async::Future<void> ApplicationCallingSessionController::detachUser() {
    if (closed_ || !snapshot_.session) co_return;
    const auto self = shared_from_this();
    const auto session = snapshot_.session;
    co_await session->detachUser();
    if (!closed_) publish({.session = snapshot_.session, .starting = false});
}

async::Future<void> ApplicationCallingSessionController::ensureSipRegistration() {
    if (closed_) return async::Future<void>::failed(StateError(closedMessage));
    if (!snapshot_.session)
        return async::Future<void>::failed(
            StateError(QStringLiteral("Application-scoped calling is not initialized.")));
    return snapshot_.session->ensureSipRegistration();
}

async::Future<void> ApplicationCallingSessionController::updateAudioSignals(
    VexoCallingAudioSignalsConfiguration audioSignals) {
    if (closed_ || !snapshot_.session) return async::Future<void>::completed();
    return snapshot_.session->updateAudioSignals(std::move(audioSignals));
}

async::Future<void> ApplicationCallingSessionController::resetManagerAgentConfiguration() {
    if (closed_ || !snapshot_.session) return async::Future<void>::completed();
    return snapshot_.session->resetManagerAgentConfiguration();
}

async::Future<void> ApplicationCallingSessionController::attachDirectory(
    std::shared_ptr<DirectoryRepository> directory) {
    if (!closed_) directory_.attach(std::move(directory));
    return async::Future<void>::completed();
}

async::Future<VexoOutgoingCallIntent> ApplicationCallingSessionController::buildOutgoingCallIntent(
    QString text) {
    return directory_.buildOutgoingIntent(std::move(text));
}

void ApplicationCallingSessionController::requestLogout(const QString &reason) {
    if (closed_ || !snapshot_.session) return;
    snapshot_.session->requestLogout(reason);
}

async::Future<void> ApplicationCallingSessionController::close() {
    if (!closing_.isValid()) closing_ = runClose();
    return closing_;
}

async::Future<void> ApplicationCallingSessionController::runClose() {
    const auto self = shared_from_this();
    closed_ = true;
    directory_.attach(nullptr);
    std::exception_ptr first;
    for (auto pending : {pendingActivation_, pendingApplicationScope_}) {
        if (!pending.isValid()) continue;
        try {
            co_await pending;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (auto session = snapshot_.session) {
        try {
            co_await session->close();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    snapshots_.close().ignore();
    sessions_.close();
    microphoneSource_->close();
    if (first) std::rethrow_exception(first);
}

CallingSessionControllerFactory applicationCallingSessionControllerFactory(
    engine::BinaryMessenger &messenger) {
    return [&messenger](bool debugMode, QString displayVersion, QString agentId, QString settingsPath) {
        return std::make_shared<ApplicationCallingSessionController>(
            ApplicationCallingSessionControllerOptions{.debugMode = debugMode,
                                                       .displayVersion = std::move(displayVersion),
                                                       .agentId = std::move(agentId),
                                                       .settingsPath = std::move(settingsPath),
                                                       .parts = applicationCallingSessionParts(messenger)});
    };
}

}  // namespace vexo
