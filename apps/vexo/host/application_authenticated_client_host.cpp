#include "apps/vexo/host/application_authenticated_client_host.h"

#include <QVBoxLayout>
#include <utility>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/host/workspace_host_notices.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/failures/client_failure.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "platform/errors/errors.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noProfile = u"No authenticated operator profile."_s;

const OperatorProfile &requireProfile(const std::optional<OperatorProfile> &profile) {
    if (!profile) throw StateError(noProfile);
    return *profile;
}

WorkspaceApiSessionOpener defaultApiSessionOpener(
    async::Scheduler &scheduler, std::shared_ptr<SingleFlightClientAccessTokenProvider> tokens) {
    return [&scheduler, tokens = std::move(tokens)](WorkspaceApiSessionRequest request) {
        return ApplicationApiSession::open(scheduler, tokens, std::move(request.knownProfile),
                                           std::move(request.configuration), request.generation,
                                           std::move(request.onPresenceRecovery),
                                           std::move(request.onPresenceExhausted));
    };
}

std::unique_ptr<ApplicationOperatorSipRecoveryCoordinator> defaultSipRecovery(
    CallingSession &session, bool paused, ClientOperatorStatusController &status) {
    auto *calling = dynamic_cast<ApplicationCallingSession *>(&session);
    if (!calling) return nullptr;
    return std::make_unique<ApplicationOperatorSipRecoveryCoordinator>(*calling, paused, status);
}

// The previous link's failure stays with whoever awaited it: the chain goes on.
async::Future<void> chainAfter(async::Future<void> previous, std::function<async::Future<void>()> step) {
    try {
        co_await previous;
    } catch (...) {
    }
    auto next = step();
    co_await next;
}

ClientOperatorStatusRetryPolicy statusRetryPolicy(const ClientRecoveryPolicy &recovery) {
    // Status writes ride on the API connection, so they give up when presence recovery does.
    return ClientOperatorStatusRetryPolicy({.maxAttempts = recovery.presenceRecoveryMaxAttempts,
                                            .initialDelay = recovery.initialDelay,
                                            .maxDelay = recovery.maxDelay,
                                            .backoffMultiplier = recovery.backoffMultiplier,
                                            .jitterRatio = recovery.jitterRatio});
}

}  // namespace

QList<ClientApplicationWorkspaceDestination> workspaceHostWorkspaces(const ApplicationAccessPolicy &granted) {
    const QStringList allowed = granted.workspaces();
    QList<ClientApplicationWorkspaceDestination> workspaces;
    for (const auto &[id, label] :
         {std::pair{u"operator"_s, u"Оператор"_s}, std::pair{u"supervisor"_s, u"Супервизор"_s}})
        if (allowed.contains(id)) workspaces.append({.id = id, .label = label, .icon = {}});
    return workspaces;
}

std::vector<ClientOperatorDestination> workspaceHostOperatorDestinations(
    const OperatorProfile &profile, std::shared_ptr<async::ValueNotifier<int>> sosUnread) {
    std::vector<ClientOperatorDestination> destinations{
        {.id = u"favorites"_s, .title = u"Избранные номера"_s},
        {.id = u"group-numbers"_s, .title = u"Групповые номера"_s},
        {.id = u"contacts"_s, .title = u"Контакты"_s},
        {.id = u"tasks"_s, .title = u"Задачи"_s},
        {.id = u"call-history"_s, .title = u"История вызовов"_s},
        {.id = u"statistics"_s, .title = u"Статистика"_s},
    };
    if (profile.queueAdmin())
        destinations.push_back({.id = u"sos"_s, .title = u"SOS сообщения"_s, .badge = std::move(sosUnread)});
    return destinations;
}

