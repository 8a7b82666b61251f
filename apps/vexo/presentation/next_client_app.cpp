#include "apps/vexo/presentation/next_client_app.h"

#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/vexo/presentation/application_presentation_host.h"
#include "apps/vexo/session/application_authenticated_session_resources.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/microphone_test_calling_source.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/failures/client_failure.h"
#include "client_application/navigation/client_application_route_information_parser.h"
#include "client_application/navigation/client_application_route_normalizer.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_application/update/client_update_download_launcher.h"
#include "client_application/views/application_auth_update_action.h"
#include "client_application/views/client_auth_view.h"
#include "client_application/views/client_session_gate.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "platform/errors/errors.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

const VexoThemeData &themeOf(ClientThemePreference mode) {
    return mode == ClientThemePreference::dark ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight();
}

bool isInactivityNotice(const VexoNotification &notification) {
    return notification.code() == u"session.inactivity_logout"_s ||
           notification.code() == u"session.inactivity_close"_s;
}

// The update launcher every user of it is handed, made only when something first launches.
class LazyUpdateDownloadLauncher final : public ClientUpdateDownloadLauncher {
public:
    explicit LazyUpdateDownloadLauncher(std::function<ClientUpdateDownloadLauncher *()> launcher)
        : launcher_(std::move(launcher)) {}
    async::Future<bool> launch(const QUrl &link, const std::optional<QString> &targetVersion) override {
        auto *launcher = launcher_();
        if (!launcher) return async::Future<bool>::completed(false);
        return launcher->launch(link, targetVersion);
    }

private:
    std::function<ClientUpdateDownloadLauncher *()> launcher_;
};

// What the gate shows for a signed-in session: the workspace host, told of every new route.
class SignedInContent final : public QWidget {
public:
    SignedInContent(NextClientApp &root, ClientAuthSession session, QWidget *parent)
        : QWidget(parent), root_(root), session_(std::move(session)) {
        setObjectName(u"client-application-signed-in"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        show(root_.navigation().route());
        root_.navigation().changes().listen(lifetime_,
                                            [this](const ClientApplicationRoute &route) { show(route); });
    }

private:
    void show(const ClientApplicationRoute &route) {
        AuthenticatedClientHost *host = nullptr;
        try {
            host = root_.buildAuthenticatedHost(session_, root_.normalizeRoute(route));
        } catch (const Error &) {
            // Without the driver's policies there is no application to show; the gate stays empty.
            return;
        }
        if (host && host->parentWidget() != this) layout()->addWidget(host);
    }

    NextClientApp &root_;
    ClientAuthSession session_;
    async::Lifetime lifetime_;
};

}  // namespace

NextClientApp::NextClientApp(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    // Half a root would fail later in dispose(), which uses every one of them: none is built.
    VEXO_ASSERT(props_.coordinator && props_.driver && props_.sessionResources && props_.resolver &&
                    props_.settingsRepository && props_.center && props_.history && props_.scheduler,
                throw StateError(u"The application root is missing what it is built on."_s));
    setObjectName(u"next-client-app"_s);
    setWindowTitle(productTitle);
    if (!props_.overlay) props_.overlay = &VexoCallOverlayController::instance();
    callSounds_ = props_.callSounds();

    lastAuthPhase_ = props_.coordinator->snapshot().phase;
    callRecording_ = props_.callRecording();
    authNotice_.setValue(currentAuthNotice());
    props_.coordinator->snapshots().listen(
        listeners_, [this](const ClientAuthSnapshot &snapshot) { syncAuthState(snapshot); });
    props_.center->snapshots().listen(listeners_,
                                      [this](const VexoNotificationSnapshot &) { syncAuthNotice(); });
    themeMode_ = props_.settingsRepository->settings().value().appearance().theme;
    props_.settingsRepository->settings().changes().listen(
        listeners_, [this](const ClientSettings &settings) { syncThemeFromSettings(settings); });
    setUpOperatorHotkeys();
    navigation_ = std::make_unique<ClientApplicationNavigationController>(operatorDefaultRoute());
    router_ = std::make_unique<NextApplicationRouterDelegate>(NextApplicationRouterDelegate::Props{
        .coordinator = props_.coordinator,
        .navigation = navigation_.get(),
        .normalizeRoute = [this](const ClientApplicationRoute &route) { return normalizeRoute(route); },
        .buildSessionGate = [this](QWidget *parent) { return buildSessionGate(parent); },
        .onBackRequest = [this] { return host_ && host_->handleBackRequest(); }});
    evaluateHotkeyOwnership(lastAuthPhase_);

    presentationHost_ = new ApplicationPresentationHost({.content = router_->build(),
                                                         .overlay = props_.overlay,
                                                         .overlayBuilders = props_.overlayBuilders,
                                                         .center = props_.center,
                                                         .panel = &panel_,
                                                         .details = &callDetails_,
                                                         .recording = callRecording_.get(),
                                                         .scheduler = props_.scheduler});
    themeScope_ = new VexoThemeScope(themeOf(themeMode_), presentationHost_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(themeScope_);
    applyTheme();
    // Qt Widgets has no platform router: the parser's initial route stands for the platform's.
    router_->setNewRoutePath(ClientApplicationRouteInformationParser().initialRoute());
}

NextClientApp::~NextClientApp() {
    listeners_.end();
    hotkeyListeners_.end();
    // The layers hold on to what the root owns (the recording controller, the panel, the window
    // controller): they go first, before those members.
    delete themeScope_;
}

void NextClientApp::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (window() != this) window()->setWindowTitle(productTitle);
}

