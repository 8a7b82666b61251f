#include "apps/vexo/host/application_authenticated_client_host.h"

#include <QIcon>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/files/export_overwrite_dialog.h"
#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "apps/vexo/files/qt_application_file_dialogs.h"
#include "apps/vexo/host/workspace_host_close_guard.h"
#include "apps/vexo/host/workspace_host_notices.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/host/workspace_supervisor_status_path.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_runtime_adapter.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/failures/client_failure.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/vexo_operator_sos_transport.h"
#include "client_operator/spy/client_operator_spy_calling_port.h"
#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_preview_overlay.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "platform/errors/errors.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noProfile = u"No authenticated operator profile."_s;

const OperatorProfile &requireProfile(const std::optional<OperatorProfile> &profile) {
    if (!profile) throw StateError(noProfile);
    return *profile;
}

ApplicationAuthenticatedClientHost::Options withSupervisorRouteModel(
    ApplicationAuthenticatedClientHost::Options options) {
    if (!options.routeModel)
        options.routeModel = std::make_shared<const ClientSupervisorWorkspaceRouteModel>();
    return options;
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
    // The switcher tints its icons in the label's colour; drawn at twice the size for dense screens.
    const auto icon = [](char16_t glyph) { return QIcon(VexoIcon::pixmap(glyph, 16, Qt::black, 2.0)); };
    for (const auto &[id, label, glyph] :
         {std::tuple{u"operator"_s, u"Оператор"_s, VexoIcon::call},
          std::tuple{u"supervisor"_s, u"Супервизор"_s, VexoIcon::consultation}})
        if (allowed.contains(id)) workspaces.append({.id = id, .label = label, .icon = icon(glyph)});
    return workspaces;
}

std::vector<ClientOperatorDestination> workspaceHostOperatorDestinations(
    const OperatorProfile &profile, std::shared_ptr<async::ValueNotifier<int>> sosUnread) {
    std::vector<ClientOperatorDestination> destinations{
        {.id = u"favorites"_s, .title = u"Избранные номера"_s, .icon = VexoIcon::favoriteStar},
        {.id = u"group-numbers"_s, .title = u"Групповые номера"_s, .icon = VexoIcon::consultation},
        {.id = u"contacts"_s, .title = u"Контакты"_s, .icon = VexoIcon::person},
        {.id = u"tasks"_s, .title = u"Задачи"_s, .icon = VexoIcon::taskList},
        {.id = u"call-history"_s, .title = u"История вызовов"_s, .icon = VexoIcon::history},
        {.id = u"statistics"_s, .title = u"Статистика"_s, .icon = VexoIcon::chart},
    };
    if (profile.queueAdmin())
        destinations.push_back({.id = u"sos"_s,
                                .title = u"SOS сообщения"_s,
                                .icon = VexoIcon::sos,
                                .badge = std::move(sosUnread)});
    return destinations;
}