ApplicationAuthenticatedClientHost::ApplicationAuthenticatedClientHost(AuthenticatedClientHostInputs inputs,
                                                                       Options options, QWidget *parent)
    : AuthenticatedClientHost(parent),
      inputs_(std::move(inputs)),
      options_(std::move(options)),
      routeMemory_(navigation_, options_.routeModel),
      hotkeyHost_(nextOperatorHotkeyHostToken()),
      sosUnread_(std::make_shared<async::ValueNotifier<int>>(0)),
      sessionEnd_({.signOut = [this] { signOut().ignore(); },
                   .requestCallingLogout =
                       [this](const QString &reason) {
                           if (options_.requestCallingLogout)
                               options_.requestCallingLogout(reason);
                           else if (auto *calling = applicationCallingSessionController())
                               calling->requestLogout(reason);
                       }}) {
    const OperatorProfile &profile = requireProfile(options_.profile);
    startInactivityController(false);
    routeMemory_.record(inputs_.route);
    operatorStatus_ = std::make_unique<ClientOperatorStatusController>(
        options_.clock,
        ClientOperatorStatusCallbacks{
            .onFailure = alive_.guard([this](const VexoClientFailure &failure) {
                if (!disposed_ && inputs_.notificationCenter)
                    inputs_.notificationCenter->publishVexoClientFailure(failure);
            }),
            .onMandatoryStatusFailure =
                alive_.guard([this](ClientOperatorStatusIntentOwner owner, const VexoClientFailure &failure) {
                    handleMandatoryOperatorStatusFailure(clientEnumName(owner), failure.code());
                }),
            .onSipRegistrationWait = alive_.guard([this](const VexoClientFailure &failure) {
                if (!disposed_ && inputs_.notificationCenter)
                    inputs_.notificationCenter->add(operatorStatusSyncPendingDraft(failure));
            })});
    bindActivityReporter();
    if (inputs_.claimHotkeyHost) inputs_.claimHotkeyHost(hotkeyHost_);
    workspaces_ = workspaceHostWorkspaces(inputs_.grantedAccessPolicy);
    destinations_ = workspaceHostOperatorDestinations(profile, sosUnread_);
    if (!options_.openApiSession)
        options_.openApiSession = defaultApiSessionOpener(options_.clock, options_.accessTokenProvider);
    if (!options_.makeSipRecovery) options_.makeSipRecovery = defaultSipRecovery;
    listenToCallingSessions();
    syncSipRecovery().ignore();
    syncInactivityCallingSession();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_ = new WorkspaceHostScreen(*this, this));
    sessionStarted_ = startSession();
}

ApplicationAuthenticatedClientHost::~ApplicationAuthenticatedClientHost() {
    // The screen reads the host's controllers until its last page has written its memory.
    delete std::exchange(screen_, nullptr);
    dispose();
}

void ApplicationAuthenticatedClientHost::setRoute(const ClientApplicationRoute &route) {
    auto next = inputs_;
    next.route = route;
    updateInputs(std::move(next));
}

void ApplicationAuthenticatedClientHost::updateInputs(AuthenticatedClientHostInputs next) {
    if (disposed_) return;
    auto previous = std::exchange(inputs_, std::move(next));
    if (previous.hotkeyActivityReporter != inputs_.hotkeyActivityReporter) {
        if (previous.hotkeyActivityReporter) previous.hotkeyActivityReporter->unbind();
        bindActivityReporter();
    }
    if (previous.session != inputs_.session) {
        inactivity_->dispose();
        startInactivityController(callsLive());
    }
    if (previous.callingSessionController != inputs_.callingSessionController) {
        listenToCallingSessions();
        syncSipRecovery().ignore();
        syncInactivityCallingSession();
    }
    if (previous.accessPolicy.operator_() != inputs_.accessPolicy.operator_()) syncSipRecovery().ignore();
    if (previous.route != inputs_.route) routeMemory_.record(inputs_.route);
    if (screen_) screen_->refresh();
}

void ApplicationAuthenticatedClientHost::dispose() {
    if (disposed_) return;
    disposed_ = true;
    callingSessionListeners_.end();
    inactivitySubscription_.end();
    sessionEnd_.dispose();
    sipRecoveryPaused_ = true;
    if (auto coordinator = std::move(sipRecovery_)) {
        sipRecoverySession_.reset();
        coordinator->close().ignore();
    }
    if (inputs_.hotkeyActivityReporter) inputs_.hotkeyActivityReporter->unbind();
    if (inactivity_) inactivity_->dispose();
    sosUnread_->setValue(0);
    if (operatorStatus_) operatorStatus_->dispose();
    navigation_ = {};
    if (inputs_.onRecordingAccessChanged) inputs_.onRecordingAccessChanged(nullptr);
    // Closes the current session, and one still being opened once it arrives.
    apiSessions_.close().ignore();
}

ApplicationCallingSessionController *ApplicationAuthenticatedClientHost::applicationCallingSessionController()
    const {
    return dynamic_cast<ApplicationCallingSessionController *>(inputs_.callingSessionController.get());
}