std::optional<ClientAuthNotice> NextClientApp::currentAuthNotice() const {
    for (const auto &notification : props_.center->snapshot().notifications()) {
        if (notification.isRead() || !isInactivityNotice(notification)) continue;
        return ClientAuthNotice{
            .id = notification.id(), .title = notification.title(), .message = notification.message()};
    }
    return std::nullopt;
}

void NextClientApp::syncAuthState(const ClientAuthSnapshot &snapshot) {
    const auto phase = snapshot.phase;
    evaluateHotkeyOwnership(phase);
    if (phase == ClientAuthPhase::authenticated && lastAuthPhase_ != ClientAuthPhase::authenticated) {
        if (const auto notice = authNotice_.value()) props_.center->markRead(notice->id);
    }
    lastAuthPhase_ = phase;
    if (phase != ClientAuthPhase::authenticated) {
        callDetails_.close();
        callRecording_->close().ignore();
    }
}

void NextClientApp::syncAuthNotice() {
    if (disposed_) return;
    authNotice_.setValue(currentAuthNotice());
}

void NextClientApp::syncThemeFromSettings(const ClientSettings &settings) {
    const auto mode = settings.appearance().theme;
    if (mode == themeMode_) return;
    themeMode_ = mode;
    applyTheme();
}

void NextClientApp::applyTheme() {
    const auto &light = VexoThemeData::defaultLight();
    const auto &dark = VexoThemeData::defaultDark();
    VexoApplicationTheme::install(light.toolkitTheme(), dark.toolkitTheme(),
                                  themeMode_ == ClientThemePreference::dark
                                      ? VexoApplicationTheme::Mode::dark
                                      : VexoApplicationTheme::Mode::light);
    // The kit's theme-change event repaints what lies under the scope; nothing is rebuilt.
    if (themeScope_ && &themeScope_->data() != &themeOf(themeMode_))
        themeScope_->setData(themeOf(themeMode_));
}

async::Future<void> NextClientApp::toggleTheme() {
    if (disposed_) co_return;
    const auto wanted = themeMode_ == ClientThemePreference::dark ? ClientThemePreference::light
                                                                  : ClientThemePreference::dark;
    const auto current = props_.settingsRepository->settings().value();
    if (current.appearance().theme == wanted) co_return;
    try {
        co_await props_.settingsRepository->save(
            current.copyWith({.appearance = ClientAppearanceSettings{wanted}}));
    } catch (...) {
        // The repository reports a failed save itself; the mode keeps following what was saved.
    }
}

ClientApplicationRoute NextClientApp::normalizeRoute(const ClientApplicationRoute &route) const {
    const ClientApplicationRouteNormalizer normalizer(ClientSupervisorRoute::normalizeApplicationRoute);
    if (const auto granted = props_.driver->heldGrantedAccessPolicy())
        return normalizer.normalizeForAccess(route, *granted);
    return normalizer.normalize(route);
}

