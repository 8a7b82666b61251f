#include "vexo_notifications/local/vexo_local_notification_coordinator.h"

#include <exception>
#include <vector>

#include "platform/errors/errors.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"

namespace vexo {
namespace {

using Status = VexoLocalNotificationDeliveryStatus;
using Permission = VexoLocalNotificationPermissionStatus;

VexoLocalNotificationPayload redactedPayload(const VexoLocalNotificationPayload &payload) {
    VexoLocalNotificationPayload redacted;
    for (const auto &[key, value] : payload) {
        redacted[key] = VexoNotificationRedactor::isSensitiveDetailKey(key)
                            ? VexoNotificationRedactor::placeholder()
                            : VexoNotificationRedactor::redactText(value);
    }
    return redacted;
}

VexoLocalNotificationRequest sanitized(const VexoLocalNotificationRequest &request) {
    return request.withTexts(VexoNotificationRedactor::redactText(request.id()),
                             VexoNotificationRedactor::redactText(request.title()),
                             VexoNotificationRedactor::redactText(request.body()),
                             VexoNotificationRedactor::redactText(request.tag()),
                             redactedPayload(request.payload()));
}

// Callers await every operation, so a refusal fails the future rather than the call.
template <class T>
async::Future<T> refused() {
    const auto error = std::make_exception_ptr(
        StateError(QStringLiteral("VexoLocalNotificationCoordinator has been disposed.")));
    return async::Future<T>::failed(async::AsyncError{error, async::stackTraceOf(error)});
}

VexoLocalNotificationDelivery failedWith(const std::exception_ptr &error) {
    return {Status::failed, VexoNotificationRedactor::redactText(async::errorText(error))};
}

}  // namespace

VexoLocalNotificationCoordinator::VexoLocalNotificationCoordinator(VexoNotificationSink &centre,
                                                                   VexoLocalNotificationGateway &gateway,
                                                                   VexoAppWindowChannel window)
    : centre_(centre), gateway_(gateway), window_(window) {}

async::Future<VexoLocalNotificationDelivery> VexoLocalNotificationCoordinator::deliver(
    VexoLocalNotificationRequest request, std::optional<VexoNotificationDraft> archive) {
    if (disposed_) return refused<VexoLocalNotificationDelivery>();
    if (archive) centre_.add(*archive);
    return decide(sanitized(request));
}

async::Future<VexoLocalNotificationDelivery> VexoLocalNotificationCoordinator::decide(
    VexoLocalNotificationRequest request) {
    VexoLocalNotificationCapabilities capabilities;
    std::exception_ptr failure;
    try {
        capabilities = co_await gateway_.capabilities();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const VexoLocalNotificationDelivery delivery = failedWith(failure);
        report(request, delivery);
        co_return delivery;
    }
    if (!capabilities.supported) {
        co_return VexoLocalNotificationDelivery{
            Status::unsupported, QStringLiteral("Local notifications are not supported on this platform.")};
    }
    VexoAppVisibility visibility = VexoAppVisibility::unknown;
    try {
        visibility = co_await window_.getVisibility();
    } catch (...) {
        // A window that cannot be read is taken as one that is not in front.
    }
    if (!request.showWhenForeground() && visibility == VexoAppVisibility::foreground) {
        co_return VexoLocalNotificationDelivery{
            Status::suppressedForeground,
            QStringLiteral("The application is already visible in the foreground.")};
    }
    if (capabilities.permission == Permission::denied ||
        capabilities.permission == Permission::notDetermined) {
        co_return VexoLocalNotificationDelivery{
            Status::permissionDenied, QStringLiteral("Local notification permission is not granted.")};
    }
    VexoLocalNotificationDelivery delivery;
    try {
        delivery = co_await gateway_.show(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) delivery = failedWith(failure);
    if (delivery.status == Status::delivered && disposed_) {
        // The toast went up while the session ended: nobody is left to withdraw it later.
        try {
            co_await gateway_.cancel(request.id());
        } catch (...) {
            // As in dispose(): a toast that cannot be withdrawn leaves by itself.
        }
        co_return delivery;
    }
    if (delivery.status == Status::delivered) deliveredIds_.insert(request.id());
    if (delivery.status == Status::failed) report(request, delivery);
    co_return delivery;
}

void VexoLocalNotificationCoordinator::report(const VexoLocalNotificationRequest &request,
                                              const VexoLocalNotificationDelivery &delivery) {
    centre_.add(VexoNotificationDraft(
        QStringLiteral("local_notification.delivery_failed"),
        delivery.message.value_or(QStringLiteral("Unable to show a local notification.")),
        QStringLiteral("local_notification.show"), VexoNotificationSeverity::warning,
        VexoNotificationSource::other,
        {.fallbackTitle = QStringLiteral("Ошибка локального уведомления"),
         .correlationId = request.id(),
         .details = {{QStringLiteral("category"), wireName(request.category())}}}));
}

async::Future<void> VexoLocalNotificationCoordinator::cancel(QString requestId) {
    if (disposed_) throw StateError(QStringLiteral("VexoLocalNotificationCoordinator has been disposed."));
    // The toast went out under the redacted id, so that is the id it is withdrawn by.
    const QString id = VexoNotificationRedactor::redactText(requestId);
    const VexoLocalNotificationCapabilities capabilities = co_await gateway_.capabilities();
    if (capabilities.supported) co_await gateway_.cancel(id);
    deliveredIds_.erase(id);
}

async::Future<VexoLocalNotificationCapabilities> VexoLocalNotificationCoordinator::capabilities() {
    if (disposed_) return refused<VexoLocalNotificationCapabilities>();
    return gateway_.capabilities();
}

async::Future<VexoLocalNotificationPermissionStatus> VexoLocalNotificationCoordinator::requestPermission() {
    if (disposed_) return refused<VexoLocalNotificationPermissionStatus>();
    return gateway_.requestPermission();
}

async::Future<VexoAppVisibility> VexoLocalNotificationCoordinator::appVisibility() {
    if (disposed_) return refused<VexoAppVisibility>();
    return window_.getVisibility();
}

async::Future<void> VexoLocalNotificationCoordinator::dispose() {
    if (disposed_) co_return;
    disposed_ = true;
    const std::vector<QString> ids(deliveredIds_.begin(), deliveredIds_.end());
    deliveredIds_.clear();
    for (const QString &id : ids) {
        try {
            co_await gateway_.cancel(id);
        } catch (...) {
            // The session is ending: a toast that cannot be withdrawn leaves by itself.
        }
    }
}

}  // namespace vexo