void ApplicationAuthenticatedClientHost::handlePresenceExhausted() {
    requestLogout(u"presence recovery exhausted"_s);
}

void ApplicationAuthenticatedClientHost::handleMandatoryOperatorStatusFailure(const QString &ownerName,
                                                                              const QString &failureCode) {
    requestLogout(mandatoryOperatorStatusLogoutReason(ownerName, failureCode));
}

async::Future<bool> ApplicationAuthenticatedClientHost::prepareUpdate() {
    if (disposed_) co_return false;
    if (callsLive()) {
        if (inputs_.notificationCenter) inputs_.notificationCenter->add(updateCallsActiveDraft());
        co_return false;
    }
    auto *coordinator = inputs_.authCoordinator;
    auto signedOut = signOut();
    co_await signedOut;
    co_return !coordinator || coordinator->snapshot().phase == ClientAuthPhase::signedOut;
}

async::Future<ClientSettings> ApplicationAuthenticatedClientHost::applySettings(ClientSettings settings) {
    if (disposed_) co_return settings;
    const auto alive = alive_.token();
    const ClientSettings current =
        inputs_.settingsRepository ? inputs_.settingsRepository->settings().value() : ClientSettings();
    if (settings.network().source == current.network().source) {
        const auto session = apiSession();
        if (!(settings.managerAgent() == current.managerAgent()) && session && currentCallingSession()) {
            settings = settings.copyWith({.managerAgent = settings.managerAgent().applyServerPolicy(
                                              session->configuration().managerAgent())});
            auto reset = inputs_.callingSessionController->resetManagerAgentConfiguration();
            co_await reset;
        }
    } else {
        auto initialized = initializeSession(settings, std::nullopt, std::nullopt);
        settings = co_await initialized;
    }
    if (!alive || disposed_) co_return settings;
    if (inputs_.callingSessionController) {
        auto updated = inputs_.callingSessionController->updateAudioSignals(settings.audioSignals());
        co_await updated;
        if (!alive || disposed_) co_return settings;
    }
    if (inputs_.audioSignals) {
        auto updated = inputs_.audioSignals->updateConfiguration(settings.audioSignals());
        co_await updated;
    }
    co_return settings;
}

