#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// The real centre, with the drafts it was handed kept for the test.
class RecordingSink : public VexoNotificationSink {
public:
    explicit RecordingSink(VexoNotificationCenter &center) : center_(center) {}
    VexoNotification add(const VexoNotificationDraft &draft) override {
        drafts.push_back(draft);
        return center_.add(draft);
    }
    std::vector<VexoNotificationDraft> drafts;

private:
    VexoNotificationCenter &center_;
};

class NotificationTesterTest : public ::testing::Test {
protected:
    NotificationTesterTest() {
        tester.resize(480, 640);
        tester.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tester));
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        return tester.findChild<T *>(s(key));
    }
    void edit(const char *key, const char *text) {
        find<QLineEdit>(key)->clear();
        QTest::keyClicks(find<QLineEdit>(key), s(text));
    }

    async::FakeScheduler scheduler;
    VexoNotificationCenter center{scheduler};
    RecordingSink sink{center};
    VexoCallingNotificationTester tester{sink, nullptr, s("Kordel Call Center")};
};

TEST_F(NotificationTesterTest, WithoutACoordinatorOnlyTheInWindowPartWorks) {
    EXPECT_EQ(find<QLabel>("notification-test-status")->text(),
              s("Системный драйвер не передан приложением."));
    EXPECT_FALSE(find("notification-test-permission")->isEnabled());
    EXPECT_FALSE(find("notification-test-send")->isEnabled());
    EXPECT_FALSE(find("notification-test-cancel")->isEnabled());

    find<QComboBox>("notification-test-source")->setCurrentIndex(3);
    QTest::mouseClick(find("notification-test-show"), Qt::LeftButton);
    ASSERT_EQ(sink.drafts.size(), 1u);
    const VexoNotificationDraft &draft = sink.drafts[0];
    EXPECT_EQ(draft.code(), s("diagnostics.notification_test_error"));
    EXPECT_EQ(draft.message(), s("Тестовая ошибка из Kordel Call Center."));
    EXPECT_EQ(draft.fallbackTitle(), s("Тестовая ошибка"));
    EXPECT_EQ(draft.operation(), s("diagnostics.notification_test"));
    EXPECT_EQ(draft.source(), VexoNotificationSource::sipMedia);
    EXPECT_EQ(draft.options().details, (VexoNotificationDetails{{s("test"), s("true")}}));
    EXPECT_TRUE(draft.options().stackTrace && !draft.options().stackTrace->isEmpty());
    EXPECT_EQ(center.snapshot().notifications().size(), 1u);
}

TEST_F(NotificationTesterTest, ASeverityWritesItsDefaultsOverWhatWasTyped) {
    edit("notification-test-code", "my.code");
    edit("notification-test-message", "typed");
    QTest::mouseClick(find("notification-test-severity-information"), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>("notification-test-code")->text(),
              s("diagnostics.notification_test_information"));
    EXPECT_EQ(find<QLineEdit>("notification-test-title")->text(), s("Тестовое уведомление"));
    auto *message = find<QLineEdit>("notification-test-message");
    EXPECT_EQ(message->text(), s("Тестовое уведомление из Kordel Call Center."));
    EXPECT_EQ(message->cursorPosition(), message->text().size());

    edit("notification-test-code", "   ");
    edit("notification-test-title", "");
    QTest::mouseClick(find("notification-test-show"), Qt::LeftButton);
    ASSERT_EQ(sink.drafts.size(), 1u);
    EXPECT_EQ(sink.drafts[0].code(), s("diagnostics.notification_test"));
    EXPECT_EQ(sink.drafts[0].fallbackTitle(), std::nullopt);
    EXPECT_EQ(sink.drafts[0].severity(), VexoNotificationSeverity::information);
    EXPECT_EQ(sink.drafts[0].options().stackTrace, std::nullopt);

    edit("notification-test-message", "  ");
    EXPECT_FALSE(find("notification-test-show")->isEnabled());
    QTest::mouseClick(find("notification-test-show"), Qt::LeftButton);
    EXPECT_EQ(sink.drafts.size(), 1u);
}

}  // namespace
}  // namespace vexo
