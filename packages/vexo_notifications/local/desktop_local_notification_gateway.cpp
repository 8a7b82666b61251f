#include "vexo_notifications/local/desktop_local_notification_gateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <deque>
#include <map>
#include <set>

#include "platform/async/lifetime.h"
#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"

namespace vexo {
namespace {

constexpr std::size_t maxButtons = 5;
constexpr std::size_t maxRecentResponses = 100;

QString disposedText() {
    return QStringLiteral("Desktop notification gateway has been disposed.");
}

// The first of the texts that is a JSON object; empty when none is.
QJsonObject activationDocument(std::initializer_list<const QString *> texts) {
    for (const QString *text : texts) {
        if (text->isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) return document.object();
    }
    return {};
}

QString scalarText(const QJsonValue &value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return QString::number(value.toDouble());
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Undefined:
            return {};
    }
    return {};
}

// Callers await every operation, so a refusal fails the future rather than the call.
template <class T>
async::Future<T> refused() {
    const auto error = std::make_exception_ptr(StateError(disposedText()));
    return async::Future<T>::failed(async::AsyncError{error, async::stackTraceOf(error)});
}

class DesktopLocalNotificationGateway final : public VexoLocalNotificationGateway {
public:
    DesktopLocalNotificationGateway(os::DesktopToastService &service, VexoAppWindowChannel window,
                                    VexoLocalNotificationPlatformConfiguration configuration,
                                    async::Scheduler &scheduler)
        : service_(service),
          window_(window),
          configuration_(std::move(configuration)),
          scheduler_(scheduler) {}

    async::Future<VexoLocalNotificationCapabilities> capabilities() override {
        if (disposed_) return refused<VexoLocalNotificationCapabilities>();
        return ensureStarted();
    }

    async::Future<VexoLocalNotificationPermissionStatus> requestPermission() override {
        if (disposed_) return refused<VexoLocalNotificationPermissionStatus>();
        return askPermission(ensureStarted());
    }

    async::Future<VexoLocalNotificationDelivery> show(VexoLocalNotificationRequest request) override {
        if (disposed_) return refused<VexoLocalNotificationDelivery>();
        return showAfterStart(ensureStarted(), std::move(request));
    }

    async::Future<void> cancel(QString requestId) override {
        if (disposed_) return refused<void>();
        const auto found = toastIdByRequestId_.find(requestId);
        if (found == toastIdByRequestId_.end()) return async::Future<void>::completed();
        const quint32 toastId = found->second;
        toastIdByRequestId_.erase(found);
        return service_.withdraw(toastId);
    }

    async::Stream<VexoLocalNotificationEvent> events() const override { return events_.stream(); }

    async::Future<void> dispose() override {
        if (disposed_) return async::Future<void>::completed();
        disposed_ = true;
        return releaseAndClose(service_.release());
    }

private:
    void checkNotDisposed() const {
        if (disposed_) throw StateError(disposedText());
    }

    async::Future<VexoLocalNotificationCapabilities> ensureStarted() {
        if (started_)
            return async::Future<VexoLocalNotificationCapabilities>::completed(desktopCapabilities());
        return start_.run([this] { return start(); });
    }

    static VexoLocalNotificationCapabilities desktopCapabilities() {
        return {true, VexoLocalNotificationPermissionStatus::notRequired};
    }

    async::Future<VexoLocalNotificationCapabilities> start() {
        const bool initialized = co_await service_.initialize(
            {configuration_.applicationName, configuration_.applicationUserModelId,
             configuration_.toastActivatorId},
            alive_.guard([this](const os::DesktopToastResponse &response) { handleResponse(response); }));
        if (!initialized)
            throw StateError(QStringLiteral("The desktop notification driver failed to start."));
        const std::optional<os::DesktopToastResponse> launch = co_await service_.launchResponse();
        if (launch) handleResponse(*launch);
        started_ = true;
        co_return desktopCapabilities();
    }

    static async::Future<VexoLocalNotificationPermissionStatus> askPermission(
        async::Future<VexoLocalNotificationCapabilities> started) {
        co_await started;
        co_return VexoLocalNotificationPermissionStatus::notRequired;
    }

    os::DesktopToast describe(const VexoLocalNotificationRequest &request, quint32 toastId) const {
        os::DesktopToast toast;
        toast.id = toastId;
        toast.title = request.title();
        toast.body = request.body();
        for (const VexoLocalNotificationAction &action : request.actions()) {
            if (toast.buttons.size() == maxButtons) break;
            toast.buttons.push_back({action.id, action.label});
        }
        if (!request.playSound()) {
            toast.audio = {QStringLiteral("ms-winsoundevent:Notification.Default"), false, true};
        }
        const bool long_ =
            request.requireInteraction() || request.category() == VexoLocalNotificationCategory::incomingCall;
        toast.duration = long_ ? os::DesktopToastDuration::long_ : os::DesktopToastDuration::short_;
        toast.payload = vexoLocalNotificationActivationPayload(request.id(), request.payload());
        return toast;
    }

