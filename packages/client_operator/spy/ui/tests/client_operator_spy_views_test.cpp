#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_calling_view.h"
#include "client_operator/spy/ui/client_operator_spy_format.h"
#include "client_operator/spy/ui/client_operator_spy_preview_overlay.h"
#include "client_operator/testing/fake_monitor_calls_repository.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using Answer = FakeMonitorCallsRepository::Answer;

DirectorySnapshot directory() {
    return DirectorySnapshot::build(
        {.users = {{.id = QStringLiteral("U2"), .name = QStringLiteral(" Пётр Иванов ")},
                   {.id = QStringLiteral("u3"), .name = QStringLiteral("  ")}},
         .queues = {{.id = QStringLiteral("q1"), .title = QStringLiteral("Продажи")}},
         .inboundCampaigns = {{.id = QStringLiteral("in1"), .title = QStringLiteral("Входящая акция")}},
         .outboundCampaigns = {{.id = QStringLiteral("out1"), .title = QStringLiteral("Обзвон")}}},
        1);
}

class ClientOperatorSpyViewsTest : public ::testing::Test {
protected:
    ClientOperatorSpyViewsTest() {
        h.startRegistered();
        h.makeController();
        h.flush();
        directoryRepository->publish(directory());
        spy = std::make_shared<ClientOperatorSpyController>(
            std::make_shared<VexoClientOperatorSpyCallingPort>(h.controller()), repository,
            [](const VexoClientFailure &) {});
    }
    ~ClientOperatorSpyViewsTest() override {
        view.reset();
        spy->dispose();
        spy.reset();
        h.disposeController();
    }

    void showPreview() { show(std::make_unique<ClientOperatorSpyPreviewOverlay>(spy, directoryRepository)); }
    void showCalling() { show(std::make_unique<ClientOperatorSpyCallingView>(spy, directoryRepository)); }
    void show(std::unique_ptr<QWidget> widget) {
        view = std::move(widget);
        view->resize(460, 560);
        view->show();
        h.flush();
    }

    ClientMonitoredCall call(ClientMonitoredCallFields fields) {
        return ClientMonitoredCall(std::move(fields));
    }

    template <class T = QWidget>
    T *byKey(const QString &key, QWidget *within = nullptr) const {
        return (within != nullptr ? within : view.get())->findChild<T *>(key);
    }
    QString textOf(const QString &key, QWidget *within = nullptr) const {
        auto *label = byKey<QLabel>(key, within);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }

    // The listen-in call for op_7, answered by the far end.
    void connect() {
        spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна Смирнова")));
        h.flush();
        spy->start().ignore();
        h.flush();
        h.farEndAnswers(*spy->state().callId());
        h.flush();
    }

    CallingControllerHarness h;
    std::shared_ptr<FakeMonitorCallsRepository> repository = std::make_shared<FakeMonitorCallsRepository>();
    std::shared_ptr<FakeDirectoryRepository> directoryRepository =
        std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<ClientOperatorSpyController> spy;
    std::unique_ptr<QWidget> view;
};