async::Future<void> ApplicationAuthenticatedClientHost::startSession() {
    const auto alive = alive_.token();
    std::exception_ptr error;
    try {
        if (!options_.configurationResolution)
            throw StateError(u"No authenticated configuration resolution."_s);
        requireProfile(options_.profile);
        auto *repository = inputs_.settingsRepository;
        auto initialized = initializeSession(repository ? repository->settings().value() : ClientSettings(),
                                             options_.configurationResolution, options_.profile);
        const ClientSettings settings = co_await initialized;
        if (!alive || disposed_) co_return;
        repository = inputs_.settingsRepository;
        if (repository && !(settings == repository->settings().value())) {
            auto saved = repository->save(settings);
            co_await saved;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error || !alive || disposed_ || !inputs_.notificationCenter) co_return;
    publishClientFailure(*inputs_.notificationCenter,
                         ClientFailure(u"session.initialize_failed"_s, ClientFailureSource::session,
                                       u"Не удалось запустить API-сессию."_s, u"session.initialize"_s,
                                       ClientFailureOptions::fromError(error)));
}

async::Future<ClientSettings> ApplicationAuthenticatedClientHost::initializeSession(
    ClientSettings settings, std::optional<ClientConfigurationResolution> resolution,
    std::optional<OperatorProfile> profile) {
    const auto alive = alive_.token();
    if (disposed_) co_return settings;
    if (!resolution) {
        if (!inputs_.configurationResolver) throw StateError(u"No configuration resolver."_s);
        auto resolving =
            inputs_.configurationResolver->resolve(settings.network(), settings.appliedConfiguration());
        resolution = co_await resolving;
        if (!alive || disposed_) co_return settings;
    }
    settings = settings.withAppliedConfiguration(resolution->configuration, resolution->appliedSnapshot);
    auto paused = pauseSipRecovery();
    co_await paused;
    if (!alive || disposed_) co_return settings;
    operatorStatus_->detachRepository();

    WorkspaceApiSessionOpener open = options_.openApiSession;
    auto factory = [this, open, configuration = resolution->configuration, profile](qint64 generation) {
        return open(
            {.generation = generation,
             .configuration = configuration,
             .knownProfile = profile,
             .onPresenceRecovery = alive_.guard([this](qint64 tagged, const PresenceRecoveryEvent &event) {
                 publishPresenceRecovery(tagged, event);
             }),
             .onPresenceExhausted =
                 alive_.guard([this](const PresenceRecoveryEvent &) { handlePresenceExhausted(); })});
    };
    std::exception_ptr error;
    try {
        auto replaced = apiSessions_.replaceSession(factory);
        co_await replaced;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // The session in use (the older one, or the new one when only closing the older failed)
        // carries on with its status repository and SIP recovery.
        const auto current = apiSessions_.snapshot().session;
        if (alive && !disposed_ && operatorAllowed() && current) {
            try {
                auto attached = attachOperatorStatusRepository(current);
                co_await attached;
            } catch (...) {
            }
            try {
                if (alive && !disposed_) {
                    auto resumed = resumeSipRecovery();
                    co_await resumed;
                }
            } catch (...) {
            }
        }
        std::rethrow_exception(error);
    }
    if (!alive || disposed_) co_return settings;

    const auto current = apiSessions_.snapshot().session;
    if (inputs_.onRecordingAccessChanged)
        inputs_.onRecordingAccessChanged(current ? current->services()->callRecordingAccessTokenProvider()
                                                 : nullptr);
    if (inputs_.callingSessionController)
        inputs_.callingSessionController
            ->attachDirectory(current ? current->services()->directoryRepository() : nullptr)
            .ignore();
    if (operatorAllowed() && current) {
        auto attached = attachOperatorStatusRepository(current);
        co_await attached;
        if (!alive || disposed_) co_return settings;
        auto resumed = resumeSipRecovery();
        co_await resumed;
    }
    if (!alive || disposed_) co_return settings;
    if (inputs_.callingSessionController) {
        auto reset = inputs_.callingSessionController->resetManagerAgentConfiguration();
        co_await reset;
        if (!alive || disposed_) co_return settings;
    }
    if (resolution->usedFallback && inputs_.notificationCenter)
        inputs_.notificationCenter->add(configurationFallbackDraft(
            resolution->appliedSnapshot.revision(),
            resolution->fallbackError ? std::optional(async::errorText(resolution->fallbackError))
                                      : std::nullopt,
            resolution->fallbackStackTrace));
    co_return settings;
}

async::Future<void> ApplicationAuthenticatedClientHost::attachOperatorStatusRepository(
    std::shared_ptr<ApplicationApiSession> session) {
    auto repository = session->operatorDependencies().statusRepository;
    auto attached = operatorStatus_->attachRepository(std::move(repository),
                                                      statusRetryPolicy(session->configuration().recovery()));
    co_await attached;
}

async::Future<void> ApplicationAuthenticatedClientHost::syncSipRecovery() {
    const auto alive = alive_.token();
    auto next = chainAfter(sipRecoveryChain_, [this, alive]() -> async::Future<void> {
        if (!alive) return async::Future<void>::completed();
        return sipRecoveryStep();
    });
    sipRecoveryChain_ = next;
    return next;
}

async::Future<void> ApplicationAuthenticatedClientHost::sipRecoveryStep() {
    const auto alive = alive_.token();
    auto session = currentCallingSession();
    if (!disposed_ && operatorAllowed() && session && sipRecovery_ && sipRecoverySession_ == session)
        co_return;
    if (auto old = std::move(sipRecovery_)) {
        sipRecoverySession_.reset();
        auto closed = old->close();
        co_await closed;
        if (!alive) co_return;
    }
    session = currentCallingSession();
    if (disposed_ || !operatorAllowed() || !session) co_return;
    sipRecovery_ = options_.makeSipRecovery(*session, sipRecoveryPaused_, *operatorStatus_);
    if (sipRecovery_) sipRecoverySession_ = session;
}

async::Future<void> ApplicationAuthenticatedClientHost::pauseSipRecovery() {
    const auto alive = alive_.token();
    sipRecoveryPaused_ = true;
    auto updated = syncSipRecovery();
    co_await updated;
    if (!alive || !sipRecovery_) co_return;
    auto paused = sipRecovery_->pause();
    co_await paused;
}

async::Future<void> ApplicationAuthenticatedClientHost::resumeSipRecovery() {
    const auto alive = alive_.token();
    sipRecoveryPaused_ = false;
    auto updated = syncSipRecovery();
    co_await updated;
    if (!alive || !sipRecovery_ || sipRecoverySession_ != currentCallingSession()) co_return;
    auto resumed = sipRecovery_->resume();
    co_await resumed;
}

void ApplicationAuthenticatedClientHost::publishPresenceRecovery(qint64 generation,
                                                                 const PresenceRecoveryEvent &event) {
    if (disposed_ || !inputs_.notificationCenter) return;
    if (auto draft = presenceRecoveryNoticeDraft(generation, event)) inputs_.notificationCenter->add(*draft);
}

std::shared_ptr<CallingSession> ApplicationAuthenticatedClientHost::currentCallingSession() const {
    return inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
}

void ApplicationAuthenticatedClientHost::startInactivityController(bool busy) {
    inactivity_ = std::make_unique<ClientInactivityController>(
        inputs_.session.idleTimeout, [this] { return performInactivityAction(); }, options_.clock);
    inactivity_->start(busy);
}

void ApplicationAuthenticatedClientHost::bindActivityReporter() {
    if (!inputs_.hotkeyActivityReporter) return;
    // Hotkey presses count like key presses, however often they come.
    inputs_.hotkeyActivityReporter->bind(alive_.guard([this] {
        if (!disposed_ && inactivity_) inactivity_->reportActivity(/*force=*/true);
    }));
}

void ApplicationAuthenticatedClientHost::listenToCallingSessions() {
    callingSessionListeners_.end();
    if (!inputs_.callingSessionController) return;
    inputs_.callingSessionController->sessions().listen(
        callingSessionListeners_, alive_.guard([this](const std::shared_ptr<CallingSession> &) {
            if (disposed_) return;
            syncSipRecovery().ignore();
            syncInactivityCallingSession();
        }));
}

void ApplicationAuthenticatedClientHost::syncInactivityCallingSession() {
    if (disposed_) return;
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    if (session == inactivitySession_) return;
    inactivitySubscription_.end();
    inactivitySession_ = session;
    if (!session) {
        inactivity_->setBusy(false);
        sessionEnd_.setCallsLive(false);
        return;
    }
    const bool live = !session->controllerEvents().viewState().calls.empty();
    inactivity_->setBusy(live);
    sessionEnd_.setCallsLive(live);
    std::weak_ptr<CallingSession> watched = session;
    session->controllerEvents().viewStates().listen(
        inactivitySubscription_, alive_.guard([this, watched](const VexoCallingViewState &state) {
            if (disposed_ || watched.lock() != inactivitySession_) return;
            const bool busy = !state.calls.empty();
            inactivity_->setBusy(busy);
            sessionEnd_.setCallsLive(busy);
        }));
}

void ApplicationAuthenticatedClientHost::requestLogout(const QString &reason) {
    if (disposed_) return;
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    bool hasLogoutAction = false;
    if (session && options_.hasLogoutAction)
        hasLogoutAction = options_.hasLogoutAction(*session);
    else if (auto *calling = dynamic_cast<const ApplicationCallingSession *>(session.get()))
        hasLogoutAction = calling->hasLogoutAction();
    sessionEnd_.request(reason, {.exists = session != nullptr, .hasLogoutAction = hasLogoutAction},
                        callsLive());
}

async::Future<void> ApplicationAuthenticatedClientHost::signOut() {
    if (options_.signOut) return options_.signOut();
    if (inputs_.authCoordinator) return inputs_.authCoordinator->signOut();
    return async::Future<void>::completed();
}

bool ApplicationAuthenticatedClientHost::callsLive() const {
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    return session && !session->controllerEvents().viewState().calls.empty();
}

async::Future<void> ApplicationAuthenticatedClientHost::performInactivityAction() {
    if (disposed_) co_return;
    const bool closeApp =
        options_.inactivityAction && options_.inactivityAction() == ClientDesktopInactivityAction::closeApp;
    const auto alive = alive_.token();
    if (inputs_.notificationCenter)
        inputs_.notificationCenter->add(inactivityNoticeDraft(closeApp, inputs_.session.idleTimeout));
    if (auto *history = inputs_.notificationHistory) {
        auto flushed = history->flush();
        co_await flushed;
        if (!alive) co_return;
    }
    // The root drops this host once signed out: nothing of it is touched afterwards.
    auto close = options_.closeApplicationWindow;
    auto signedOut = signOut();
    co_await signedOut;
    if (closeApp && close) {
        auto closed = close();
        co_await closed;
    }
}

}  // namespace vexo
