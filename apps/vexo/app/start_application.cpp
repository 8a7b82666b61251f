#include "apps/vexo/app/start_application.h"

#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_raw_storage.h"
#include "client_application/failures/client_failure.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"

namespace vexo {

StartedApplication::~StartedApplication() = default;

async::Future<void> StartedApplication::shutdown() {
    if (shutDown_ || !disposeRoot) return async::Future<void>::completed();
    shutDown_ = true;
    auto dispose = std::move(disposeRoot);
    return dispose();
}

async::Future<std::shared_ptr<StartedApplication>> startApplication(ApplicationBuildIdentity buildIdentity,
                                                                    ApplicationStartUpServices services) {
    auto started = std::make_shared<StartedApplication>();
    auto &app = *started;
    const ClientApplicationVersion version = buildIdentity.version();
    const QString displayVersion = version.display();

    app.center = services.createCenter ? services.createCenter()
                                       : std::make_unique<VexoNotificationCenter>(*services.scheduler);
    VexoNotificationCenter *center = app.center.get();

    auto settingsStorage = services.openSettingsStorage(QStringLiteral("client_settings.json"));
    app.settingsStorage = co_await std::move(settingsStorage);
    app.settingsRepository = std::make_unique<StoredClientSettingsRepository>(
        app.settingsStorage,
        [center](const ClientFailure &failure) { publishClientFailure(*center, failure); });
    auto load = app.settingsRepository->load();
    const ClientSettings settings = co_await std::move(load);

    if (services.desktop) {
        auto hotkeyStorage =
            services.openSettingsStorage(ApplicationOperatorHotkeyRawStorage::defaultFileName());
        auto storage = co_await std::move(hotkeyStorage);
        app.hotkeyConfiguration = std::make_shared<OperatorHotkeyConfigurationRepository>(
            std::make_shared<ApplicationOperatorHotkeyRawStorage>(std::move(storage)));
        auto hotkeyLoad = app.hotkeyConfiguration->load();
        const auto state = co_await std::move(hotkeyLoad);
        if (state.failure) center->add(state.failure->toNotificationDraft());
        app.hotkeyRepository = std::make_unique<ApplicationOperatorHotkeyRepository>(app.hotkeyConfiguration);
    }

    const QString agentId = settings.managerAgent().agentId;
    const QString settingsPath = app.settingsRepository->path();
    auto historyStorage = services.openHistoryStorage(agentId, settingsPath);
    auto history = co_await std::move(historyStorage);
    app.history = std::make_unique<VexoNotificationHistoryController>(
        agentId, *center,
        [writeError = services.writeError](std::exception_ptr error, const QString &stackTrace) {
            writeError(QStringLiteral("Notification history error: ") + async::errorText(error) + u'\n' +
                       stackTrace);
        },
        std::move(history), *services.scheduler);
    auto historyStart = app.history->start();
    co_await std::move(historyStart);

    app.documentLoader = services.createDocumentLoader();
    app.resolver = std::make_unique<DefaultClientConfigurationResolver>(*app.documentLoader);

    auto gateway = services.createNotificationGateway();

    app.sessionResources = std::make_unique<ApplicationAuthenticatedSessionResources>(
        *center, std::move(gateway), VexoAppWindowChannel(*services.messenger),
        services.callingSessionControllers, displayVersion, agentId, settingsPath);

    app.authDriver =
        services.profileValidator
            ? std::make_shared<BasicClientAuthDriver>(*app.resolver, version, *app.sessionResources,
                                                      *app.settingsRepository, services.profileValidator)
            : std::make_shared<BasicClientAuthDriver>(*app.resolver, version, *app.sessionResources,
                                                      *app.settingsRepository);
    app.rootDriver = std::make_unique<BasicNextClientAppDriver>(*app.authDriver, version);

    app.coordinator = std::make_unique<DefaultClientAuthCoordinator>(app.authDriver);
    auto initialize = app.coordinator->initialize();
    co_await std::move(initialize);

    app.bridge = std::make_unique<ApplicationManagerAgentAuthBridge>(*app.coordinator, *app.authDriver);

    ApplicationManagerAgentAuthBridge *bridge = app.bridge.get();
    auto scope = app.authDriver->startApplicationScope(
        *center,
        [bridge](CallingConfiguration configuration) { return bridge->startRegistration(configuration); },
        [bridge] { return bridge->stopRegistration(); });
    co_await std::move(scope);

    app.disposeRoot = services.presentRoot(ApplicationRootInputs{
        .coordinator = app.coordinator.get(),
        .authDriver = app.authDriver.get(),
        .driver = app.rootDriver.get(),
        .sessionResources = app.sessionResources.get(),
        .resolver = app.resolver.get(),
        .settingsRepository = app.settingsRepository.get(),
        .hotkeyRepository = app.hotkeyRepository.get(),
        .center = center,
        .history = app.history.get(),
        .displayVersion = displayVersion,
    });
    co_return started;
}

}  // namespace vexo
