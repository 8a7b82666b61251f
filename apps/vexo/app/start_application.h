#pragma once

// startApplication: every service that lives for the whole run, made strictly one after the other
// before anybody signs in, and last the root view. The order is fixed: the notification centre; the
// settings storage and repository ("client_settings.json"); on the desktop the hotkey file
// ("client_hotkeys.json"), whose load failure is in the centre before the history is merged into it;
// the notification history; the configuration resolver; the desktop notification gateway; the
// session resources; the sign-in driver and its coordinator, initialised (always signed out: nothing
// restores a session); the manager agent's bridge; the application scope, whose failures become
// a notification; the root.
//   - Failures of the steps that read files are reported and the start goes on; any other failure
//     ends the start with that error before the root exists.
//   - The services say how each outside piece is made, so tests record the order over fakes.
// UI thread only; the started application must outlive nothing it made, and is disposed through
// its root.
//
//     auto started = co_await startApplication(identity, services);
//     co_await started->shutdown();                  // the root's disposal, then the rest

#include <QString>
#include <functional>
#include <memory>

#include "apps/vexo/app/basic_next_client_app_driver.h"
#include "apps/vexo/session/application_authenticated_session_resources.h"
#include "apps/vexo/session/application_manager_agent_auth_bridge.h"
#include "apps/vexo/session/basic_client_auth_driver.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/settings_storage/client_configuration_document_loader.h"
#include "client_application/settings_storage/client_settings_storage.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_application/update/application_build_identity.h"
#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/engine/binary_messenger.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"
#include "vexo_notifications/local/vexo_local_notification_gateway.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_repository.h"

namespace vexo {

class OperatorHotkeyRepositoryPort;

// What the root is made with: what start-up made, by pointer; all of it outlives the root.
struct ApplicationRootInputs {
    DefaultClientAuthCoordinator *coordinator = nullptr;
    BasicClientAuthDriver *authDriver = nullptr;
    NextClientAppDriver *driver = nullptr;
    ApplicationAuthenticatedSessionResources *sessionResources = nullptr;
    DefaultClientConfigurationResolver *resolver = nullptr;
    StoredClientSettingsRepository *settingsRepository = nullptr;
    // None without a hotkey file.
    OperatorHotkeyRepositoryPort *hotkeyRepository = nullptr;
    VexoNotificationCenter *center = nullptr;
    VexoNotificationHistoryController *history = nullptr;
    QString displayVersion;
};

struct ApplicationStartUpServices {
    async::Scheduler *scheduler = nullptr;
    // The application's side of the engine: the window channel and calling's audio plugin.
    engine::BinaryMessenger *messenger = nullptr;
    // Empty: a centre on the scheduler.
    std::function<std::unique_ptr<VexoNotificationCenter>()> createCenter = {};
    // A storage for this file name under the settings file's location rules.
    std::function<async::Future<std::shared_ptr<ClientSettingsStorage>>(QString fileName)>
        openSettingsStorage;
    // Only a desktop has a hotkey file.
    bool desktop = true;
    std::function<async::Future<std::shared_ptr<VexoNotificationHistoryStorage>>(QString agentId,
                                                                                 QString settingsPath)>
        openHistoryStorage;
    std::function<std::unique_ptr<ClientConfigurationDocumentLoader>()> createDocumentLoader;
    // Only constructed here; it starts the platform's service on first use.
    std::function<std::unique_ptr<VexoLocalNotificationGateway>()> createNotificationGateway;
    CallingSessionControllerFactory callingSessionControllers;
    // Empty: the server's own profile check.
    BasicProfileValidator profileValidator = {};
    // The debug console.
    std::function<void(const QString &text)> writeError;
    // Hands the root to the UI engine; gives its disposal.
    std::function<std::function<async::Future<void>()>(ApplicationRootInputs)> presentRoot;
};

class StartedApplication {
public:
    StartedApplication() = default;
    StartedApplication(const StartedApplication &) = delete;
    StartedApplication &operator=(const StartedApplication &) = delete;
    ~StartedApplication();

    // The root's disposal, which closes what start-up made; once.
    async::Future<void> shutdown();

    // Declared in the order of the start, so that they go in the reverse order.
    std::unique_ptr<VexoNotificationCenter> center;
    std::shared_ptr<ClientSettingsStorage> settingsStorage;
    std::unique_ptr<StoredClientSettingsRepository> settingsRepository;
    std::shared_ptr<OperatorHotkeyConfigurationRepository> hotkeyConfiguration;
    std::unique_ptr<OperatorHotkeyRepositoryPort> hotkeyRepository;
    std::unique_ptr<VexoNotificationHistoryController> history;
    std::unique_ptr<ClientConfigurationDocumentLoader> documentLoader;
    std::unique_ptr<DefaultClientConfigurationResolver> resolver;
    std::unique_ptr<ApplicationAuthenticatedSessionResources> sessionResources;
    std::shared_ptr<BasicClientAuthDriver> authDriver;
    std::unique_ptr<BasicNextClientAppDriver> rootDriver;
    std::unique_ptr<DefaultClientAuthCoordinator> coordinator;
    std::unique_ptr<ApplicationManagerAgentAuthBridge> bridge;
    std::function<async::Future<void>()> disposeRoot;

private:
    bool shutDown_ = false;
};

async::Future<std::shared_ptr<StartedApplication>> startApplication(ApplicationBuildIdentity buildIdentity,
                                                                    ApplicationStartUpServices services);

}  // namespace vexo
