#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "testing/support/qt_printers.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/tests/window_host.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"
#include "vexo_ui/controls/vexo_button.h"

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
    EXPECT_EQ(find<QLabel>("local-notification-state")->text(),
              s("Системный драйвер не передан приложением."));
    EXPECT_FALSE(find("local-notification-permission")->isEnabled());
    EXPECT_FALSE(find("local-notification-send")->isEnabled());
    EXPECT_FALSE(find("local-notification-cancel")->isEnabled());

    find<QComboBox>("notification-test-source")->setCurrentIndex(3);
    QTest::mouseClick(find("notification-test-send"), Qt::LeftButton);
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
    QTest::mouseClick(find("notification-test-information"), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>("notification-test-code")->text(),
              s("diagnostics.notification_test_information"));
    EXPECT_EQ(find<QLineEdit>("notification-test-title")->text(), s("Тестовое уведомление"));
    auto *message = find<QLineEdit>("notification-test-message");
    EXPECT_EQ(message->text(), s("Тестовое уведомление из Kordel Call Center."));
    EXPECT_EQ(message->cursorPosition(), message->text().size());

    edit("notification-test-code", "   ");
    edit("notification-test-title", "");
    QTest::mouseClick(find("notification-test-send"), Qt::LeftButton);
    ASSERT_EQ(sink.drafts.size(), 1u);
    EXPECT_EQ(sink.drafts[0].code(), s("diagnostics.notification_test"));
    EXPECT_EQ(sink.drafts[0].fallbackTitle(), std::nullopt);
    EXPECT_EQ(sink.drafts[0].severity(), VexoNotificationSeverity::information);
    EXPECT_EQ(sink.drafts[0].options().stackTrace, std::nullopt);

    edit("notification-test-message", "  ");
    EXPECT_FALSE(find("notification-test-send")->isEnabled());
    QTest::mouseClick(find("notification-test-send"), Qt::LeftButton);
    EXPECT_EQ(sink.drafts.size(), 1u);
}

// The tester over the real coordinator and desktop gateway, with the toasts on a fake desktop and the
// window in the background.
class DesktopNotificationTesterTest : public ::testing::Test {
protected:
    DesktopNotificationTesterTest() {
        tester = std::make_unique<VexoCallingNotificationTester>(sink, &coordinator, s("Kordel Call Center"));
        tester->resize(480, 720);
        tester->show();
        scheduler.advance(std::chrono::milliseconds(0));
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        return tester->findChild<T *>(s(key));
    }
    QString status() const { return find<QLabel>("local-notification-state")->text(); }
    // A press and what it sets off now; time does not move, so a test put off stays put off.
    void press(const char *key) {
        QTest::mouseClick(find(key), Qt::LeftButton);
        scheduler.advance(std::chrono::milliseconds(0));
    }
    QStringList shownTitles() const {
        QStringList titles;
        for (const QString &call : toasts.calls())
            if (call.startsWith(u"show ")) titles << call.section(u' ', 2);
        return titles;
    }

    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    testing::WindowHost window{engine};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter center{scheduler};
    RecordingSink sink{center};
    std::unique_ptr<VexoLocalNotificationGateway> gateway =
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
    VexoLocalNotificationCoordinator coordinator{center, *gateway, VexoAppWindowChannel(engine.messenger())};
    std::unique_ptr<VexoCallingNotificationTester> tester;
};

TEST_F(DesktopNotificationTesterTest, StartsByReadingTheDriverAndSendsEachTestUnderANewId) {
    EXPECT_TRUE(status().startsWith(s("Драйвер ОС готов · разрешение: "))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(s(" · окно: в фоне"))) << status().toStdString();

    find<QComboBox>("local-notification-category")->setCurrentIndex(3);  // an incoming call
    press("local-notification-send");
    EXPECT_EQ(status(), s("Системное уведомление передано ОС · окно: в фоне"));
    EXPECT_EQ(shownTitles(), QStringList{s("Входящий вызов")});
    ASSERT_TRUE(tester->lastRequestId());
    EXPECT_TRUE(tester->lastRequestId()->endsWith(s("-1")));
    ASSERT_EQ(toasts.shown().size(), 1u);
    EXPECT_EQ(toasts.shown().begin()->second.duration,
              os::DesktopToastDuration::long_);  // stays until acted on

    find<QComboBox>("local-notification-category")->setCurrentIndex(0);
    press("local-notification-send");
    EXPECT_TRUE(tester->lastRequestId()->endsWith(s("-2")));
    EXPECT_EQ(shownTitles().last(), s("Тестовое уведомление"));

    press("local-notification-cancel");
    EXPECT_TRUE(status().endsWith(s(" отменено."))) << status().toStdString();
    EXPECT_FALSE(tester->lastRequestId());
    EXPECT_FALSE(find("local-notification-cancel")->isEnabled());
}

TEST_F(DesktopNotificationTesterTest, ATestPutOffAndCancelledIsNeverRaised) {
    find<QComboBox>("local-notification-delay")->setCurrentIndex(2);  // 5 s
    auto *send = find<VexoButton>("local-notification-send");
    EXPECT_EQ(send->props().text, s("Запланировать в ОС"));
    press("local-notification-send");
    EXPECT_EQ(status(), s("Уведомление запланировано через 5 сек."));
    EXPECT_TRUE(find("local-notification-cancel")->isEnabled());
    scheduler.advance(std::chrono::seconds(4));
    EXPECT_TRUE(shownTitles().isEmpty());
    const QString id = *tester->lastRequestId();
    press("local-notification-cancel");
    EXPECT_EQ(status(), s("Уведомление ") + id + s(" отменено."));
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_TRUE(shownTitles().isEmpty());

    press("local-notification-send");  // and one that is left to fire
    scheduler.advance(std::chrono::seconds(5));
    scheduler.runUntilIdle();
    EXPECT_EQ(shownTitles(), QStringList{s("Тестовое уведомление")});
}

TEST_F(DesktopNotificationTesterTest, ATestInTheForegroundIsHeldBackUnlessAskedToShowOnTop) {
    window.setVisibility(QStringLiteral("foreground"));
    press("local-notification-send");
    EXPECT_EQ(status(), s("Не отправлено в ОС: окно приложения активно."));
    EXPECT_TRUE(shownTitles().isEmpty());
    find<QCheckBox>("local-notification-foreground")->setChecked(true);
    press("local-notification-send");
    EXPECT_EQ(status(), s("Системное уведомление передано ОС · окно: активно"));
    EXPECT_EQ(shownTitles().size(), 1);
}

TEST_F(DesktopNotificationTesterTest, LeavingTheTesterDropsATestPutOff) {
    find<QComboBox>("local-notification-delay")->setCurrentIndex(1);  // 3 s
    press("local-notification-send");
    tester.reset();
    scheduler.advance(std::chrono::seconds(5));
    scheduler.runUntilIdle();
    EXPECT_TRUE(shownTitles().isEmpty());
}

}  // namespace
}  // namespace vexo
