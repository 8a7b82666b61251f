#include "vexo_notifications/local/vexo_local_notification_request.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(VexoLocalNotificationToastId, IsFnv1aOverTheUtf16CodeUnitsInItsLowest31Bits) {
    struct Case {
        QString tag;
        quint32 id;
    };
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("abc"), 440920331u},
             // The published 32-bit hash of "a" is 0xe40c292c; bit 31 is cleared.
             {QStringLiteral("a"), 1678518572u},
             {QString(), 2166136261u},
             // A code unit above 0xFF goes in whole, not as its UTF-8 bytes.
             {QString(QChar(0x0416)), ((2166136261u ^ 0x0416u) * 16777619u) & 0x7FFFFFFFu},
         }) {
        SCOPED_TRACE(c.tag.toStdString());
        EXPECT_EQ(vexoLocalNotificationToastId(c.tag), c.id);
    }
}

TEST(VexoLocalNotificationActivationPayload, IsCompactJsonWithSchemaRequestIdAndPayloadInThatOrder) {
    EXPECT_EQ(
        vexoLocalNotificationActivationPayload(
            QStringLiteral("call-\"7\""),
            {{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("Иван")}}),
        QStringLiteral(
            "{\"schema\":1,\"requestId\":\"call-\\\"7\\\"\",\"payload\":{\"a\":\"Иван\",\"z\":\"1\"}}"));
    EXPECT_EQ(vexoLocalNotificationActivationPayload(QStringLiteral("x"), {}),
              QStringLiteral("{\"schema\":1,\"requestId\":\"x\",\"payload\":{}}"));
}

TEST(VexoLocalNotificationRequest, HasTheDefaultsAndKeepsItsOwnCopies) {
    std::vector<VexoLocalNotificationAction> actions{{QStringLiteral("answer"), QStringLiteral("Ответить")}};
    VexoLocalNotificationPayload payload{{QStringLiteral("callId"), QStringLiteral("7")}};
    const VexoLocalNotificationRequest request(QStringLiteral("r1"), QStringLiteral("T"), QStringLiteral("B"),
                                               VexoLocalNotificationCategory::missedCall,
                                               QStringLiteral("tag"),
                                               {.actions = actions, .payload = payload});
    actions.clear();
    payload.clear();
    EXPECT_FALSE(request.showWhenForeground());
    EXPECT_FALSE(request.requireInteraction());
    EXPECT_TRUE(request.playSound());
    ASSERT_EQ(request.actions().size(), 1u);
    EXPECT_EQ(request.actions()[0].id, QStringLiteral("answer"));
    EXPECT_EQ(request.payload().at(QStringLiteral("callId")), QStringLiteral("7"));
}

TEST(VexoLocalNotificationPlatformConfiguration, IsTheProductsIdentity) {
    const auto product = VexoLocalNotificationPlatformConfiguration::product();
    EXPECT_EQ(product.applicationName, QStringLiteral("Kordel Call Center"));
    EXPECT_EQ(product.applicationUserModelId, QStringLiteral("com.kordel.rivezeziza.next"));
    EXPECT_EQ(product, VexoLocalNotificationPlatformConfiguration::product());
    EXPECT_FALSE(product.toastActivatorId.isEmpty());
}

TEST(VexoLocalNotificationEnums, TravelByName) {
    EXPECT_EQ(wireName(VexoLocalNotificationCategory::incomingCall), QStringLiteral("incomingCall"));
    EXPECT_EQ(parseVexoAppVisibility(QStringLiteral("minimized")), VexoAppVisibility::minimized);
    EXPECT_EQ(parseVexoLocalNotificationDeliveryStatus(QStringLiteral("suppressedForeground")),
              VexoLocalNotificationDeliveryStatus::suppressedForeground);
    EXPECT_THROW(parseVexoLocalNotificationEventType(QStringLiteral("Activated")), ArgumentError);
}

}  // namespace
}  // namespace vexo
