#include "apps/vexo/app/application_root.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QVBoxLayout>
#include <cstdio>

#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/files/export_overwrite_dialog.h"
#include "apps/vexo/host/application_authenticated_client_host_factory.h"
#include "apps/vexo/host/application_supervisor_workspace.h"
#include "apps/vexo/host/workspace_route_memory.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"
#include "apps/vexo/recording/application_call_recording_controller.h"
#include "apps/vexo/recording/recording_log.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "apps/vexo/settings/application_settings_dialog_opener.h"
#include "client_application/settings_storage/desktop_client_settings_storage.h"
#include "client_application/settings_storage/pick_local_configuration.h"
#include "client_application/update/client_update_download_launcher.h"
#include "platform/audio/qt_audio_player.h"
#include "platform/os/freedesktop_toast_service.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"

namespace vexo {
namespace {

void writeToStandardError(const QString &text) {
    const QByteArray line = (text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// The host's window goes through its own close, which shuts the application down.
async::Future<void> closeApplicationWindow(QPointer<QWidget> window) {
    if (window) window->close();
    return async::Future<void>::completed();
}

async::Future<void> disposeRoot(QPointer<NextClientApp> root) {
    if (!root) co_return;
    auto dispose = root->dispose();
    co_await std::move(dispose);
    delete root.data();
}

// The desktop's notification service on the session bus, connected with its first call: the
// connection is made synchronously on the UI thread, which has the sign-in view to draw first, and
// nothing is shown on the desktop before a sign-in.
class SessionBusToastService final : public os::DesktopToastService {
public:
    async::Future<bool> initialize(os::DesktopToastIdentity identity,
                                   os::DesktopToastResponseHandler onResponse) override {
        return service().initialize(std::move(identity), std::move(onResponse));
    }
    async::Future<std::optional<os::DesktopToastResponse>> launchResponse() override {
        return service().launchResponse();
    }
    async::Future<void> show(os::DesktopToast toast) override { return service().show(std::move(toast)); }
    async::Future<void> withdraw(quint32 id) override { return service().withdraw(id); }
    async::Future<void> release() override {
        return service_ ? service_->release() : async::Future<void>::completed();
    }

private:
    os::DesktopToastService &service() {
        if (!service_)
            service_ = std::make_unique<os::FreedesktopToastService>(QDBusConnection::sessionBus());
        return *service_;
    }

    std::unique_ptr<os::FreedesktopToastService> service_;
};

}  // namespace

ApplicationRootEnvironment::ApplicationRootEnvironment(QWidget *content, async::Scheduler &scheduler,
                                                       engine::BinaryMessenger &messenger)
    : content_(content),
      scheduler_(scheduler),
      messenger_(messenger),
      dialogs_(content->window()),
      files_(dialogs_, exportOverwriteConfirmation(content->window())),
      toasts_(std::make_unique<SessionBusToastService>()) {}

ApplicationRootEnvironment::~ApplicationRootEnvironment() {
    delete root_.data();
}

ApplicationStartUpServices ApplicationRootEnvironment::services() {
    return {
        .scheduler = &scheduler_,
        .messenger = &messenger_,
        .openSettingsStorage = [](QString fileName) -> async::Future<std::shared_ptr<ClientSettingsStorage>> {
            auto storage = co_await openDesktopClientSettingsStorage(std::move(fileName));
            co_return std::shared_ptr<ClientSettingsStorage>(std::move(storage));
        },
        .desktop = true,
        .openHistoryStorage =
            [](QString agentId, QString settingsPath) {
                return createVexoNotificationHistoryStorage(std::move(agentId), std::move(settingsPath));
            },
        .createDocumentLoader = [] { return std::make_unique<PlatformClientConfigurationDocumentLoader>(); },
        .createNotificationGateway =
            [this] {
                return createDesktopLocalNotificationGateway(*toasts_, VexoAppWindowChannel(messenger_));
            },
        .callingSessionControllers = applicationCallingSessionControllerFactory(messenger_),
        .profileValidator = {},
        .writeError = writeToStandardError,
        .presentRoot = [this](ApplicationRootInputs inputs) { return present(std::move(inputs)); },
    };
}

std::function<async::Future<void>()> ApplicationRootEnvironment::present(ApplicationRootInputs inputs) {
    async::Scheduler *scheduler = &scheduler_;
    engine::BinaryMessenger *messenger = &messenger_;
    IoApplicationLocalFileGateway *files = &files_;
    ApplicationFileDialogs *dialogs = &dialogs_;
    os::ProcessLauncher *processes = &processes_;
    BasicClientAuthDriver *authDriver = inputs.authDriver;
    const QPointer<QWidget> window(content_->window());
    // The settings dialog's microphone test, signed out and signed in alike.
    const NextClientApp::MicrophoneTestControllerFactory microphoneTests =
        [messenger](MicrophoneTestCallingSource *source) {
            return std::make_unique<ApplicationMicrophoneTestController>(
                createVexoMicrophoneTestBackend(*messenger), source);
        };
    auto *root = new NextClientApp(
        NextClientApp::Props{
            .coordinator = inputs.coordinator,
            .driver = inputs.driver,
            .sessionResources = inputs.sessionResources,
            .resolver = inputs.resolver,
            .settingsRepository = inputs.settingsRepository,
            .hotkeyRepository = inputs.hotkeyRepository,
            .center = inputs.center,
            .history = inputs.history,
            .displayVersion = inputs.displayVersion,
            .scheduler = scheduler,
            .callSounds = [] { return std::make_unique<VexoCallingAudioSignals>(audio::qtAudioPlayers()); },
            .callRecording = [scheduler, dialogs,
                              center = inputs.center]() -> std::unique_ptr<CallRecordingController> {
                // A player's download button has no caller to tell: its failures are raised as the
                // history rows' are.
                auto downloadFailed = [center](std::exception_ptr failure) {
                    center->add(callRecordingDownloadFailedNotice(failure));
                };
                return std::make_unique<ApplicationCallRecordingController>(
                    *scheduler, audio::qtAudioPlayers()(), *dialogs, RecordingLog(*scheduler),
                    ApplicationCallRecordingController::Options{.downloadFailed = std::move(downloadFailed)});
            },
            .updateLauncher = [processes]() -> std::unique_ptr<ClientUpdateDownloadLauncher> {
                return std::make_unique<IoClientUpdateDownloadLauncher>(
                    *processes, QFileInfo(os::executablePath()).absolutePath());
            },
            .hostFactory = makeApplicationAuthenticatedClientHostFactory(
                {.clock = *scheduler,
                 .signIn = WorkspaceHostSignIn::of(*authDriver),
                 .closeApplicationWindow = [window] { return closeApplicationWindow(window); },
                 .applicationWindow = window,
                 .routeModel = std::make_shared<const ClientSupervisorWorkspaceRouteModel>(),
                 .supervisor = std::make_shared<ApplicationSupervisorWorkspace>(),
                 .microphoneTest = microphoneTests}),
            .openSettingsDialog =
                ApplicationSettingsDialogOpener([files] { return pickLocalConfiguration(*files); }).opener(),
            .microphoneTest = microphoneTests,
            .hotkeyController = applicationOperatorHotkeyControllerFactory(),
            .hotkeyBridge = applicationOperatorHotkeyBridgeFactory(messenger_),
            .overlayBuilders = {},
            .overlay = nullptr,
            .packageInformation = &packageInformation_,
        },
        content_);
    root_ = root;
    if (!content_->layout()) {
        auto *layout = new QVBoxLayout(content_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    content_->layout()->addWidget(root);
    root->show();
    const QPointer<NextClientApp> guarded(root);
    return [guarded] { return disposeRoot(guarded); };
}

}  // namespace vexo
