#include "vexo_calling_overlay/vexo_call_overlay_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/testing/pointer.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

void settle(async::FakeScheduler &scheduler) {
    scheduler.advance(500ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scheduler.advance(500ms);
}

class UnknownData : public VexoCallOverlayData {};

class OverlayHostFixture : public ::testing::Test {
protected:
    void make(QSize size) {
        application = new QPushButton(QStringLiteral("Приложение"));
        QObject::connect(application, &QPushButton::clicked, [this] { ++applicationClicks; });
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultDark());
        host = new VexoCallOverlayHost(
            {.child = application, .controller = &controller, .builder = vexoCallingOverlayBuilder()});
        scope->setChild(host);
        scope->resize(size);
        scope->show();
        settle(scheduler);
    }
    void drag(QPointF delta) { testing::dragFromCentre(host->window()->strip(), delta); }
    template <class T = QWidget>
    T *byKey(const char *key) const {
        return host->findChild<T *>(QString::fromLatin1(key));
    }

    async::FakeScheduler scheduler;
    VexoCallOverlayController controller;
    std::unique_ptr<VexoThemeScope> scope;
    QPushButton *application = nullptr;
    VexoCallOverlayHost *host = nullptr;
    int applicationClicks = 0;
};

std::shared_ptr<VexoIncomingCallOverlayData> incoming(int *rejects, int *answers) {
    auto data = std::make_shared<VexoIncomingCallOverlayData>();
    data->callId = QStringLiteral("call-1");
    data->title = QStringLiteral("Иванов Иван");
    data->subtitle = QStringLiteral("+7 495 123-45-67");
    data->contextLabel = QStringLiteral("Очередь «Продажи»");
    data->canAnswer = true;
    data->canReject = true;
    data->onReject = [rejects] { ++*rejects; };
    data->onAnswer = [answers] { ++*answers; };
    return data;
}

TEST_F(OverlayHostFixture, ANarrowHostDrawsTheWindowWithinItsMargins) {
    make({300, 600});
    controller.show(
        {.data = std::make_shared<VexoCallPreviewOverlayData>(), .title = QStringLiteral("Новый вызов")});
    settle(scheduler);
    ASSERT_NE(host->window(), nullptr);
    EXPECT_EQ(host->window()->geometry(), QRect(12, 190, 276, 220));
    EXPECT_EQ(host->window()->objectName(), QStringLiteral("vexo-call-overlay"));
    EXPECT_EQ(controller.snapshot().offset, QPointF(12, 190));
}

TEST_F(OverlayHostFixture, ADragPastTheRightEdgeIsPulledBackAndStoredAfterTheFrame) {
    make({1000, 600});
    controller.show({.data = std::make_shared<VexoCallPreviewOverlayData>()});
    settle(scheduler);
    EXPECT_EQ(host->window()->pos(), QPoint(320, 190));
    drag({1000, 0});
    EXPECT_EQ(host->window()->pos(), QPoint(628, 190));
    EXPECT_EQ(controller.snapshot().offset, QPointF(1320, 190));  // not yet: after the frame
    scheduler.advance(0ms);
    EXPECT_EQ(controller.snapshot().offset, QPointF(628, 190));

    controller.show(
        {.data = std::make_shared<VexoCallPreviewOverlayData>(), .title = QStringLiteral("Новый вызов")});
    settle(scheduler);
    EXPECT_EQ(host->window()->pos(), QPoint(628, 190));
    scope->resize(500, 300);
    settle(scheduler);
    EXPECT_EQ(host->window()->geometry(), QRect(128, 68, 360, 220));
}

