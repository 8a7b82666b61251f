#include "apps/vexo/calling_session/application_calling_session.h"

#include <cstdio>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"
#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

namespace vexo {
namespace {

const QString dashLabel = QStringLiteral("-");
const QString recoveryOperation = QStringLiteral("calling.registration_recovery");

QString formattedVersion(const QString &version) {
    const QString trimmed = text::trim(version);
    if (trimmed.isEmpty() || trimmed.contains(u'\r') || trimmed.contains(u'\n'))
        return QStringLiteral("unknown");
    QString main = trimmed;
    QString build;
    if (const auto plus = trimmed.indexOf(u'+'); plus >= 0) {
        main = trimmed.left(plus);
        build = text::trim(trimmed.mid(plus + 1));
    }
    if (const auto dash = main.indexOf(u'-'); dash >= 0) main.replace(dash, 1, u' ');
    return build.isEmpty() ? main : main + QStringLiteral(" +") + build;
}

// Whole seconds from the episode's start to the decision, 0 when either is unknown.
qint64 durationSeconds(const ApplicationRegistrationRecoveryDecision &decision) {
    if (!decision.episodeStartedAt || !decision.at) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(
               decision.at->difference(*decision.episodeStartedAt))
        .count();
}

}  // namespace

ApplicationCallingSessionParts applicationCallingSessionParts(engine::BinaryMessenger &messenger) {
    return {
        .createRuntime = [] { return std::make_shared<IsolateCallingRuntime>(); },
        .createClient =
            [&messenger](VexoCallingAudioSignalsConfiguration audioSignals,
                         RuntimeCallingClient::DiagnosticCallback onDiagnostic, CallingRuntime &runtime) {
                const RtcMediaEngineFactory engines = [&messenger](const RtcMediaEngineConfiguration &) {
                    return std::make_unique<VexoRtcMediaEngine>(messenger);
                };
                auto calling = VexoCallingClientWithAudioSignals::create(std::move(audioSignals), engines,
                                                                         std::move(onDiagnostic), runtime);
                // The call sounds belong to the client: they live exactly as long as it does.
                VexoCallingAudioSignals *soundSignals = &calling.audioSignals();
                return ApplicationCallingClientParts{
                    .client = calling.client(),
                    .updateAudioSignals =
                        [soundSignals](VexoCallingAudioSignalsConfiguration configuration) {
                            return soundSignals->updateConfiguration(std::move(configuration));
                        },
                    .attachController =
                        [calling](const VexoCallingControllerEvents &controller) {
                            calling.attachController(controller);
                        },
                };
            },
    };
}

QString ApplicationCallingSession::userAgentFor(const QString &applicationVersion) {
    // "win" on every build: the registrar may tell the desktop client by it.
    return QStringLiteral("win VEXO ") + formattedVersion(applicationVersion);
}

QString ApplicationCallingSession::debugLine(const CallingDiagnostic &diagnostic) {
    // The console gets the texts the calling log file gets: redacted the same way.
    QString line = QStringLiteral("[operator][calling] ") + diagnostic.occurredAt.toIso8601String() + u' ' +
                   wireName(diagnostic.severity).toUpper() + u' ' + wireName(diagnostic.category) +
                   QStringLiteral(": ") + redactCallingDiagnosticText(diagnostic.message);
    if (diagnostic.error) line += QStringLiteral(" error=") + redactCallingDiagnosticText(*diagnostic.error);
    if (diagnostic.stackTrace && !diagnostic.stackTrace->isEmpty())
        line += u'\n' + redactCallingDiagnosticText(*diagnostic.stackTrace);
    return line;
}

ApplicationCallingSession::ApplicationCallingSession(PrivateTag, ApplicationCallingSessionOptions options)
    : scheduler_(async::Scheduler::current()),
      debugMode_(options.debugMode),
      directory_(options.directory),
      notificationSink_(options.notificationSink),
      userAgent_(userAgentFor(options.applicationVersion)),
      configuration_(std::move(options.configuration)),
      logoutAction_(std::move(options.stopManagerRegistration)) {}

ApplicationCallingSession::~ApplicationCallingSession() = default;

async::Future<std::shared_ptr<ApplicationCallingSession>> ApplicationCallingSession::start(
    ApplicationCallingSessionOptions options, engine::BinaryMessenger &messenger) {
    return start(std::move(options), applicationCallingSessionParts(messenger));
}

async::Future<std::shared_ptr<ApplicationCallingSession>> ApplicationCallingSession::start(
    ApplicationCallingSessionOptions options, ApplicationCallingSessionParts parts) {
    if (!options.directory)
        throw ArgumentError(QStringLiteral("Must not be null."), QStringLiteral("directory"));
    const auto audioSignals = options.audioSignals;
    const QString agentId = options.agentId;
    const QString settingsPath = options.settingsPath;
    auto session = std::make_shared<ApplicationCallingSession>(PrivateTag{}, std::move(options));
    auto &self = *session;
    self.runtime_ = parts.createRuntime();
    self.diagnostics_ = std::make_unique<VexoCallingDiagnosticsController>(self.scheduler_);
    self.diagnostics_->updateRuntimeState(self.runtime_->state());
    try {
        self.fileStore_ = co_await openCallingFileDiagnosticsStore(agentId, settingsPath);
    } catch (...) {
        self.fileStore_.reset();  // no log file: the panel still has the records
    }
    const std::weak_ptr<ApplicationCallingSession> weak = session;
    const auto onDiagnostic = [weak](const CallingDiagnostic &diagnostic) {
        if (auto alive = weak.lock()) alive->handleDiagnostic(diagnostic);
    };
    self.diagnosticsSubscription_ = self.runtime_->diagnostics().listen(onDiagnostic);
    std::exception_ptr failure;
    try {
        self.client_ = parts.createClient(audioSignals, onDiagnostic, *self.runtime_);
        self.controller_ = std::make_unique<VexoCallingController>(*self.client_.client, *self.directory_);
        if (self.client_.attachController) self.client_.attachController(*self.controller_);
        self.microphoneEnabled_ = std::make_unique<async::ValueNotifier<bool>>(
            !self.controller_->viewState().actions.microphoneMuted);
        self.viewStateSubscription_ =
            self.controller_->viewStates().listen([weak](const VexoCallingViewState &state) {
                if (auto alive = weak.lock())
                    alive->microphoneEnabled_->setValue(!state.actions.microphoneMuted);
            });
        if (self.notificationSink_) {
            self.issueBridge_ = std::make_unique<VexoCallingIssueNotificationBridge>(
                *self.notificationSink_, *self.controller_, self.scheduler_);
        }
        self.eventSubscription_ = self.client_.client->events().listen([weak](const CallingEvent &event) {
            if (auto alive = weak.lock()) alive->handleCallingEvent(event);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return session;
    try {
        co_await session->close();
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

template <class F>
auto ApplicationCallingSession::enqueue(async::SerialChain &queue, F step) {
    using Result = decltype(queue.run(std::move(step)));
    if (closing_) return Result::failed(StateError(closingMessage));
    return queue.run(std::move(step));
}

async::Future<void> ApplicationCallingSession::activateUser(VexoCallingAudioSignalsConfiguration audioSignals,
                                                            ClientRuntimeConfiguration configuration,
                                                            BasicSipCredentials credentials,
                                                            OperatorProfile profile) {
    return enqueue(sessionQueue_,
                   [self = shared_from_this(), audioSignals = std::move(audioSignals),
                    configuration = std::move(configuration), credentials = std::move(credentials),
                    profile = std::move(profile)]() mutable {
                       return self->runActivation(std::move(audioSignals), std::move(configuration),
                                                  std::move(credentials), std::move(profile));
                   });
}

async::Future<void> ApplicationCallingSession::runActivation(
    VexoCallingAudioSignalsConfiguration audioSignals, ClientRuntimeConfiguration configuration,
    BasicSipCredentials credentials, OperatorProfile profile) {
    const QString login = text::trim(credentials.login);
    if (activeLogin_) {
        if (*activeLogin_ != login)
            throw StateError(QStringLiteral("SIP is already registered for another authenticated user."));
        co_await client_.updateAudioSignals(std::move(audioSignals));
        if (callingConfiguration_ && registrationStoppedOrFailed())
            co_await client_.client->start(*callingConfiguration_);
        co_return;
    }
    std::optional<QString> instanceId;
    if (managerAgent_ && !text::trim(managerAgent_->agentId).isEmpty())
        instanceId = text::trim(managerAgent_->agentId);
    auto calling = std::make_shared<const CallingConfiguration>(
        configuration.toCallingConfiguration(credentials, instanceId, userAgent_));
    const QString userId = text::trim(profile.userId());
    controller_->setAccountLabel(userId.isEmpty() ? login : userId);
    co_await client_.updateAudioSignals(std::move(audioSignals));
    std::exception_ptr failure;
    try {
        co_await client_.client->start(*calling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        controller_->setAccountLabel(dashLabel);
        std::rethrow_exception(failure);
    }
    registrationPolicy_.arm(configuration.recovery().sipRecoveryMaxAttempts);
    configuration_ = std::move(configuration);
    callingConfiguration_ = calling;
    activeLogin_ = login;
    deferredPolicy_.reset();
    managerAgentConfig_.updateCallingConfiguration(std::move(calling));
}

async::Future<void> ApplicationCallingSession::detachUser() {
    if (closing_) return async::Future<void>::completed();
    return sessionQueue_.run([self = shared_from_this()] { return self->runDetach(); });
}

async::Future<void> ApplicationCallingSession::runDetach() {
    registrationPolicy_.disarm();
    deferredPolicy_.reset();
    if (activeLogin_ || client_.client->snapshot().registration().state != RegistrationState::stopped)
        co_await client_.client->stopRegistration();
    activeLogin_.reset();
    callingConfiguration_.reset();
    managerAgentConfig_.updateCallingConfiguration(nullptr);
    controller_->setAccountLabel(dashLabel);
}

async::Future<void> ApplicationCallingSession::ensureSipRegistration() {
    return enqueue(sessionQueue_, [self = shared_from_this()]() -> async::Future<void> {
        if (!self->callingConfiguration_ || !self->activeLogin_)
            return async::Future<void>::failed(
                StateError(QStringLiteral("No authenticated SIP profile is available.")));
        if (!self->registrationStoppedOrFailed()) return async::Future<void>::completed();
        return self->client_.client->start(*self->callingConfiguration_);
    });
}

async::Future<void> ApplicationCallingSession::resetManagerAgentConfiguration() {
    return enqueue(managerAgentQueue_, [self = shared_from_this()] { self->managerAgent_.reset(); });
}

async::Future<void> ApplicationCallingSession::updateAudioSignals(
    VexoCallingAudioSignalsConfiguration configuration) {
    if (closing_) return async::Future<void>::failed(StateError(closingMessage));
    return client_.updateAudioSignals(std::move(configuration));
}

bool ApplicationCallingSession::registrationStoppedOrFailed() const {
    const auto state = client_.client->snapshot().registration().state;
    return state == RegistrationState::stopped || state == RegistrationState::failed;
}

bool ApplicationCallingSession::hasLiveCalls() const {
    for (const auto &call : client_.client->snapshot().calls()) {
        if (call.state() != CallState::terminated && call.state() != CallState::failed) return true;
    }
    return false;
}

void ApplicationCallingSession::handleCallingEvent(const CallingEvent &event) {
    if (const auto *registration = std::get_if<RegistrationChangedEvent>(&event);
        registration && registration->current.state == RegistrationState::registered && !closing_) {
        hub_.add({.revision = registration->revision});
    }
    if (const auto decision = registrationPolicy_.decide(event);
        decision.type != ApplicationRegistrationRecoveryDecisionType::none) {
        handleRecoveryDecision(decision);
    }
    if (logoutAction_) applyLogoutDecision(deferredPolicy_.callsChanged(hasLiveCalls()));
}

void ApplicationCallingSession::handleRecoveryDecision(
    const ApplicationRegistrationRecoveryDecision &decision) {
    using Type = ApplicationRegistrationRecoveryDecisionType;
    const bool warning = decision.type == Type::started || decision.type == Type::exhausted;
    diagnostics_->add({
        .occurredAt = decision.at.value_or(scheduler_.now()),
        .severity = warning ? CallingDiagnosticSeverity::warning : CallingDiagnosticSeverity::info,
        .category = CallingDiagnosticCategory::registration,
        .message = QStringLiteral("SIP recovery policy decision=%1 episode=%2 attempt=%3 limit=%4.")
                       .arg(wireName(decision.type))
                       .arg(decision.episode)
                       .arg(decision.attempt)
                       .arg(decision.limit),
    });
    const auto publish = [&](const QString &code, VexoNotificationSeverity severity, const QString &message,
                             const QString &aggregationPrefix, VexoNotificationDetails details) {
        if (!notificationSink_) return;
        const QString episode = QString::number(decision.episode);
        notificationSink_->add(
            VexoNotificationDraft(code, message, recoveryOperation, severity, VexoNotificationSource::sip,
                                  {.correlationId = QStringLiteral("sip-recovery-") + episode,
                                   .aggregationKey = aggregationPrefix + episode,
                                   .details = std::move(details)}));
    };
    const QString attempt = QString::number(decision.attempt);
    const QString limit = QString::number(decision.limit);
    const QString duration = QString::number(durationSeconds(decision));
    switch (decision.type) {
        case Type::started:
            publish(QStringLiteral("signaling.recovery_started"), VexoNotificationSeverity::warning,
                    QStringLiteral(
                        "SIP-соединение потеряно. Выполняется восстановление соединения и регистрации."),
                    QStringLiteral("sip-recovery-started-"),
                    {{QStringLiteral("attempt"), attempt}, {QStringLiteral("limit"), limit}});
            break;
        case Type::recovered:
            publish(QStringLiteral("signaling.recovered"), VexoNotificationSeverity::success,
                    QStringLiteral("SIP-соединение и регистрация восстановлены после ") + attempt +
                        QStringLiteral(" попыток."),
                    QStringLiteral("sip-recovered-"),
                    {{QStringLiteral("attempt"), attempt}, {QStringLiteral("duration_seconds"), duration}});
            break;
        case Type::exhausted:
            publish(
                QStringLiteral("signaling.recovery_exhausted"), VexoNotificationSeverity::warning,
                QStringLiteral("Не удалось восстановить SIP после ") + attempt +
                    QStringLiteral(" попыток. Запрошено завершение рабочей сессии. Если есть текущие вызовы, "
                                   "выход выполнится после их завершения."),
                QStringLiteral("sip-exhausted-"),
                {{QStringLiteral("attempt"), attempt},
                 {QStringLiteral("limit"), limit},
                 {QStringLiteral("duration_seconds"), duration}});
            requestLogout(QStringLiteral("SIP recovery exhausted"));
            break;
        case Type::forbidden:
            requestLogout(QStringLiteral("REGISTER 403"));
            break;
        case Type::none:
            break;
    }
}

void ApplicationCallingSession::requestLogout(const QString &reason) {
    if (!logoutAction_) {
        // Nothing here can sign out: watch for the next episode instead.
        registrationPolicy_.rearm();
        return;
    }
    applyLogoutDecision(deferredPolicy_.request(hasLiveCalls(), reason));
}

void ApplicationCallingSession::applyLogoutDecision(const ApplicationLogoutDecision &decision) {
    switch (decision.type) {
        case ApplicationLogoutDecisionType::deferred:
            addDiagnostic(CallingDiagnosticSeverity::warning, CallingDiagnosticCategory::registration,
                          QStringLiteral("Application logout after ") + decision.reason.value_or(QString()) +
                              QStringLiteral(" deferred until all live calls finish."));
            break;
        case ApplicationLogoutDecisionType::execute:
            // Not waited for: it may overlap later events, and the deferred policy keeps it single.
            runLogout(decision.reason.value_or(QStringLiteral("network recovery exhausted"))).ignore();
            break;
        case ApplicationLogoutDecisionType::none:
            break;
    }
}

async::Future<void> ApplicationCallingSession::runLogout(QString reason) {
    const auto self = shared_from_this();
    std::exception_ptr stopFailure;
    try {
        co_await client_.client->stopRegistration();
    } catch (...) {
        stopFailure = std::current_exception();
    }
    if (stopFailure) {
        addDiagnostic(
            CallingDiagnosticSeverity::error, CallingDiagnosticCategory::registration,
            QStringLiteral("Stopping SIP after ") + reason + QStringLiteral(" failed; logout continues."),
            stopFailure);
    }
    std::exception_ptr logoutFailure;
    try {
        co_await logoutAction_();
    } catch (...) {
        logoutFailure = std::current_exception();
    }
    if (logoutFailure) {
        registrationPolicy_.rearm();
        deferredPolicy_.allowAgain();
        addDiagnostic(CallingDiagnosticSeverity::error, CallingDiagnosticCategory::registration,
                      QStringLiteral("Application logout after ") + reason + QStringLiteral(" failed."),
                      logoutFailure);
    }
}

void ApplicationCallingSession::addDiagnostic(CallingDiagnosticSeverity severity,
                                              CallingDiagnosticCategory category, QString message,
                                              std::exception_ptr error) {
    CallingDiagnostic diagnostic{.occurredAt = scheduler_.now(),
                                 .severity = severity,
                                 .category = category,
                                 .message = std::move(message)};
    if (error) {
        diagnostic.error = async::errorText(error);
        diagnostic.stackTrace = async::stackTraceOf(error);
    }
    diagnostics_->add(diagnostic);
}

void ApplicationCallingSession::handleDiagnostic(const CallingDiagnostic &diagnostic) {
    diagnostics_->add(diagnostic);
    if (fileStore_) fileStore_->add(diagnostic);
    if (debugMode_) {
        const QByteArray line = debugLine(diagnostic).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
    }
}

void ApplicationCallingSession::recordDiagnostic(CallingDiagnostic diagnostic) {
    if (!diagnostics_) return;
    diagnostics_->add(diagnostic);
    if (fileStore_) fileStore_->add(diagnostic);
}

void ApplicationCallingSession::reportIssue(const VexoCallingIssue &issue) {
    if (issueBridge_) issueBridge_->report(issue);
}

async::Future<void> ApplicationCallingSession::pingRuntime() {
    if (closing_) co_return;
    const auto self = shared_from_this();
    diagnostics_->updateRuntimeState(runtime_->state(), true);
    std::exception_ptr failure;
    try {
        const CallingRuntimePing ping = co_await runtime_->ping();
        diagnostics_->recordRuntimePing(ping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        addDiagnostic(CallingDiagnosticSeverity::error, CallingDiagnosticCategory::runtime,
                      QStringLiteral("Calling runtime ping failed."), failure);
    }
    diagnostics_->updateRuntimeState(runtime_->state(), false);
}

async::Future<void> ApplicationCallingSession::close() {
    if (!closed_.isValid()) closed_ = runClose();
    return closed_;
}

async::Future<void> ApplicationCallingSession::runClose() {
    const auto self = shared_from_this();
    closing_ = true;
    registrationPolicy_.disarm();
    deferredPolicy_.reset();
    using Step = std::function<async::Future<void>()>;
    const auto done = [] { return async::Future<void>::completed(); };
    const std::vector<Step> steps{
        [this] { return eventSubscription_.cancel(); },
        [this] { return hub_.close(); },
        [this] { return managerAgentQueue_.idle(); },
        [this] { return sessionQueue_.idle(); },
        [this, done] { return issueBridge_ ? issueBridge_->dispose() : done(); },
        [this, done] {
            viewStateSubscription_.cancel().ignore();
            if (microphoneEnabled_) microphoneEnabled_->close();
            return done();
        },
        [this, done] { return controller_ ? controller_->dispose() : done(); },
        [this, done] { return client_.client ? client_.client->dispose() : done(); },
        [this] { return diagnosticsSubscription_.cancel(); },
        [this, done] { return runtime_ ? runtime_->dispose() : done(); },
        [this, done] { return fileStore_ ? fileStore_->dispose() : done(); },
    };
    std::exception_ptr first;
    for (const auto &step : steps) {
        try {
            co_await step();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    diagnostics_->dispose();
    if (first) std::rethrow_exception(first);
}

}  // namespace vexo