ApplicationAuthenticatedClientHost::ApplicationAuthenticatedClientHost(AuthenticatedClientHostInputs inputs,
                                                                       Options options, QWidget *parent)
    : AuthenticatedClientHost(parent),
      inputs_(std::move(inputs)),
      options_(withSupervisorRouteModel(std::move(options))),
      routeMemory_(navigation_, options_.routeModel),
      snapshotCache_(options_.clock),
      historySnapshotCache_(options_.clock, 2, 10'002),
      inactivity_(options_.clock, {.onIdle = [this] { return performInactivityAction(); },
                                   .onCallsLive = [this](bool live) { sessionEnd_.setCallsLive(live); }}),
      hotkeyHost_(nextOperatorHotkeyHostToken()),
      sosUnread_(std::make_shared<async::ValueNotifier<int>>(0)),
      sessionEnd_({.signOut = [this] { signOut().ignore(); },
                   .requestCallingLogout =
                       [this](const QString &reason) {
                           if (options_.requestCallingLogout)
                               options_.requestCallingLogout(reason);
                           else if (auto calling = applicationCallingSessionController())
                               calling->requestLogout(reason);
                       }}),
      sipRecovery_({.session = [this] { return currentCallingSession(); },
                    .wanted = [this] { return !disposed_ && operatorAllowed(); },
                    .make =
                        [this](CallingSession &session, bool paused) {
                            return options_.makeSipRecovery(session, paused, *operatorStatus_);
                        }}),
      callWorkflow_(
          {.build = [this](const CallingKey &key) { return buildCallWorkflow(key); },
           .dispose = [](std::shared_ptr<ClientOperatorCallWorkflow> workflow) { workflow->dispose(); }}),
      sos_({.build = [this](const CallingKey &key) { return buildSos(key); },
            .dispose =
                [this](std::unique_ptr<ClientOperatorSosController> sos) {
                    sosListener_.end();
                    sos->dispose();
                }}),
      spy_({.build = [this](const SpyKey &key) { return buildSpy(key); },
            .dispose = [this](std::shared_ptr<ClientOperatorSpyController> spy) { endSpy(std::move(spy)); }}),
      supervisorStatus_(
          {.build = [this](const SupervisorStatusKey &key) { return buildSupervisorStatus(key); },
           .dispose =
               [](std::unique_ptr<ApplicationSupervisorStatusCoordinator> coordinator) {
                   coordinator->close().ignore();
               }}) {
    const OperatorProfile &profile = requireProfile(options_.profile);
    // The builds that report crashes are the Windows client's, so the tag names that platform.
    if (inputs_.setCrashReportTag)
        inputs_.setCrashReportTag(QStringLiteral("app.platform"), QStringLiteral("windows"));
    inactivity_.restart(inputs_.session.idleTimeout, false);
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
    acquireHotkeyLease();
    if (inputs_.claimHotkeyHost) inputs_.claimHotkeyHost(hotkeyHost_);
    const auto alive = alive_.token();
    directoryActions_ = {.preview = alive_.guard([this](const ClientOperatorDirectoryTarget &target) {
                             previewDirectoryTarget(target);
                         }),
                         .call =
                             [this, alive](const ClientOperatorDirectoryTarget &target) {
                                 return alive ? callDirectoryTarget(target)
                                              : async::Future<void>::completed();
                             },
                         .listenIn =
                             [this, alive](const ClientOperatorDirectoryTarget &target) {
                                 return alive ? spyDirectoryTarget(target) : async::Future<void>::completed();
                             }};
    workspaces_ = workspaceHostWorkspaces(inputs_.grantedAccessPolicy);
    destinations_ = workspaceHostOperatorDestinations(profile, sosUnread_);
    if (!options_.openApiSession)
        options_.openApiSession = defaultApiSessionOpener(options_.clock, options_.accessTokenProvider);
    if (!options_.makeSipRecovery) options_.makeSipRecovery = defaultSipRecovery;
    listenToCallingSessions();
    if (options_.applicationWindow)
        closeGuard_ = new WorkspaceHostCloseGuard(
            options_.applicationWindow, [this] { return liveCallCount(); }, this);
    apiSessions_.snapshots().listen(apiSessionListener_, alive_.guard([this](const ApiSessions::Snapshot &) {
        syncSupervisorStatusCoordinator();
    }));
    syncCallingWorkflow();
    inactivity_.follow(currentCallingSession());
    syncSupervisorStatusCoordinator();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_ = new WorkspaceHostScreen(*this, this));
    if (options_.supervisor) screen_->setServices({.supervisor = options_.supervisor});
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

bool ApplicationAuthenticatedClientHost::handleBackRequest() {
    if (disposed_ || screen_ == nullptr) return false;
    return screen_->handleBackRequest();
}

void ApplicationAuthenticatedClientHost::updateInputs(AuthenticatedClientHostInputs next) {
    if (disposed_) return;
    auto previous = std::exchange(inputs_, std::move(next));
    if (previous.hotkeyActivityReporter != inputs_.hotkeyActivityReporter) {
        if (previous.hotkeyActivityReporter) previous.hotkeyActivityReporter->unbind();
        bindActivityReporter();
    }
    if (previous.hotkeyController != inputs_.hotkeyController) {
        releaseHotkeyLease();
        acquireHotkeyLease();
        hotkeyRuntime_.reset();
        setHotkeyRuntimeAttached(false);
        attachHotkeyRuntime();
    }
    if (previous.session != inputs_.session) {
        inactivity_.restart(inputs_.session.idleTimeout, callsLive());
    }
    if (previous.callingSessionController != inputs_.callingSessionController) {
        listenToCallingSessions();
        syncCallingWorkflow();
        inactivity_.follow(currentCallingSession());
    }
    if (previous.accessPolicy.operator_() != inputs_.accessPolicy.operator_()) {
        syncCallingWorkflow();
        sipRecovery_.sync().ignore();
    }
    if (previous.route != inputs_.route) routeMemory_.record(inputs_.route);
    syncSupervisorStatusCoordinator();
    if (screen_) screen_->refresh();
}

void ApplicationAuthenticatedClientHost::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (closeGuard_) closeGuard_->dispose();
    callingSessionListeners_.end();
    apiSessionListener_.end();
    supervisorStatus_.dispose();
    inactivity_.stopFollowing();
    sessionEnd_.dispose();
    sipRecovery_.dispose();
    releaseHotkeyLease();
    hotkeyRuntime_.reset();
    setHotkeyRuntimeAttached(false);
    if (inputs_.hotkeyActivityReporter) inputs_.hotkeyActivityReporter->unbind();
    inactivity_.dispose();
    disposeSpyController();
    // The colleague's preview must not stay over the sign-in view.
    hideShownPreview();
    disposeCallWorkflow();
    sosUnread_->setValue(0);
    if (operatorStatus_) operatorStatus_->dispose();
    navigation_ = {};
    pageState_ = MemoryClientPageStateStore();
    snapshotCache_.clear();
    historySnapshotCache_.clear();
    if (inputs_.onRecordingAccessChanged) inputs_.onRecordingAccessChanged(nullptr);
    // Closes the current session, and one still being opened once it arrives.
    apiSessions_.close().ignore();
    if (sosStore_) sosStore_->close().ignore();
    disposal_.cancel();
}

