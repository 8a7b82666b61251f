#pragma once

// What a caller asks to be raised as a desktop toast, and the values that come back from it. All are
// immutable values; a request keeps its own copies of the actions and the payload it was given.
//
//     VexoLocalNotificationRequest request(callId, u"Входящий вызов"_s, caller,
//                                          VexoLocalNotificationCategory::incomingCall, u"call:"_s + callId,
//                                          {.payload = {{u"callId"_s, callId}}});
//     request.withId(redacted).id();

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "platform/time/date_time.h"
#include "vexo_notifications/local/vexo_local_notification_enums.h"

namespace vexo {

using VexoLocalNotificationPayload = std::map<QString, QString>;

// A toast button: its id comes back in the response when it is pressed.
struct VexoLocalNotificationAction {
    QString id;
    QString label;
    friend bool operator==(const VexoLocalNotificationAction &,
                           const VexoLocalNotificationAction &) = default;
};

struct VexoLocalNotificationRequestOptions {
    bool showWhenForeground = false;
    bool requireInteraction = false;
    bool playSound = true;
    std::vector<VexoLocalNotificationAction> actions = {};
    VexoLocalNotificationPayload payload = {};
};

class VexoLocalNotificationRequest {
public:
    using Options = VexoLocalNotificationRequestOptions;

    VexoLocalNotificationRequest(QString id, QString title, QString body,
                                 VexoLocalNotificationCategory category, QString tag, Options options = {});

    const QString &id() const { return id_; }
    const QString &title() const { return title_; }
    const QString &body() const { return body_; }
    VexoLocalNotificationCategory category() const { return category_; }
    const QString &tag() const { return tag_; }
    bool showWhenForeground() const { return options_.showWhenForeground; }
    bool requireInteraction() const { return options_.requireInteraction; }
    bool playSound() const { return options_.playSound; }
    // Held as const members of the request, so no caller can change them afterwards.
    const std::vector<VexoLocalNotificationAction> &actions() const { return options_.actions; }
    const VexoLocalNotificationPayload &payload() const { return options_.payload; }

    // The same request with the texts replaced (the sanitised form of the coordinator).
    VexoLocalNotificationRequest withTexts(QString id, QString title, QString body, QString tag,
                                           VexoLocalNotificationPayload payload) const;

    friend bool operator==(const VexoLocalNotificationRequest &a, const VexoLocalNotificationRequest &b);

private:
    QString id_;
    QString title_;
    QString body_;
    VexoLocalNotificationCategory category_;
    QString tag_;
    Options options_;
};

struct VexoLocalNotificationCapabilities {
    bool supported = false;
    VexoLocalNotificationPermissionStatus permission = VexoLocalNotificationPermissionStatus::unsupported;
    friend bool operator==(const VexoLocalNotificationCapabilities &,
                           const VexoLocalNotificationCapabilities &) = default;
};

struct VexoLocalNotificationDelivery {
    VexoLocalNotificationDeliveryStatus status = VexoLocalNotificationDeliveryStatus::delivered;
    std::optional<QString> message;
    friend bool operator==(const VexoLocalNotificationDelivery &,
                           const VexoLocalNotificationDelivery &) = default;
    // "delivered", "failed: <message>"
    QString toString() const;
};

// The user's answer to a toast, as the gateway publishes it.
struct VexoLocalNotificationEvent {
    VexoLocalNotificationEventType type = VexoLocalNotificationEventType::activated;
    QString requestId;
    std::optional<QString> actionId;
    VexoLocalNotificationPayload payload;
    // When the gateway received the response.
    DateTime receivedAt;
    friend bool operator==(const VexoLocalNotificationEvent &, const VexoLocalNotificationEvent &) = default;
};

// Who raises the program's toasts; the same for every installation.
struct VexoLocalNotificationPlatformConfiguration {
    QString applicationName;
    QString applicationUserModelId;
    // The class id under which the installed package registers its toast activator.
    QString toastActivatorId;

    static VexoLocalNotificationPlatformConfiguration product();
    friend bool operator==(const VexoLocalNotificationPlatformConfiguration &,
                           const VexoLocalNotificationPlatformConfiguration &) = default;
};

// The toast's numeric id for a tag: FNV-1a over the tag's UTF-16 code units, keeping the lowest 31 bits
// after each step. "abc" gives 440920331; an empty tag keeps the start value 2166136261.
quint32 vexoLocalNotificationToastId(const QString &tag);

// The text every toast carries back with its responses: {"schema":1,"requestId":"…","payload":{…}},
// compact, the payload's keys in ascending order.
QString vexoLocalNotificationActivationPayload(const QString &requestId,
                                               const VexoLocalNotificationPayload &payload);

}  // namespace vexo
