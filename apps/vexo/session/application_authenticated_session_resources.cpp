#include "apps/vexo/session/application_authenticated_session_resources.h"

#include "platform/errors/errors.h"

namespace vexo {

namespace {

const QString disposedText = QStringLiteral("Authenticated session resources are disposed.");

}  // namespace

ClientManagerAgentConfiguration disabledManagerAgentConfiguration(const ClientManagerAgentServerPolicy &policy,
                                                                  const ClientManagerAgentPreferences &preferences) {
    return {.enabled = false,
            .agentId = preferences.agentId,
            .policyRevision = policy.policyRevision,
            .locked = true,
            .nats = {}};
}

ApplicationAuthenticatedSessionResources::ApplicationAuthenticatedSessionResources(
    VexoNotificationCenter &center, std::unique_ptr<VexoLocalNotificationGateway> gateway, VexoAppWindowChannel window,
    CallingSessionControllerFactory factory, QString applicationVersion, QString agentId, QString settingsPath)
    : center_(center),
      gateway_(std::move(gateway)),
      window_(window),
      factory_(std::move(factory)),
      applicationVersion_(std::move(applicationVersion)),
      agentId_(std::move(agentId)),
      settingsPath_(std::move(settingsPath)) {}

std::shared_ptr<CallingSessionController> ApplicationAuthenticatedSessionResources::createController(
    const ClientSettings &settings) {
    return factory_(settings.network().debugMode, applicationVersion_, agentId_, settingsPath_);
}

void ApplicationAuthenticatedSessionResources::reportLocalNotificationFailure(const QString &code,
                                                                              std::exception_ptr error,
                                                                              const QString &message) {
    const QString stack = async::stackTraceOf(error);
    center_.add(VexoNotificationDraft(
        code, message, QStringLiteral("local_notification.session"), VexoNotificationSeverity::warning,
        VexoNotificationSource::other,
        {.fallbackTitle = QStringLiteral("Ошибка системных уведомлений"),
         .aggregationKey = code,
         .stackTrace = stack.isEmpty() ? std::nullopt : std::optional<QString>(stack),
         .details = {{QStringLiteral("error"), async::errorText(error)}}}));
}

async::Future<void> ApplicationAuthenticatedSessionResources::prepare(ClientRuntimeConfiguration configuration,
                                                                      BasicSipCredentials sipCredentials,
                                                                      OperatorProfile profile, ClientSettings settings) {
    if (disposed_) throw StateError(disposedText);
    if (prepared_) throw StateError(QStringLiteral("Authenticated session resources are already prepared."));
    auto controller = controller_ ? controller_ : createController(settings);
    controller_ = controller;
    const auto preferences = settings.managerAgent().applyServerPolicy(configuration.managerAgent());
    const auto managerAgent = disabledManagerAgentConfiguration(configuration.managerAgent(), preferences);
    std::exception_ptr failure;
    try {
        co_await controller->activate(settings.audioSignals(), configuration, std::move(sipCredentials), managerAgent,
                                      center_, std::move(profile));
        if (disposed_) throw StateError(disposedText);
        co_await startLocalNotifications(controller);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            if (applicationScopeStarted_) {
                co_await controller->detachUser();
            } else {
                if (controller_ == controller) controller_.reset();
                co_await controller->close();
            }
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    prepared_ = true;
}

async::Future<void> ApplicationAuthenticatedSessionResources::startLocalNotifications(
    std::shared_ptr<CallingSessionController> controller) {
    auto session = controller->session();
    if (!session) co_return;
    auto coordinator = std::make_unique<VexoLocalNotificationCoordinator>(center_, *gateway_, window_);
    std::exception_ptr failure;
    try {
        co_await checkNotificationPermission(*coordinator);
        auto bridge = std::make_unique<VexoCallingLocalNotificationBridge>(
            *coordinator,
            [this](std::exception_ptr error) {
                reportLocalNotificationFailure(QStringLiteral("calling.local_notification_bridge_failed"), error,
                                               QStringLiteral("Не удалось обработать уведомление о вызове."));
            },
            session->controllerEvents());
        notificationCoordinator_ = std::move(coordinator);
        bridge_ = std::move(bridge);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (coordinator) {
        try {
            co_await coordinator->dispose();
        } catch (...) {
        }
    }
    reportLocalNotificationFailure(QStringLiteral("local_notification.initialize_failed"), failure,
                                   QStringLiteral("Не удалось запустить системные уведомления."));
}

async::Future<void> ApplicationAuthenticatedSessionResources::checkNotificationPermission(
    VexoLocalNotificationCoordinator &coordinator) {
    const auto capabilities = co_await coordinator.capabilities();
    auto permission = capabilities.permission;
    if (capabilities.supported && permission == VexoLocalNotificationPermissionStatus::notDetermined) {
        permission = co_await coordinator.requestPermission();
    }
    if (permission != VexoLocalNotificationPermissionStatus::denied) co_return;
    center_.add(VexoNotificationDraft(
        QStringLiteral("local_notification.permission_denied"),
        QStringLiteral("Разрешите уведомления для Kordel Call Center в настройках системы, чтобы видеть входящие и "
                       "пропущенные вызовы."),
        QStringLiteral("local_notification.permission"), VexoNotificationSeverity::warning,
        VexoNotificationSource::other,
        {.fallbackTitle = QStringLiteral("Системные уведомления отключены"),
         .aggregationKey = QStringLiteral("local_notification.permission_denied")}));
}

async::Future<void> ApplicationAuthenticatedSessionResources::release() {
    auto bridge = std::move(bridge_);
    auto coordinator = std::move(notificationCoordinator_);
    prepared_ = false;
    if (bridge) {
        try {
            co_await bridge->dispose();
        } catch (...) {
            reportLocalNotificationFailure(QStringLiteral("calling.local_notification_bridge_dispose_failed"),
                                           std::current_exception(),
                                           QStringLiteral("Не удалось остановить уведомления о вызовах."));
        }
        bridge.reset();
    }
    if (coordinator) {
        try {
            co_await coordinator->dispose();
        } catch (...) {
            reportLocalNotificationFailure(QStringLiteral("local_notification.session_dispose_failed"),
                                           std::current_exception(),
                                           QStringLiteral("Не удалось очистить локальные уведомления сессии."));
        }
    }
    auto controller = controller_;
    if (!controller) co_return;
    co_await controller->attachDirectory(nullptr);
    if (!applicationScopeStarted_) {
        if (controller_ == controller) controller_.reset();
        co_await controller->close();
    } else {
        co_await controller->detachUser();
    }
}

async::Future<void> ApplicationAuthenticatedSessionResources::startApplicationScope(
    ClientRuntimeConfiguration configuration, ClientSettings settings, ManagerAgentStartRegistration startRegistration,
    ManagerAgentStopRegistration stopRegistration) {
    if (disposed_) throw StateError(disposedText);
    if (controller_) throw StateError(QStringLiteral("Application calling scope is already initialized."));
    auto controller = createController(settings);
    controller_ = controller;
    applicationScopeStarted_ = true;
    const auto preferences = settings.managerAgent().applyServerPolicy(configuration.managerAgent());
    std::exception_ptr failure;
    try {
        co_await controller->startApplicationScope(
            settings.audioSignals(), configuration,
            disabledManagerAgentConfiguration(configuration.managerAgent(), preferences), center_,
            std::move(startRegistration), std::move(stopRegistration));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        co_await controller->close();
    } catch (...) {
    }
    if (controller_ == controller) {
        controller_.reset();
        applicationScopeStarted_ = false;
    }
    std::rethrow_exception(failure);
}

async::Future<void> ApplicationAuthenticatedSessionResources::ensureSipRegistration() {
    if (disposed_ || !prepared_) throw StateError(QStringLiteral("No authenticated calling session is active."));
    if (!controller_) throw StateError(QStringLiteral("Application calling scope is not initialized."));
    co_await controller_->ensureSipRegistration();
}

async::Future<void> ApplicationAuthenticatedSessionResources::updateAudioSignals(
    VexoCallingAudioSignalsConfiguration audioSignals) {
    if (disposed_ || !controller_) return async::Future<void>::completed();
    return controller_->updateAudioSignals(std::move(audioSignals));
}

async::Future<void> ApplicationAuthenticatedSessionResources::resetManagerAgentConfiguration() {
    if (disposed_ || !controller_) return async::Future<void>::completed();
    return controller_->resetManagerAgentConfiguration();
}

async::Future<void> ApplicationAuthenticatedSessionResources::dispose() {
    if (disposed_) co_return;
    disposed_ = true;
    co_await release();
    if (auto controller = std::move(controller_)) co_await controller->close();
    try {
        co_await gateway_->dispose();
    } catch (...) {
        reportLocalNotificationFailure(QStringLiteral("local_notification.gateway_dispose_failed"),
                                       std::current_exception(),
                                       QStringLiteral("Не удалось остановить системные уведомления."));
    }
}

}  // namespace vexo
