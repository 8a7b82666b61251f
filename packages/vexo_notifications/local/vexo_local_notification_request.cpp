#include "vexo_notifications/local/vexo_local_notification_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vexo {
namespace {

QString jsonText(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A text as a JSON string literal, quotes and escapes included.
QString jsonString(const QString &text) {
    const QString wrapped = jsonText(QJsonArray{text});
    return wrapped.mid(1, wrapped.size() - 2);
}

}  // namespace

VexoLocalNotificationRequest::VexoLocalNotificationRequest(QString id, QString title, QString body,
                                                           VexoLocalNotificationCategory category,
                                                           QString tag, Options options)
    : id_(std::move(id)),
      title_(std::move(title)),
      body_(std::move(body)),
      category_(category),
      tag_(std::move(tag)),
      options_(std::move(options)) {}

VexoLocalNotificationRequest VexoLocalNotificationRequest::withTexts(
    QString id, QString title, QString body, QString tag, VexoLocalNotificationPayload payload) const {
    Options options = options_;
    options.payload = std::move(payload);
    return VexoLocalNotificationRequest(std::move(id), std::move(title), std::move(body), category_,
                                        std::move(tag), std::move(options));
}

bool operator==(const VexoLocalNotificationRequest &a, const VexoLocalNotificationRequest &b) {
    return a.id_ == b.id_ && a.title_ == b.title_ && a.body_ == b.body_ && a.category_ == b.category_ &&
           a.tag_ == b.tag_ && a.options_.showWhenForeground == b.options_.showWhenForeground &&
           a.options_.requireInteraction == b.options_.requireInteraction &&
           a.options_.playSound == b.options_.playSound && a.options_.actions == b.options_.actions &&
           a.options_.payload == b.options_.payload;
}

QString VexoLocalNotificationDelivery::toString() const {
    return message ? wireName(status) + QStringLiteral(": ") + *message : wireName(status);
}

VexoLocalNotificationPlatformConfiguration VexoLocalNotificationPlatformConfiguration::product() {
    return {QStringLiteral("Kordel Call Center"), QStringLiteral("com.kordel.rivezeziza.next"),
            QStringLiteral("{6F3A9C1E-4B7D-4E2A-9D85-2C1B7E5F3A60}")};
}

quint32 vexoLocalNotificationToastId(const QString &tag) {
    quint32 hash = 2166136261u;
    for (const QChar unit : tag) {
        hash ^= unit.unicode();
        hash *= 16777619u;
        hash &= 0x7FFFFFFFu;
    }
    return hash;
}

QString vexoLocalNotificationActivationPayload(const QString &requestId,
                                               const VexoLocalNotificationPayload &payload) {
    QJsonObject object;
    for (const auto &[key, value] : payload) object.insert(key, value);
    return QStringLiteral("{\"schema\":1,\"requestId\":") + jsonString(requestId) +
           QStringLiteral(",\"payload\":") +
           QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QStringLiteral("}");
}

}  // namespace vexo