TEST_F(ClientOperatorSpyViewsTest, StartIsDisabledWithANoteWhileTheOperatorHasACall) {
    h.activeOutgoingCall(QStringLiteral("2001"));
    h.flush();
    spy->openPreview(
        ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна"), QStringLiteral("107")));
    showPreview();
    auto *start = byKey<VexoButton>(QStringLiteral("operator-spy-preview-start"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(start->props().text, QStringLiteral("Начать"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-preview-note")),
              QStringLiteral("Завершите текущие вызовы перед началом прослушивания."));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-target-phone")), QStringLiteral("107"));

    h.controller().hangupActiveCall().ignore();
    h.flush();
    h.farEndHangsUp(h.controller().viewState().calls.front().callId);
    h.flush();
    start = byKey<VexoButton>(QStringLiteral("operator-spy-preview-start"));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(byKey(QStringLiteral("operator-spy-preview-note")), nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    h.flush();
    EXPECT_EQ(spy->state().phase(), ClientOperatorSpyPhase::connecting);
    EXPECT_EQ(byKey<VexoButton>(QStringLiteral("operator-spy-preview-start"))->props().text,
              QStringLiteral("Подключение"));
}

TEST_F(ClientOperatorSpyViewsTest,
       AFirstFailedLoadOffersARetryAndALaterOneShowsTheStaleBannerOverTheOldList) {
    repository->script(
        {Answer::failure(), Answer::success({call({.callId = QStringLiteral("c1")})}), Answer::failure()});
    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")));
    showPreview();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-message-text")),
              QStringLiteral("Не удалось получить список активных вызовов."));
    auto *refresh = byKey<VexoIconButton>(QStringLiteral("operator-spy-preview-refresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Обновить список вызовов"));
    auto *retry = byKey<VexoButton>(QStringLiteral("operator-spy-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->props().text, QStringLiteral("Повторить"));
    QTest::mouseClick(retry, Qt::LeftButton);
    h.flush();
    EXPECT_EQ(repository->requests().size(), 2);
    EXPECT_NE(byKey(QStringLiteral("operator-spy-call-c1")), nullptr);
    EXPECT_EQ(byKey(QStringLiteral("operator-spy-stale")), nullptr);
    const QString loadedAt = formatSpyClock(*spy->state().lastUpdatedAt());
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-updated")), QStringLiteral("Обновлено: ") + loadedAt);

    h.scheduler.advance(5s);
    EXPECT_EQ(spy->state().refreshStatus(), ClientOperatorSpyRefreshStatus::stale);
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-stale")),
              QStringLiteral("Данные временно не обновляются · ") + loadedAt);
    auto *banner = byKey(QStringLiteral("operator-spy-stale"));
    auto *card = byKey(QStringLiteral("operator-spy-call-c1"));
    ASSERT_NE(card, nullptr);
    EXPECT_LT(banner->mapTo(view.get(), QPoint()).y(), card->mapTo(view.get(), QPoint()).y());
}

TEST_F(ClientOperatorSpyViewsTest, CallsReadTheirPartiesCampaignsAndQueuesThroughTheDirectory) {
    const DateTime now = h.scheduler.now();
    repository->calls = {
        call({.callId = QStringLiteral("known"),
              .inbound = true,
              .party = ClientMonitoredParty::user(QStringLiteral("u2")),
              .queueId = QStringLiteral("Q1"),
              .campaign = ClientMonitoredCampaign::inbound(QStringLiteral("IN1")),
              .createdAt = now.add(-100h)}),
        call({.callId = QStringLiteral("unknown"),
              .party = ClientMonitoredParty::user(QStringLiteral("u9")),
              .queueId = QStringLiteral("q9"),
              .campaign = ClientMonitoredCampaign::outbound(QStringLiteral("in1"))}),
        call({.callId = QStringLiteral("blank"), .party = ClientMonitoredParty::user(QStringLiteral("u3"))}),
        call({.callId = QStringLiteral("phone"),
              .party = ClientMonitoredParty::phone(QStringLiteral("+74951234567"))}),
        call({.callId = QStringLiteral("nobody")}),
    };
    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")));
    showPreview();
    struct Case {
        const char *id;
        const char *direction;
        const char *party;
        const char *details;
    };
    for (const Case &c :
         {Case{"known", "Входящий · ", "Пётр Иванов", "Входящая акция · Продажи"},
          Case{"unknown", "Исходящий · ", "u9", "in1 · q9"}, Case{"blank", "Исходящий · ", "u3", ""},
          Case{"phone", "Исходящий · ", "+74951234567", ""},
          Case{"nobody", "Исходящий · ", "Участник не указан", ""}}) {
        SCOPED_TRACE(c.id);
        QWidget *card = byKey(QStringLiteral("operator-spy-call-") + QString::fromLatin1(c.id));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-direction"), card),
                  QString::fromUtf8(c.direction));
        EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-party"), card), QString::fromUtf8(c.party));
        const QString details = QString::fromUtf8(c.details);
        EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-details"), card),
                  details.isEmpty() ? QStringLiteral("<none>") : details);
    }
    QWidget *known = byKey(QStringLiteral("operator-spy-call-known"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-elapsed"), known), QStringLiteral("100:00:00"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-created"), known), formatSpyDateTime(now.add(-100h)));
    h.scheduler.advance(1s);
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-elapsed"), known), QStringLiteral("100:00:01"));
}

TEST_F(ClientOperatorSpyViewsTest, ALoadInFlightTurnsTheRefreshButtonIntoARing) {
    repository->script({Answer::success({call({.callId = QStringLiteral("c1")})}), Answer::held()});
    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")));
    showPreview();
    h.scheduler.advance(5s);
    auto *refresh = byKey<VexoIconButton>(QStringLiteral("operator-spy-preview-refresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_NE(refresh->findChild<VexoProgressRing *>(), nullptr);
    EXPECT_NE(byKey(QStringLiteral("operator-spy-call-c1")), nullptr);  // the old list stays while loading
    ASSERT_TRUE(repository->answerHeld(Answer::success({})));
    h.flush();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-message-text")), QStringLiteral("Активных вызовов нет"));
    EXPECT_TRUE(byKey<VexoIconButton>(QStringLiteral("operator-spy-preview-refresh"))->isEnabled());
}

TEST_F(ClientOperatorSpyViewsTest, CardsThatDoNotFitScrollUnderTheScrollbar) {
    repository->calls = {call({.callId = QStringLiteral("c1")})};
    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")));
    showPreview();
    EXPECT_FALSE(byKey(QStringLiteral("operator-spy-calls-scrollbar"))->isVisible());

    for (int i = 2; i <= 12; ++i) repository->calls.append(call({.callId = QStringLiteral("c%1").arg(i)}));
    spy->refresh().ignore();
    h.flush();
    QWidget *list = byKey(QStringLiteral("operator-spy-calls"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(byKey(QStringLiteral("operator-spy-calls-scrollbar"))->isVisible());
    QWidget *first = byKey(QStringLiteral("operator-spy-call-c1"));
    const int before = first->mapTo(list, QPoint()).y();
    QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
    EXPECT_LT(first->mapTo(list, QPoint()).y(), before);
    // Every card keeps its height: none is squeezed to fit.
    EXPECT_GE(first->height(), first->minimumSizeHint().height());
}

TEST_F(ClientOperatorSpyViewsTest, ALaterDirectorySnapshotNamesTheParty) {
    repository->calls = {
        call({.callId = QStringLiteral("c1"), .party = ClientMonitoredParty::user(QStringLiteral("u8"))})};
    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")));
    showPreview();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-party")), QStringLiteral("u8"));
    directoryRepository->publish(DirectorySnapshot::build(
        {.users = {{.id = QStringLiteral("u8"), .name = QStringLiteral("Ольга")}}}, 2));
    h.flush();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-party")), QStringLiteral("Ольга"));
}

TEST_F(ClientOperatorSpyViewsTest, TheCallViewSwitchesTheModeShowsTheElapsedTimeAndEnds) {
    repository->calls = {call({.callId = QStringLiteral("c1"), .inbound = true})};
    connect();
    showCalling();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-caption")), QStringLiteral("Прослушивание"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-elapsed")), QStringLiteral("00:00:00"));
    h.scheduler.advance(61s);
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-elapsed")), QStringLiteral("00:01:01"));

    auto *mode = byKey<VexoIconButton>(QStringLiteral("operator-spy-microphone-mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Говорить наблюдаемому оператору"));
    EXPECT_FALSE(mode->props().selected);
    QTest::mouseClick(mode, Qt::LeftButton);
    h.flush();
    EXPECT_EQ(spy->state().mode(), VexoSupervisorSpyMode::whisperToOperator);
    mode = byKey<VexoIconButton>(QStringLiteral("operator-spy-microphone-mode"));
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Вернуться в режим только прослушивания"));
    EXPECT_TRUE(mode->props().selected);
    const QSize size = mode->size();

    // The listener's voice grows the icon over 120 ms, never the button.
    h.media->emitEvent(RtcMicrophoneLevelChangedEvent{{h.scheduler.now(), *spy->state().callId()}, 1.0});
    h.flush();
    const double grown = 1.0 + 0.08 * spy->microphoneLevel();
    ASSERT_GT(grown, 1.0);
    auto *icon = byKey(QStringLiteral("operator-spy-microphone-mode-icon"));
    ASSERT_NE(icon, nullptr);
    h.scheduler.advance(60ms);
    const double midway = icon->property("iconScale").toDouble();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, grown);
    h.scheduler.advance(100ms);
    EXPECT_DOUBLE_EQ(icon->property("iconScale").toDouble(), grown);
    EXPECT_EQ(mode->size(), size);

    auto *end = byKey<VexoButton>(QStringLiteral("operator-spy-end"));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->props().text, QStringLiteral("Завершить"));
    QTest::mouseClick(end, Qt::LeftButton);
    h.flush();
    EXPECT_EQ(spy->state().phase(), ClientOperatorSpyPhase::ending);
    end = byKey<VexoButton>(QStringLiteral("operator-spy-end"));
    EXPECT_EQ(end->props().text, QStringLiteral("Завершение"));
    EXPECT_FALSE(end->isEnabled());
    h.farEndHangsUp(*spy->state().callId());
    EXPECT_EQ(spy->state().phase(), ClientOperatorSpyPhase::idle);
    EXPECT_EQ(byKey(QStringLiteral("operator-spy-end")), nullptr);  // an idle controller shows nothing
}

TEST_F(ClientOperatorSpyViewsTest, TheClocksRunOnlyWhileTheViewIsShown) {
    repository->calls = {call({.callId = QStringLiteral("c1"), .createdAt = h.scheduler.now()})};
    connect();
    showCalling();
    view->hide();
    h.scheduler.advance(3s);
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-elapsed")), QStringLiteral("00:00:00"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-elapsed")), QStringLiteral("00:00:00"));
    view->show();
    h.flush();
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-elapsed")), QStringLiteral("00:00:03"));
    EXPECT_EQ(textOf(QStringLiteral("operator-spy-call-elapsed")), QStringLiteral("00:00:03"));
}

TEST_F(ClientOperatorSpyViewsTest, TheOverlayHostsBuilderMakesThePreviewForItsDataOnly) {
    VexoCallOverlayController overlay;
    auto data = std::make_shared<ClientOperatorSpyPreviewOverlayData>();
    data->controller = spy;
    data->directory = directoryRepository;
    const auto builder = clientOperatorSpyOverlayBuilder();
    std::unique_ptr<QWidget> built(builder(overlay, data));
    EXPECT_NE(dynamic_cast<ClientOperatorSpyPreviewOverlay *>(built.get()), nullptr);
    class Other : public VexoCallOverlayData {};
    EXPECT_EQ(builder(overlay, std::make_shared<Other>()), nullptr);
}

}  // namespace
}  // namespace vexo