TEST_F(OverlayHostFixture, TheIncomingCloseButtonRejectsAndItsButtonsAnswerAndReject) {
    make({800, 600});
    int rejects = 0;
    int answers = 0;
    auto data = incoming(&rejects, &answers);
    controller.show({.data = data,
                     .modal = true,
                     .title = QStringLiteral("Входящий вызов"),
                     .tone = VexoCallOverlayTone::success,
                     .onCloseRequested = data->onReject});
    settle(scheduler);
    EXPECT_EQ(byKey<OverlayText>("vexo-call-overlay-party-title")->text(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(byKey<OverlayText>("vexo-call-overlay-context")->text(), QStringLiteral("Очередь «Продажи»"));
    EXPECT_EQ(byKey<VexoButton>("vexo-incoming-reject")->props().variant, VexoButtonVariant::danger);
    EXPECT_EQ(byKey<VexoButton>("vexo-incoming-answer")->props().variant, VexoButtonVariant::success);
    EXPECT_EQ(byKey<VexoButton>("vexo-incoming-answer")->props().text, QStringLiteral("Ответить"));
    QTest::mouseClick(byKey("vexo-call-overlay-close"), Qt::LeftButton);
    EXPECT_EQ(rejects, 1);
    EXPECT_TRUE(controller.snapshot().visible);  // the calling view hides it when the call ends
    QTest::mouseClick(byKey("vexo-incoming-answer"), Qt::LeftButton);
    EXPECT_EQ(answers, 1);
    QTest::mouseClick(byKey("vexo-incoming-reject"), Qt::LeftButton);
    EXPECT_EQ(rejects, 2);
}

TEST_F(OverlayHostFixture, TheFailedCallCloseOnlyHidesIt) {
    make({800, 600});
    int retries = 0;
    auto data = std::make_shared<VexoCallResultOverlayData>();
    data->title = QStringLiteral("101");
    data->reasonText = QStringLiteral("Абонент занят");
    data->canRetry = true;
    data->onRetry = [&] { ++retries; };
    controller.show(
        {.data = data, .title = QStringLiteral("Вызов не состоялся"), .tone = VexoCallOverlayTone::accent});
    settle(scheduler);
    EXPECT_EQ(byKey<VexoButton>("vexo-call-result-retry")->props().variant, VexoButtonVariant::primary);
    EXPECT_EQ(byKey<VexoButton>("vexo-call-result-retry")->props().text, QStringLiteral("Позвонить"));
    EXPECT_EQ(byKey<OverlayText>("vexo-call-result-reason")->text(), QStringLiteral("Абонент занят"));
    EXPECT_EQ(byKey("vexo-call-overlay-barrier"), nullptr);
    QTest::mouseClick(byKey("vexo-call-overlay-close"), Qt::LeftButton);
    settle(scheduler);
    EXPECT_FALSE(controller.snapshot().visible);
    EXPECT_EQ(host->window(), nullptr);
    EXPECT_EQ(retries, 0);
}

TEST_F(OverlayHostFixture, AModalBarrierSwallowsPressesOnTheApplication) {
    make({800, 600});
    int rejects = 0;
    int answers = 0;
    controller.show({.data = incoming(&rejects, &answers), .modal = true});
    settle(scheduler);
    ASSERT_NE(host->barrier(), nullptr);
    EXPECT_EQ(host->barrier()->objectName(), QStringLiteral("vexo-call-overlay-barrier"));
    EXPECT_TRUE(host->barrier()->isVisible());
    EXPECT_EQ(host->barrier()->geometry(), host->rect());
    // Through the window, as a user's press: it lands on whatever lies on top at that point.
    QTest::mouseClick(scope->windowHandle(), Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(applicationClicks, 0);
    EXPECT_EQ(rejects, 0);
    EXPECT_TRUE(controller.snapshot().visible);

    controller.hide();
    settle(scheduler);
    EXPECT_FALSE(host->barrier()->isVisible());
    QTest::mouseClick(scope->windowHandle(), Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(applicationClicks, 1);
}

TEST_F(OverlayHostFixture, UnknownDataShowsAnEmptyFrame) {
    make({800, 600});
    controller.show({.data = std::make_shared<UnknownData>(), .title = QStringLiteral("Суфлирование")});
    settle(scheduler);
    ASSERT_NE(host->window(), nullptr);
    EXPECT_EQ(host->findChild<VexoCallingCallOverlay *>(), nullptr);
    EXPECT_TRUE(host->window()->findChildren<VexoButton *>().isEmpty());
}

TEST(PulsingOverlayIcon, TheRingRepeatsWhilePulsingAndTurningItOffResetsIt) {
    async::FakeScheduler scheduler;
    PulsingOverlayIcon icon({.glyph = 0, .pulsing = true});
    EXPECT_EQ(icon.size(), QSize(68, 68));
    scheduler.advance(700ms);
    EXPECT_NEAR(icon.pulse(), 0.5, 0.02);
    scheduler.advance(1400ms);
    EXPECT_NEAR(icon.pulse(), 0.5, 0.02);
    icon.setProps({.glyph = 0, .pulsing = false});
    EXPECT_EQ(icon.pulse(), 0.0);
    scheduler.advance(700ms);
    EXPECT_EQ(icon.pulse(), 0.0);
}

}  // namespace
}  // namespace vexo