std::shared_ptr<ApplicationCallingSessionController>
ApplicationAuthenticatedClientHost::applicationCallingSessionController() const {
    return std::dynamic_pointer_cast<ApplicationCallingSessionController>(inputs_.callingSessionController);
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
    disposeSpyController();
    auto paused = sipRecovery_.pause();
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
                    auto resumed = sipRecovery_.resume();
                    co_await resumed;
                }
            } catch (...) {
            }
        }
        std::rethrow_exception(error);
    }
    if (!alive || disposed_) co_return settings;

    const auto current = apiSessions_.snapshot().session;
    if (current) {
        snapshotCache_.retainGeneration(static_cast<int>(current->generation()));
        historySnapshotCache_.retainGeneration(static_cast<int>(current->generation()));
    } else {
        snapshotCache_.clear();
        historySnapshotCache_.clear();
    }
    if (inputs_.onRecordingAccessChanged)
        inputs_.onRecordingAccessChanged(current ? current->services()->callRecordingAccessTokenProvider()
                                                 : nullptr);
    if (inputs_.callingSessionController)
        inputs_.callingSessionController
            ->attachDirectory(current ? current->services()->directoryRepository() : nullptr)
            .ignore();
    syncSpyController();
    if (screen_) screen_->refresh();
    if (operatorAllowed() && current) {
        auto attached = attachOperatorStatusRepository(current);
        co_await attached;
        if (!alive || disposed_) co_return settings;
        auto resumed = sipRecovery_.resume();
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

void ApplicationAuthenticatedClientHost::publishPresenceRecovery(qint64 generation,
                                                                 const PresenceRecoveryEvent &event) {
    if (disposed_ || !inputs_.notificationCenter) return;
    if (auto draft = presenceRecoveryNoticeDraft(generation, event)) inputs_.notificationCenter->add(*draft);
}

std::shared_ptr<CallingSession> ApplicationAuthenticatedClientHost::currentCallingSession() const {
    return inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
}

void ApplicationAuthenticatedClientHost::syncCallingWorkflow() {
    if (disposed_) return;
    sipRecovery_.sync().ignore();
    const CallingKey key{.session = currentCallingSession(), .operatorWorkspace = operatorAllowed()};
    if (key == callWorkflow_.key()) return;
    detachHotkeyRuntime();
    disposeCallWorkflow();
    callWorkflow_.refresh(key);
    attachHotkeyRuntime();
    if (sos_.refresh(key) && sos_.get()) {
        sos_.get()->changes().listen(sosListener_, alive_.guard([this](std::monostate) { syncSosUnread(); }));
        syncSosUnread();
    }
    syncSpyController();
    if (screen_) screen_->refresh();
}

std::shared_ptr<ClientOperatorCallWorkflow> ApplicationAuthenticatedClientHost::buildCallWorkflow(
    const CallingKey &key) {
    auto *calling = dynamic_cast<ApplicationCallingSession *>(key.session.get());
    if (!calling || !key.operatorWorkspace) return nullptr;
    const OperatorProfile &profile = requireProfile(options_.profile);
    return std::make_shared<ClientOperatorCallWorkflow>(
        options_.clock, calling->callingController(), *operatorStatus_, profile.userId(),
        profile.postProcessing(),
        ClientOperatorCallWorkflowCallbacks{
            .onIssue = alive_.guard(
                [this](const ClientOperatorCallWorkflowIssue &issue) { publishCallWorkflowIssue(issue); }),
            .onRemoteStatusChange = alive_.guard([this](const ClientOperatorRemoteStatusChange &change) {
                publishRemoteStatusChange(change);
            }),
            .onSignOut = [this, alive = alive_.token()](OperatorWorkStatus) {
                return alive ? signOut() : async::Future<void>::completed();
            }});
}

std::unique_ptr<ClientOperatorSosController> ApplicationAuthenticatedClientHost::buildSos(
    const CallingKey &key) {
    auto *calling = dynamic_cast<ApplicationCallingSession *>(key.session.get());
    if (!calling || !key.operatorWorkspace) return nullptr;
    const OperatorProfile &profile = requireProfile(options_.profile);
    if (!sosStore_) sosStore_ = std::make_unique<MemoryOperatorSosChatStore>();
    return std::make_unique<ClientOperatorSosController>(
        profile.managerId(),
        alive_.guard([this](const VexoClientFailure &failure) { publishFailure(failure); }), profile.userId(),
        *sosStore_, std::make_unique<VexoOperatorSosTransport>(calling->callingController()));
}

void ApplicationAuthenticatedClientHost::acquireHotkeyLease() {
    if (!inputs_.hotkeyController) return;
    if (options_.acquireHotkeyLease) {
        hotkeyLease_ = options_.acquireHotkeyLease(*inputs_.hotkeyController);
    } else if (auto *hotkeys =
                   dynamic_cast<ApplicationOperatorHotkeyController *>(inputs_.hotkeyController)) {
        hotkeyLease_ = hotkeys->controller()->acquireRuntimeLease();
    }
}

void ApplicationAuthenticatedClientHost::releaseHotkeyLease() {
    if (auto lease = std::exchange(hotkeyLease_, std::nullopt)) lease->release();
}

void ApplicationAuthenticatedClientHost::detachHotkeyRuntime() {
    if (hotkeyLease_) hotkeyLease_->detachRuntime();
    hotkeyRuntime_.reset();
    setHotkeyRuntimeAttached(false);
}

void ApplicationAuthenticatedClientHost::attachHotkeyRuntime() {
    auto *calling = dynamic_cast<ApplicationCallingSession *>(callWorkflow_.key().session.get());
    if (hotkeyRuntime_ || !hotkeyLease_ || !calling || !callWorkflow_.get()) return;
    auto adapter = std::make_shared<ApplicationOperatorHotkeyRuntimeAdapter>(calling->callingController(),
                                                                             *callWorkflow_.get());
    // A lease superseded by another host's refuses; this host then lends nothing.
    if (!hotkeyLease_->attachRuntime(adapter)) return;
    hotkeyRuntime_ = std::move(adapter);
    setHotkeyRuntimeAttached(true);
}

void ApplicationAuthenticatedClientHost::setHotkeyRuntimeAttached(bool attached) {
    if (attached == hotkeyRuntimeAttached_) return;
    hotkeyRuntimeAttached_ = attached;
    if (inputs_.setHotkeyRuntimeAvailability) inputs_.setHotkeyRuntimeAvailability(hotkeyHost_, attached);
}

void ApplicationAuthenticatedClientHost::disposeCallWorkflow() {
    callWorkflow_.dispose();
    sos_.dispose();
}

void ApplicationAuthenticatedClientHost::hideShownPreview() {
    const auto shown = shownPreview_.lock();
    shownPreview_.reset();
    const auto &snapshot = overlay().snapshot();
    if (shown && snapshot.visible && snapshot.data == shown) overlay().hide();
}

void ApplicationAuthenticatedClientHost::syncSosUnread() {
    if (disposed_) return;
    sosUnread_->setValue(sos_.get() ? sos_.get()->snapshot().unreadCount() : 0);
}

void ApplicationAuthenticatedClientHost::syncSpyController() {
    if (disposed_) return;
    if (!spy_.refresh({.api = apiSession(), .session = currentCallingSession()}) || !spy_.get()) return;
    spy_.get()->states().listen(spyListener_, alive_.guard([this](const ClientOperatorSpyState &state) {
        handleSpyStateChanged(state);
    }));
}

std::shared_ptr<ClientOperatorSpyController> ApplicationAuthenticatedClientHost::buildSpy(const SpyKey &key) {
    auto *calling = dynamic_cast<ApplicationCallingSession *>(key.session.get());
    if (!operatorAllowed() || !key.api || !calling) return nullptr;
    return std::make_shared<ClientOperatorSpyController>(
        std::make_shared<VexoClientOperatorSpyCallingPort>(calling->callingController()),
        key.api->operatorDependencies().monitorCallsRepository,
        alive_.guard([this](const VexoClientFailure &failure) { publishFailure(failure); }));
}

void ApplicationAuthenticatedClientHost::endSpy(std::shared_ptr<ClientOperatorSpyController> spy) {
    if (overlayShowsPreviewOf(spy)) overlay().hide();
    spyListener_.end();
    if (spy->state().callId()) spy->end().ignore();
    spy->dispose();
}

void ApplicationAuthenticatedClientHost::disposeSpyController() {
    spy_.dispose();
}

void ApplicationAuthenticatedClientHost::handleSpyStateChanged(const ClientOperatorSpyState &state) {
    const auto &spy = spy_.get();
    if (disposed_ || !spy) return;
    const bool shown = overlayShowsPreviewOf(spy);
    if (state.phase() != ClientOperatorSpyPhase::preview && shown) {
        overlay().hide();
    } else if (state.phase() == ClientOperatorSpyPhase::preview && !shown) {
        // Back in the preview with nobody looking (a start that failed after the preview made way
        // for the call): the preview's polling must not go on unseen.
        spy->closePreview();
    }
}

bool ApplicationAuthenticatedClientHost::overlayShowsPreviewOf(
    const std::shared_ptr<ClientOperatorSpyController> &spy) const {
    const auto &snapshot = overlay().snapshot();
    const auto *preview = dynamic_cast<const ClientOperatorSpyPreviewOverlayData *>(snapshot.data.get());
    return snapshot.visible && preview && preview->controller == spy;
}

VexoCallOverlayController &ApplicationAuthenticatedClientHost::overlay() const {
    return options_.overlay ? *options_.overlay : VexoCallOverlayController::instance();
}

std::shared_ptr<ApplicationCallingSession> ApplicationAuthenticatedClientHost::applicationCallingSession()
    const {
    return std::dynamic_pointer_cast<ApplicationCallingSession>(currentCallingSession());
}

bool ApplicationAuthenticatedClientHost::canStartCall() const {
    const auto session = applicationCallingSession();
    return session && session->callingController().viewState().actions.canStartCall;
}

void ApplicationAuthenticatedClientHost::previewDirectoryTarget(const ClientOperatorDirectoryTarget &target) {
    if (disposed_) return;
    const QString number = target.number ? target.number->trimmed() : QString();
    auto data = std::make_shared<VexoCallPreviewOverlayData>();
    data->title = target.title;
    data->subtitle = number;
    data->canCall = operatorAllowed() && !number.isEmpty() && canStartCall();
    data->onCall = alive_.guard([this, target] {
        if (disposed_) return;
        overlay().hide();
        callDirectoryTarget(target).ignore();
    });
    shownPreview_ = data;
    overlay().show({.data = std::move(data),
                    .size = QSizeF(360, 250),
                    .title = u"Новый вызов"_s,
                    .tone = VexoCallOverlayTone::accent});
}

async::Future<void> ApplicationAuthenticatedClientHost::callDirectoryTarget(
    ClientOperatorDirectoryTarget target) {
    if (disposed_) co_return;
    const QString number = target.number ? target.number->trimmed() : QString();
    const auto controller = applicationCallingSessionController();
    const auto session = applicationCallingSession();
    if (!operatorAllowed() || number.isEmpty() || !controller || !session ||
        !session->callingController().viewState().actions.canStartCall) {
        publishDirectoryActionIssue(u"operator.directory.call_unavailable"_s,
                                    number.isEmpty() ? u"Для выбранной записи не указан номер телефона."_s
                                                     : u"Телефония сейчас не готова к новому вызову."_s);
        co_return;
    }
    const auto alive = alive_.token();
    std::exception_ptr error;
    try {
        auto building = controller->buildOutgoingCallIntent(number);
        VexoOutgoingCallIntent intent = co_await building;
        auto started = session->callingController().startOutgoingCall(std::move(intent));
        co_await started;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error || !alive || disposed_) co_return;
    publishDirectoryActionIssue(u"operator.directory.call_failed"_s,
                                u"Не удалось начать вызов на номер "_s + number + u"."_s, error);
}

async::Future<void> ApplicationAuthenticatedClientHost::spyDirectoryTarget(
    ClientOperatorDirectoryTarget target) {
    if (disposed_) co_return;
    const auto &spy = spy_.get();
    const ClientOperatorSpyPhase phase = spy ? spy->state().phase() : ClientOperatorSpyPhase::idle;
    const bool busy = phase == ClientOperatorSpyPhase::connecting ||
                      phase == ClientOperatorSpyPhase::active || phase == ClientOperatorSpyPhase::ending;
    const QStringList &departments = requireProfile(options_.profile).spyDepartmentIds();
    const bool allowed = canListenIn(target, QSet<QString>(departments.begin(), departments.end()));
    if (!operatorAllowed() || !spy || !spy_.key().api || !allowed || busy) {
        publishDirectoryActionIssue(u"operator.directory.spy_unavailable"_s,
                                    busy ? u"Прослушивание уже запускается или активно."_s
                                    : allowed ? u"Телефония сейчас не готова к подключению к разговору."_s
                                              : u"Для выбранного пользователя прослушивание недоступно."_s);
        co_return;
    }
    auto data = std::make_shared<ClientOperatorSpyPreviewOverlayData>();
    data->controller = spy;
    data->directory = spy_.key().api->operatorDependencies().directory;
    std::weak_ptr<ClientOperatorSpyController> weak = spy;
    // Shown before the preview opens, so that the preview finds itself looked at.
    overlay().show({.data = std::move(data),
                    .size = QSizeF(460, 430),
                    .title = u"Суфлирование"_s,
                    .tone = VexoCallOverlayTone::accent,
                    .onCloseRequested = [weak] {
                        if (auto preview = weak.lock()) preview->closePreview();
                    }});
    spy->openPreview(ClientOperatorSpyTarget(target.id, target.title, target.number));
}

void ApplicationAuthenticatedClientHost::publishDirectoryActionIssue(const QString &code,
                                                                     const QString &message,
                                                                     std::exception_ptr error) {
    if (disposed_ || !inputs_.notificationCenter) return;
    VexoNotificationDetails details;
    std::optional<QString> stackTrace;
    if (error) {
        details.set(u"error"_s, async::errorText(error));
        stackTrace = async::stackTraceOf(error);
    }
    inputs_.notificationCenter->add(VexoNotificationDraft(
        code, message, u"operator.directory.call_action"_s, VexoNotificationSeverity::warning,
        VexoNotificationSource::sip,
        {.fallbackTitle = u"Телефония"_s, .stackTrace = stackTrace, .details = std::move(details)}));
}

void ApplicationAuthenticatedClientHost::publishCallWorkflowIssue(
    const ClientOperatorCallWorkflowIssue &issue) {
    if (disposed_ || !issue.userVisible || !inputs_.notificationCenter) return;
    VexoNotificationDetails details;
    if (issue.detail) details.set(u"error"_s, *issue.detail);
    inputs_.notificationCenter->add(
        VexoNotificationDraft(issue.code, issue.message, u"operator.call_workflow"_s,
                              VexoNotificationSeverity::warning, VexoNotificationSource::other,
                              {.fallbackTitle = u"Статус оператора"_s,
                               .stackTrace = issue.stackTrace,
                               .details = std::move(details)}));
}

void ApplicationAuthenticatedClientHost::publishRemoteStatusChange(
    const ClientOperatorRemoteStatusChange &change) {
    if (disposed_ || !inputs_.notificationCenter) return;
    std::optional<DirectorySnapshot> directory;
    if (const auto session = apiSession(); session && session->services()->isOpen())
        directory = session->services()->directoryRepository()->snapshot();
    const QColor color = VexoOperatorStatusCatalog::colorOf(change.status, VexoTheme::of(this));
    inputs_.notificationCenter->add(
        change.toNotificationDraft(directory ? &*directory : nullptr, color.rgba()));
}

void ApplicationAuthenticatedClientHost::syncSupervisorStatusCoordinator() {
    if (disposed_) return;
    const auto api = apiSession();
    const auto session = currentCallingSession();
    auto *calling = dynamic_cast<ApplicationCallingSession *>(session.get());
    const QString managerId = requireProfile(options_.profile).userId().trimmed();
    const bool wanted =
        inputs_.accessPolicy.supervisor() && operatorAllowed() && api && calling && !managerId.isEmpty();
    supervisorStatus_.refresh({.api = api, .session = session, .managerId = managerId, .wanted = wanted});
}

std::unique_ptr<ApplicationSupervisorStatusCoordinator>
ApplicationAuthenticatedClientHost::buildSupervisorStatus(const SupervisorStatusKey &key) {
    if (!key.wanted) return nullptr;
    auto *calling = dynamic_cast<ApplicationCallingSession *>(key.session.get());
    const std::weak_ptr<ApplicationApiSession> builtFor = key.api;
    const std::weak_ptr<CallingSession> builtOn = key.session;
    return ApplicationSupervisorStatusCoordinator::forCallingController(
        calling->callingController(), key.managerId,
        alive_.guard(
            [this, builtFor, builtOn](const ApplicationSupervisorStatusAcknowledgement &acknowledgement) {
                publishAcknowledgement(acknowledgement, builtFor.lock(), builtOn.lock());
            }),
        *key.api->supervisorDependencies().departments);
}

void ApplicationAuthenticatedClientHost::publishAcknowledgement(
    const ApplicationSupervisorStatusAcknowledgement &acknowledgement,
    const std::shared_ptr<ApplicationApiSession> &api, const std::shared_ptr<CallingSession> &session) {
    // An answer to a coordinator made for sessions since replaced is nobody's business any more.
    if (disposed_ || !inputs_.notificationCenter || !api || api != supervisorStatus_.key().api ||
        session != supervisorStatus_.key().session)
        return;
    const QString &userId = acknowledgement.command.userId();
    std::optional<QString> name;
    if (api->services()->isOpen()) {
        const DirectorySnapshot directory = api->services()->directoryRepository()->snapshot();
        if (const auto *user = directory.users().find(userId)) name = user->name;
    }
    inputs_.notificationCenter->add(acknowledgementNoticeDraft(
        acknowledgementOperatorLabel(userId, name), acknowledgement.event.message.body.value_or(QString()),
        acknowledgement.requestId));
}

async::Future<VexoClientResult<void>> ApplicationAuthenticatedClientHost::changeSupervisorUserStatus(
    qint64 sessionKey, SupervisorUserStatusCommand command) {
    const auto &snapshot = apiSessions_.snapshot();
    return vexo::changeSupervisorUserStatus(
        {.disposed = disposed_,
         .opening = snapshot.opening,
         .generation = snapshot.session ? std::optional(snapshot.session->generation()) : std::nullopt,
         .coordinator = supervisorStatus_.get().get()},
        sessionKey, std::move(command));
}

IoApplicationLocalFileGateway &ApplicationAuthenticatedClientHost::localFiles() {
    if (!localFiles_) {
        ApplicationFileDialogs *dialogs = options_.fileDialogs;
        if (!dialogs) {
            ownFileDialogs_ = std::make_unique<QtApplicationFileDialogs>(this);
            dialogs = ownFileDialogs_.get();
        }
        localFiles_ = std::make_unique<IoApplicationLocalFileGateway>(
            *dialogs, [this, alive = alive_.token()](QString path) {
                return alive ? confirmExportOverwrite(std::move(path))
                             : async::Future<bool>::completed(false);
            });
    }
    return *localFiles_;
}

async::Future<bool> ApplicationAuthenticatedClientHost::confirmExportOverwrite(QString path) {
    if (disposed_) co_return false;
    const auto alive = alive_.token();
    auto answer = ExportOverwriteDialog::ask(QPointer<QWidget>(this), std::move(path));
    const bool replace = co_await answer;
    co_return replace &&alive && !disposed_;
}

void ApplicationAuthenticatedClientHost::publishFailure(const VexoClientFailure &failure) {
    if (!disposed_ && inputs_.notificationCenter)
        inputs_.notificationCenter->publishVexoClientFailure(failure);
}

void ApplicationAuthenticatedClientHost::bindActivityReporter() {
    if (!inputs_.hotkeyActivityReporter) return;
    // Hotkey presses count like key presses, however often they come.
    inputs_.hotkeyActivityReporter->bind(alive_.guard([this] {
        if (auto *controller = inactivity_.controller(); !disposed_ && controller)
            controller->reportActivity(/*force=*/true);
    }));
}

void ApplicationAuthenticatedClientHost::listenToCallingSessions() {
    callingSessionListeners_.end();
    if (!inputs_.callingSessionController) return;
    inputs_.callingSessionController->sessions().listen(
        callingSessionListeners_, alive_.guard([this](const std::shared_ptr<CallingSession> &) {
            if (disposed_) return;
            // A session that starts or is replaced after the host gets its own workflow, SOS and
            // listen-in (the workflow's sync brings the SIP recovery along).
            syncCallingWorkflow();
            inactivity_.follow(currentCallingSession());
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
    return liveCallCount() > 0;
}

int ApplicationAuthenticatedClientHost::liveCallCount() const {
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    return session ? static_cast<int>(session->controllerEvents().viewState().calls.size()) : 0;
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
