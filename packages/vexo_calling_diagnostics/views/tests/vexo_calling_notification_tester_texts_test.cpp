#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester_texts.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Status = VexoLocalNotificationDeliveryStatus;

struct DeliveryCase {
    VexoLocalNotificationDelivery delivery;
    VexoAppVisibility visibility;
    const char *expected;
};

class DeliveryTextTest : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(DeliveryTextTest, SaysWhatBecameOfTheDesktopTest) {
    EXPECT_EQ(describeLocalNotificationDelivery(GetParam().delivery, GetParam().visibility),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, DeliveryTextTest,
                         ::testing::Values(DeliveryCase{{Status::delivered, std::nullopt},
                                                        VexoAppVisibility::background,
                                                        "Системное уведомление передано ОС · окно: в фоне"},
                                           DeliveryCase{{Status::delivered, std::nullopt},
                                                        VexoAppVisibility::minimized,
                                                        "Системное уведомление передано ОС · окно: свёрнуто"},
                                           DeliveryCase{{Status::suppressedForeground, std::nullopt},
                                                        VexoAppVisibility::foreground,
                                                        "Не отправлено в ОС: окно приложения активно."},
                                           DeliveryCase{
                                               {Status::unsupported, std::nullopt},
                                               VexoAppVisibility::unknown,
                                               "Системные уведомления на этой платформе не поддерживаются."},
                                           DeliveryCase{{Status::permissionDenied, std::nullopt},
                                                        VexoAppVisibility::background,
                                                        "ОС не разрешила показывать уведомления."},
                                           DeliveryCase{{Status::failed, QStringLiteral("toast refused")},
                                                        VexoAppVisibility::background,
                                                        "Ошибка системной доставки: toast refused"},
                                           DeliveryCase{{Status::failed, std::nullopt},
                                                        VexoAppVisibility::background,
                                                        "Ошибка системной доставки"}));

TEST(TesterWordsTest, NamePermissionsAndVisibilities) {
    EXPECT_EQ(permissionWord(VexoLocalNotificationPermissionStatus::notDetermined),
              QString::fromUtf8("не запрошено"));
    EXPECT_EQ(permissionWord(VexoLocalNotificationPermissionStatus::notRequired),
              QString::fromUtf8("не требуется"));
    EXPECT_EQ(visibilityWord(VexoAppVisibility::unknown), QString::fromUtf8("не определено"));
}

}  // namespace
}  // namespace vexo