AuthenticatedClientHost *NextClientApp::buildAuthenticatedHost(const ClientAuthSession &session,
                                                               const ClientApplicationRoute &route) {
    const auto access = props_.driver->heldAccessPolicy();
    if (!access) throw StateError(u"No authenticated application access policy."_s);
    const auto granted = props_.driver->heldGrantedAccessPolicy();
    if (!granted) throw StateError(u"No authenticated granted access policy."_s);
    const auto update = props_.driver->heldUpdateAccessPolicy();
    if (!update) throw StateError(u"No authenticated update access policy."_s);

    const auto key = session.providerId + u':' + session.principal.id + u':' +
                     QString::number(session.authenticatedAt.microsecondsSinceEpoch());
    if (host_ && key == hostKey_) {
        host_->setRoute(route);
        return host_;
    }
    if (host_) host_->deleteLater();

    if (!updateLauncherProxy_)
        updateLauncherProxy_ =
            std::make_unique<LazyUpdateDownloadLauncher>([this] { return updateDownloadLauncher(); });
    const auto alive = alive_.token();
    AuthenticatedClientHostInputs inputs{
        .session = session,
        .accessPolicy = *access,
        .grantedAccessPolicy = *granted,
        .updateAccessPolicy = *update,
        .updateLauncher = updateLauncherProxy_.get(),
        .callingSessionController = props_.sessionResources->callingSessionController(),
        .sessionResources = props_.sessionResources,
        .route = route,
        .onNavigate = alive_.guard([this](const ClientApplicationRoute &next) { router_->navigate(next); }),
        .authCoordinator = props_.coordinator,
        .authDriver = props_.driver,
        .configurationResolver = props_.resolver,
        .settingsRepository = props_.settingsRepository,
        .hotkeyController = access->operator_() ? hotkeyController_.get() : nullptr,
        .hotkeyPlatform = hotkeyPlatform_,
        .hotkeyProfile = hotkeyProfile_,
        .hotkeysEnabled = hotkeysEnabled_,
        .hotkeyActivityReporter = &hotkeyActivity_,
        .claimHotkeyHost =
            alive_.guard([this](OperatorHotkeyHostToken host) { claimOperatorHotkeyHost(host); }),
        .setHotkeyRuntimeAvailability = alive_.guard([this](OperatorHotkeyHostToken host, bool available) {
            setOperatorHotkeyRuntimeAvailability(host, available);
        }),
        .notificationCenter = props_.center,
        .notificationHistory = props_.history,
        .notificationPanel = &panel_,
        .audioSignals = callSounds_.get(),
        .applicationVersion = props_.displayVersion,
        .showCallDetails =
            alive_.guard([this](VexoCallDetailsData data) { callDetails_.show(std::move(data)); }),
        .closeCallDetails = alive_.guard([this] { closeCallDetails(); }),
        .downloadCallRecording =
            [this, alive](OperatorCallRecording recording) {
                if (!alive) return async::Future<void>::completed();
                return downloadCallRecording(std::move(recording));
            },
        .callRecordingController = callRecording_.get(),
        .downloadRecording =
            [this, alive](VexoCallRecordingReference reference) {
                if (!alive) return async::Future<void>::completed();
                return callRecording_->downloadRecording(std::move(reference));
            },
        .onRecordingAccessChanged =
            alive_.guard([this](std::shared_ptr<CallRecordingAccessTokenProvider> provider) {
                recordingAccessChanged(std::move(provider));
            }),
        .toggleTheme = alive_.guard([this] { toggleTheme().ignore(); }),
        .setCrashReportTag = props_.setCrashReportTag,
    };
    host_ = props_.hostFactory(std::move(inputs));
    hostKey_ = key;
    return host_;
}

void NextClientApp::closeCallDetails() {
    callDetails_.close();
}

void NextClientApp::recordingAccessChanged(std::shared_ptr<CallRecordingAccessTokenProvider> provider) {
    closeCallDetails();
    callRecording_->setAccessTokenProvider(std::move(provider));
}

ClientUpdateDownloadLauncher *NextClientApp::updateDownloadLauncher() {
    if (!updateLauncher_ && props_.updateLauncher) updateLauncher_ = props_.updateLauncher();
    return updateLauncher_.get();
}