    async::Future<VexoLocalNotificationDelivery> showAfterStart(
        async::Future<VexoLocalNotificationCapabilities> started, VexoLocalNotificationRequest request) {
        co_await started;
        checkNotDisposed();
        const quint32 toastId = vexoLocalNotificationToastId(request.tag());
        toastIdByRequestId_[request.id()] = toastId;
        std::exception_ptr failure;
        try {
            co_await service_.show(describe(request, toastId));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return VexoLocalNotificationDelivery{VexoLocalNotificationDeliveryStatus::delivered, {}};
        // A dismissal is the one event type that never raises the window.
        if (!disposed_) {
            events_.add({VexoLocalNotificationEventType::dismissed, request.id(), std::nullopt,
                         request.payload(), scheduler_.now()});
        }
        co_return VexoLocalNotificationDelivery{
            VexoLocalNotificationDeliveryStatus::failed,
            VexoNotificationRedactor::redactText(async::errorText(failure))};
    }

    void handleResponse(const os::DesktopToastResponse &response) {
        if (disposed_) return;
        const QJsonObject document = activationDocument({&response.actionId, &response.payload});
        const QString requestId = scalarText(document.value(QStringLiteral("requestId")));
        if (requestId.isEmpty()) return;
        const QJsonValue documentActionId = document.value(QStringLiteral("actionId"));
        const bool hasDocumentActionId =
            documentActionId.isString() && !documentActionId.toString().isEmpty();
        // Some systems report a closed toast only through this action id, others only by the kind.
        const bool dismissed = response.kind == os::DesktopToastResponseKind::dismissed ||
                               response.actionId == vexoLocalNotificationDismissActionId();
        const bool action =
            !dismissed && (hasDocumentActionId || response.kind == os::DesktopToastResponseKind::button);
        std::optional<QString> actionId;
        if (hasDocumentActionId) {
            actionId = documentActionId.toString();
        } else if (action && !response.actionId.isEmpty()) {
            actionId = response.actionId;
        }
        const VexoLocalNotificationEventType type = dismissed ? VexoLocalNotificationEventType::dismissed
                                                    : action  ? VexoLocalNotificationEventType::action
                                                              : VexoLocalNotificationEventType::activated;
        const QString key = requestId + u'|' + wireName(type) + u'|' + actionId.value_or(QString());
        if (recentKeys_.contains(key)) return;
        recentKeys_.insert(key);
        recentOrder_.push_back(key);
        if (recentOrder_.size() > maxRecentResponses) {
            recentKeys_.erase(recentOrder_.front());
            recentOrder_.pop_front();
        }
        VexoLocalNotificationPayload payload;
        const QJsonValue documentPayload = document.value(QStringLiteral("payload"));
        if (documentPayload.isObject()) {
            const QJsonObject object = documentPayload.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                payload[it.key()] = scalarText(it.value());
        }
        events_.add({type, requestId, actionId, std::move(payload), scheduler_.now()});
        if (type == VexoLocalNotificationEventType::dismissed || disposed_) return;
        // Nobody waits for the window: a host that cannot raise it changes nothing for the toast.
        window_.activate().ignore();
    }

    async::Future<void> releaseAndClose(async::Future<void> released) {
        try {
            co_await released;
        } catch (...) {
            events_.close().ignore();
            throw;
        }
        co_await events_.close();
    }

    os::DesktopToastService &service_;
    VexoAppWindowChannel window_;
    VexoLocalNotificationPlatformConfiguration configuration_;
    async::Scheduler &scheduler_;
    async::StreamController<VexoLocalNotificationEvent> events_{async::Delivery::synchronous};
    std::map<QString, quint32> toastIdByRequestId_;
    std::set<QString> recentKeys_;
    std::deque<QString> recentOrder_;
    async::SingleFlight<VexoLocalNotificationCapabilities> start_;
    bool started_ = false;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace

QString vexoLocalNotificationDismissActionId() {
    return QStringLiteral("com.apple.UNNotificationDismissActionIdentifier");
}

std::unique_ptr<VexoLocalNotificationGateway> createDesktopLocalNotificationGateway(
    os::DesktopToastService &service, VexoAppWindowChannel window,
    VexoLocalNotificationPlatformConfiguration configuration, async::Scheduler &scheduler) {
    return std::make_unique<DesktopLocalNotificationGateway>(service, window, std::move(configuration),
                                                             scheduler);
}

}  // namespace vexo