QWidget *NextClientApp::buildSessionGate(QWidget *parent) {
    return new ClientSessionGate(
        *props_.coordinator,
        [this](const ClientAuthSession &session, QWidget *content) {
            return new SignedInContent(*this, session, content);
        },
        [this](QWidget *content) {
            if (!updateLauncherProxy_)
                updateLauncherProxy_ =
                    std::make_unique<LazyUpdateDownloadLauncher>([this] { return updateDownloadLauncher(); });
            auto *update = new ApplicationAuthUpdateAction(
                {.configuration = &props_.driver->updateConfiguration(),
                 .installedVersion = props_.driver->version(),
                 .launcher = updateLauncherProxy_.get(),
                 .onDownloadUnavailable = alive_.guard([this] { publishUpdateDownloadUnavailable(); })});
            return new ClientAuthView(
                {.coordinator = props_.coordinator,
                 .settings = &props_.settingsRepository->settings(),
                 .onOpenSettings = alive_.guard([this] {
                     // A failure inside the dialog reaches the scheduler's handler of uncaught errors.
                     auto closed = openSignedOutSettings();
                 }),
                 .productTitle = productTitle,
                 .versionText = u"Версия "_s + props_.displayVersion,
                 .packageInformation = props_.packageInformation,
                 .updateAction = update,
                 .notice = &authNotice_,
                 .onMarkRead = alive_.guard([this](const QString &id) { props_.center->markRead(id); })},
                content);
        },
        parent);
}

async::Future<void> NextClientApp::openSignedOutSettings() {
    auto *calling = dynamic_cast<MicrophoneTestCallingSource *>(
        props_.sessionResources->callingSessionController().get());
    std::shared_ptr<ApplicationMicrophoneTestController> microphoneTest = props_.microphoneTest(calling);
    VexoCallingAudioSignalPreviewAdapter preview(*callSounds_);
    const auto alive = alive_.token();
    std::exception_ptr failure;
    // Named, not a temporary of the awaited call: GCC 12 mishandles such temporaries across a suspension.
    ClientSettingsDialogRequest request{
        .context = this,
        .apply =
            [this, alive](ClientSettings settings) {
                if (!alive) return async::Future<ClientSettings>::completed(std::move(settings));
                return applySignedOutSettings(std::move(settings));
            },
        .audioSignalPreview = &preview,
        .microphoneTest = microphoneTest.get(),
        .onFailure =
            [center = props_.center, alive](const ClientFailure &clientFailure) {
                if (alive) publishClientFailure(*center, clientFailure);
            },
        .settingsRepository = props_.settingsRepository};
    try {
        co_await props_.openSettingsDialog(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await microphoneTest->dispose();
    if (failure) std::rethrow_exception(failure);
}

async::Future<ClientSettings> NextClientApp::applySignedOutSettings(ClientSettings settings) {
    const auto alive = alive_.token();
    auto *resolver = props_.resolver;
    auto *resources = props_.sessionResources;
    const auto resolution = co_await resolver->resolve(settings.network(), settings.appliedConfiguration());
    auto adjusted = settings.withAppliedConfiguration(resolution.configuration, resolution.appliedSnapshot);
    co_await resources->resetManagerAgentConfiguration();
    co_await resources->updateAudioSignals(adjusted.audioSignals());
    if (!alive) co_return adjusted;
    co_await callSounds_->updateConfiguration(adjusted.audioSignals());
    if (!alive) co_return adjusted;
    props_.driver->publishUpdateConfiguration(resolution.configuration.update());
    co_return adjusted;
}

async::Future<void> NextClientApp::downloadCallRecording(OperatorCallRecording recording) {
    const auto alive = alive_.token();
    auto *center = props_.center;
    std::exception_ptr failure;
    try {
        VexoCallRecordingReference reference{.callId = recording.id, .url = recording.url};
        co_await callRecording_->downloadRecording(std::move(reference));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive || disposed_) co_return;
    center->add(callRecordingDownloadFailedNotice(failure));
}

void NextClientApp::publishUpdateDownloadUnavailable() {
    if (disposed_) return;
    props_.center->add(VexoNotificationDraft(u"application.update_download_unavailable"_s,
                                             u"Не удалось запустить обновление. Обратитесь в поддержку."_s,
                                             u"application.update.download"_s,
                                             VexoNotificationSeverity::warning, VexoNotificationSource::other,
                                             {.fallbackTitle = u"Обновление недоступно"_s}));
}

void NextClientApp::setUpOperatorHotkeys() {
    if (!props_.hotkeyRepository || !props_.hotkeyController) return;
    const auto &state = props_.hotkeyRepository->state();
    if (!state.configuration || !state.configuration->enabled()) return;
    const auto &platforms = state.configuration->platforms();
    const auto windows = platforms.find(OperatorHotkeyPlatform::windows);
    if (windows == platforms.end()) return;
    const auto &profile = windows->second;
    if (!profile.enabled() || (!profile.capture().global() && !profile.capture().focused())) return;

    const auto alive = alive_.token();
    hotkeyController_ =
        props_.hotkeyController({.activity = &hotkeyActivity_,
                                 .bridge = props_.hotkeyBridge ? props_.hotkeyBridge() : nullptr,
                                 .onFailure = [this, alive](OperatorHotkeyFailureReport failure) {
                                     if (alive) reportHotkeyFailure(std::move(failure));
                                 }});
    if (!hotkeyController_) return;
    hotkeyController_->diagnostics().listen(hotkeyListeners_, [this](const CallingDiagnostic &diagnostic) {
        handleOperatorHotkeyDiagnostic(diagnostic);
    });
    hotkeyPlatform_ = OperatorHotkeyPlatform::windows;
    hotkeyProfile_ = profile;
    hotkeysEnabled_ = state.configuration->enabled();
    hotkeyCooldown_ = state.configuration->cooldown();
    hotkeyRevision_ = state.revision;
}

void NextClientApp::claimOperatorHotkeyHost(OperatorHotkeyHostToken host) {
    claimedHotkeyHost_ = host;
    hotkeyRuntimeHost_.reset();
    evaluateHotkeyOwnership(lastAuthPhase_);
}

void NextClientApp::setOperatorHotkeyRuntimeAvailability(OperatorHotkeyHostToken host, bool available) {
    if (claimedHotkeyHost_ != host) return;
    if (available)
        hotkeyRuntimeHost_ = host;
    else if (hotkeyRuntimeHost_ == host)
        hotkeyRuntimeHost_.reset();
    evaluateHotkeyOwnership(lastAuthPhase_);
}

void NextClientApp::evaluateHotkeyOwnership(ClientAuthPhase phase) {
    if (!hotkeyController_ || disposed_) return;
    const bool shouldBeActive = phase == ClientAuthPhase::authenticated && hotkeyRuntimeHost_.has_value();
    if (shouldBeActive == hotkeysActive_) return;
    hotkeysActive_ = shouldBeActive;
    if (shouldBeActive) {
        registrationFailureReported_ = false;
        startHotkeys(++hotkeyActivation_).ignore();
    } else {
        hotkeyController_->stop().ignore();
    }
}

async::Future<void> NextClientApp::startHotkeys(int activation) {
    auto *controller = hotkeyController_.get();
    const auto platform = *hotkeyPlatform_;
    const auto profile = *hotkeyProfile_;
    const auto alive = alive_.token();
    bool started = false;
    try {
        started =
            co_await controller->start(hotkeysEnabled_, hotkeyRevision_, hotkeyCooldown_, platform, profile);
    } catch (...) {
        // The controller reports its own failures through the failure callback.
        co_return;
    }
    if (!alive || disposed_ || !hotkeysActive_ || hotkeyController_.get() != controller ||
        activation != hotkeyActivation_)
        co_return;
    const auto &bindings = profile.bindings();
    const bool anyEnabled = std::any_of(bindings.begin(), bindings.end(),
                                        [](const OperatorHotkeyBinding &b) { return b.enabled(); });
    if (profile.capture().global() && anyEnabled && !started && !registrationFailureReported_)
        props_.center->add(operatorHotkeyRegistrationUnavailableDraft(platform));
}

void NextClientApp::reportHotkeyFailure(OperatorHotkeyFailureReport failure) {
    if (failure.registration) registrationFailureReported_ = true;
    if (!disposed_) props_.center->add(failure.notification);
}

void NextClientApp::handleOperatorHotkeyDiagnostic(const CallingDiagnostic &diagnostic) {
    const auto &controller = props_.sessionResources->callingSessionController();
    if (!controller) return;
    if (const auto session = controller->session()) session->recordDiagnostic(diagnostic);
}

async::Future<void> NextClientApp::dispose() {
    if (disposed_) co_return;
    disposed_ = true;
    // Shutting down takes a few seconds: the window takes no more input meanwhile.
    window()->setEnabled(false);
    listeners_.end();
    authNotice_.close();
    router_->dispose();
    navigation_->dispose();
    panel_.close();
    callDetails_.close();
    callRecording_->dispose();
    hotkeyListeners_.end();
    auto hotkeys = std::move(hotkeyController_);
    props_.settingsRepository->dispose();
    if (props_.hotkeyRepository) props_.hotkeyRepository->dispose();

    // What follows may outlive the widget, so it holds its own references.
    auto sounds = std::move(callSounds_);
    const auto props = props_;
    std::exception_ptr failure;
    if (hotkeys) {
        try {
            co_await hotkeys->close();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        co_await sounds->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await props.coordinator->close();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await props.sessionResources->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await props.history->close();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        props.center->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vexo
