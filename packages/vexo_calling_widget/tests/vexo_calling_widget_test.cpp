#include "vexo_calling_widget/vexo_calling_widget.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "platform/async/future.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/call_action_icon_button.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/dtmf_flyout_button.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_calling_widget/microphone_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;

class CallingConsoleFixture : public ::testing::Test {
protected:
    CallingConsoleFixture() { h.startRegistered(); }

    void make(std::function<QWidget *()> builder = {}) {
        h.makeController();
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultDark());
        console = new VexoCallingWidget(
            {.controller = &h.controller(),
             .onIssue = [this](const VexoCallingIssue &issue) { issues.push_back(issue); },
             .resolveOutgoingCallIntent =
                 [this](QString destination) {
                     resolved.push_back(destination);
                     if (resolveFailure)
                         return async::Future<VexoOutgoingCallIntent>::failed(*resolveFailure);
                     if (fixedIntent) return async::Future<VexoOutgoingCallIntent>::completed(*fixedIntent);
                     if (holdIntent) {
                         intent.emplace();
                         return intent->future();
                     }
                     return async::Future<VexoOutgoingCallIntent>::completed(
                         VexoOutgoingCallIntent::manual(destination));
                 },
             .workflow = workflow.stream(),
             .postProcessingViewBuilder = std::move(builder),
             .overlay = &overlay});
        scope->setChild(console);
        scope->resize(340, 640);
        scope->show();
        h.flush();
    }
    CallActionIconButton *action(const char *key) const {
        for (auto *button : console->findChildren<CallActionIconButton *>())
            if (button->props().key == QLatin1String(key)) return button;
        return nullptr;
    }
    // Dials `number` and leaves its intent waiting for the test.
    async::Future<bool> dialWhileTheIntentIsHeld(const QString &number) {
        holdIntent = true;
        console->dial().setText(number);
        auto made = console->makeCall();
        h.flush();
        return made;
    }
    bool dtmfEnabled() const { return console->findChild<DtmfFlyoutButton *>()->props().enabled; }

    template <class T>
    const T *shown() const {
        return overlay.snapshot().visible ? dynamic_cast<const T *>(overlay.snapshot().data.get()) : nullptr;
    }
    // The far end's final answer to an outgoing call being set up.
    void farEndRefuses(const CallId &callId, int code, const QString &reason) {
        h.runtime.pushCallEvent({.sequence = ++sequence,
                                 .occurredAt = h.scheduler.now(),
                                 .callId = callId,
                                 .state = CallSignalingState::terminated,
                                 .statusCode = code,
                                 .reason = reason,
                                 .endReason = CallEndReason::busy});
        h.flush();
    }

    // Outlives the scheduler, which may still run the console's deferred hiding while it goes.
    VexoCallOverlayController overlay;
    CallingControllerHarness h;
    qint64 sequence = 10000;
    std::unique_ptr<VexoThemeScope> scope;
    VexoCallingWidget *console = nullptr;
    async::StreamController<std::monostate> workflow;
    std::vector<VexoCallingIssue> issues;
    QStringList resolved;
    std::optional<std::exception_ptr> resolveFailure;
    bool holdIntent = false;
    std::optional<VexoOutgoingCallIntent> fixedIntent;
    std::optional<async::Completer<VexoOutgoingCallIntent>> intent;
};

TEST_F(CallingConsoleFixture, WithoutCallsNothingCanBeEndedOrJoinedAndTheAreaIsEmpty) {
    make();
    EXPECT_FALSE(action("vexo-calling-hangup")->props().action);
    EXPECT_EQ(action("vexo-calling-hangup")->props().tooltip, QStringLiteral("Нет активного вызова"));
    EXPECT_FALSE(action("vexo-calling-transfer")->props().action);
    EXPECT_FALSE(dtmfEnabled());
    EXPECT_FALSE(console->clockRunning());
    EXPECT_TRUE(console->callArea()->showsEmptyState());
    EXPECT_TRUE(console->findChild<QWidget *>(QStringLiteral("vexo-calling-toolbar")) != nullptr);
    EXPECT_EQ(console->objectName(), QStringLiteral("vexo-calling-widget"));
}

// The toolbar's painted controls as assistive technology reads them: a button named as its tooltip,
// pressable exactly while it may act.
TEST_F(CallingConsoleFixture, TheToolbarsPaintedControlsAreButtonsThatPressWhileTheyMayAct) {
    make();
    struct Node {
        QString name;
        bool disabled;
        QStringList actions;
    };
    const auto read = [](QWidget *widget) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        EXPECT_EQ(node->role(), QAccessible::Button);
        return Node{node->text(QAccessible::Name), bool(node->state().disabled),
                    node->actionInterface()->actionNames()};
    };
    auto *sos = console->findChild<HoverZoomButton *>(QStringLiteral("vexo-calling-sos-hover"));
    auto *dtmf = console->findChild<DtmfFlyoutButton *>();
    auto *microphone = console->findChild<MicrophoneButton *>();
    const QStringList press{QAccessibleActionInterface::pressAction()};
    struct Case {
        QWidget *widget;
        const char *idle;
        bool idleEnabled;  // the microphone may be muted before a call
        const char *inCall;
    };
    const Case cases[] = {{sos, "SOS недоступен", false, "SOS недоступен"},
                          {dtmf->zoom(), "DTMF недоступен", false, "Тональный набор (DTMF)"},
                          {microphone->zoom(), "Выключить микрофон", true, "Выключить микрофон"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.idle);
        const Node idle = read(c.widget);
        EXPECT_EQ(idle.name, QString::fromUtf8(c.idle));
        EXPECT_EQ(idle.disabled, !c.idleEnabled);
        EXPECT_EQ(idle.actions, c.idleEnabled ? press : QStringList{});
    }
    h.activeOutgoingCall(QStringLiteral("2002"));
    h.scheduler.advance(1ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inCall);
        const Node inCall = read(c.widget);
        EXPECT_EQ(inCall.name, QString::fromUtf8(c.inCall));
        EXPECT_EQ(inCall.disabled, c.widget == sos);
        EXPECT_EQ(inCall.actions, c.widget == sos ? QStringList{} : press);
    }
    QAccessible::queryAccessibleInterface(dtmf->zoom())->actionInterface()->doAction(press.front());
    h.flush();
    EXPECT_TRUE(dtmf->isFlyoutOpen());
    dtmf->flyout().dismiss();
    QAccessible::queryAccessibleInterface(microphone->zoom())->actionInterface()->doAction(press.front());
    h.flush();
    EXPECT_TRUE(microphone->props().muted);
    EXPECT_EQ(read(microphone->zoom()).name, QStringLiteral("Включить микрофон"));
}

TEST_F(CallingConsoleFixture, AFormattedNumberIsDialledNormalisedAndTheInputCleared) {
    make();
    console->dial().setText(QStringLiteral("+7 (912) 345-67-89"));
    auto made = console->makeCall();
    h.flush();
    ASSERT_TRUE(made.isCompleted());
    EXPECT_TRUE(made.value());
    EXPECT_EQ(resolved, QStringList{QStringLiteral("+79123456789")});
    EXPECT_TRUE(
        h.commands(QStringLiteral("startOutgoingCall")).join(u' ').contains(QStringLiteral("+79123456789")))
        << h.commandTypes().join(u' ').toStdString();
    EXPECT_EQ(console->dial().text(), QString());
    EXPECT_TRUE(issues.empty());
}

TEST_F(CallingConsoleFixture, ADigitTypedDuringSetUpStaysInTheInput) {
    make();
    auto made = dialWhileTheIntentIsHeld(QStringLiteral("2001"));
    ASSERT_TRUE(intent.has_value());
    console->appendDialDigit(QStringLiteral("5"));
    intent->complete(VexoOutgoingCallIntent::manual(QStringLiteral("2001")));
    h.flush();
    ASSERT_TRUE(made.isCompleted());
    EXPECT_TRUE(made.value());
    EXPECT_EQ(console->dial().text(), QStringLiteral("20015"));
}

TEST_F(CallingConsoleFixture, ANumberResolvedAfterTheControllerChangedIsDialledNowhere) {
    make();
    auto made = dialWhileTheIntentIsHeld(QStringLiteral("2001"));
    ASSERT_TRUE(intent.has_value());
    VexoCallingController next(*h.client, h.directory);
    console->setController(&next);
    auto disposing = h.controller().dispose();  // the old session's
    h.flush();
    intent->complete(VexoOutgoingCallIntent::manual(QStringLiteral("2001")));
    h.flush();
    ASSERT_TRUE(made.isCompleted());
    EXPECT_FALSE(made.value());
    EXPECT_TRUE(h.commands(QStringLiteral("startOutgoingCall")).isEmpty());
    EXPECT_TRUE(issues.empty()) << "nothing was asked of the controller that went";
    EXPECT_EQ(console->dial().text(), QStringLiteral("2001"));
    auto nextDisposing = next.dispose();
    h.flush();
}

TEST_F(CallingConsoleFixture, ABlankInputGivesFalseAndReportsNothing) {
    make();
    console->dial().setText(QStringLiteral("   "));
    auto made = console->makeCall();
    h.flush();
    ASSERT_TRUE(made.isCompleted());
    EXPECT_FALSE(made.value());
    EXPECT_TRUE(resolved.isEmpty());
    EXPECT_TRUE(issues.empty());
}

TEST_F(CallingConsoleFixture, FailuresOfAnActionBecomeIssuesAndTheInputStays) {
    make();
    resolveFailure = std::make_exception_ptr(std::runtime_error("directory down"));
    console->dial().setText(QStringLiteral("2001"));
    auto made = console->makeCall();
    h.flush();
    ASSERT_TRUE(made.isCompleted());
    EXPECT_FALSE(made.value());
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].source, VexoCallingIssueSource::integration);
    EXPECT_EQ(issues[0].failure.code(), QStringLiteral("calling_widget.command_failed"));
    EXPECT_EQ(issues[0].failure.message(), QStringLiteral("Не удалось выполнить действие со звонком."));
    EXPECT_EQ(issues[0].failure.kind(), CallingFailureKind::internal);
    EXPECT_FALSE(issues[0].failure.recoverable());
    EXPECT_TRUE(issues[0].failure.details().contains(QStringLiteral("error")));
    EXPECT_FALSE(issues[0].callId.has_value());
    EXPECT_EQ(console->dial().text(), QStringLiteral("2001"));

    resolveFailure.reset();
    console->dial().setText(QStringLiteral("ivan petrov"));  // not a destination at all
    made = console->makeCall();
    h.flush();
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[1].failure.code(), QStringLiteral("call.invalid_target"));
}

TEST_F(CallingConsoleFixture, OneHeldAndOneActiveCallCanBeJoinedAndShowAsTwoCardsWithARunningClock) {
    make();
    h.heldCall(QStringLiteral("2001"));
    h.activeOutgoingCall(QStringLiteral("2002"));
    h.flush();
    h.scheduler.advance(1ms);
    EXPECT_TRUE(action("vexo-calling-transfer")->props().action);
    EXPECT_TRUE(action("vexo-calling-hangup")->props().action);
    EXPECT_EQ(action("vexo-calling-hangup")->props().tooltip, QStringLiteral("Завершить активный вызов"));
    EXPECT_EQ(console->callArea()->displayedCalls().size(), 2u);
    EXPECT_TRUE(console->clockRunning());
    const DateTime before = console->clockNow().value();
    h.scheduler.advance(1s);
    EXPECT_EQ(console->clockNow().value().difference(before), std::chrono::seconds(1));
}

// However many calls connect, the console asks for no more height (the window keeps what it asks
// for): the call area scrolls its cards instead.
TEST_F(CallingConsoleFixture, MoreCallsAskForNoMoreHeightAndTheirCardsScrollIntoView) {
    make();
    const QSize least = console->minimumSizeHint();
    const QSize scoped = scope->minimumSizeHint();
    scope->resize(340, 420);
    for (const char *number : {"2001", "2002", "2003"}) h.heldCall(QString::fromLatin1(number));
    h.activeOutgoingCall(QStringLiteral("2004"));
    h.flush();
    h.scheduler.advance(1s);
    CallArea *area = console->callArea();
    ASSERT_EQ(area->displayedCalls().size(), 4u);
    EXPECT_EQ(console->minimumSizeHint(), least);
    EXPECT_EQ(scope->minimumSizeHint(), scoped);
    EXPECT_EQ(console->height(), 420) << "the console keeps the height it was given";

    // The newest card lies below the fold until the list is scrolled to its end.
    AnimatedCallCard *last = area->cardWidgets().back();
    const auto inView = [area](QWidget *card) {
        return area->rect().contains(QRect(card->mapTo(area, QPoint(0, 0)), card->size()));
    };
    EXPECT_FALSE(inView(last));
    QScrollBar *position = area->scrollArea()->verticalScrollBar();
    position->setValue(position->maximum());
    EXPECT_TRUE(inView(last));
}

TEST_F(CallingConsoleFixture, InPostProcessingTheBodyIsTheBuildersViewAloneAndTheToolbarStays) {
    bool postProcessing = false;
    make([&]() -> QWidget * {
        if (!postProcessing) return nullptr;
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("post-processing"));
        return view;
    });
    EXPECT_NE(console->callArea(), nullptr);
    postProcessing = true;
    workflow.add({});
    h.flush();
    ASSERT_NE(console->postProcessingView(), nullptr);
    EXPECT_EQ(console->callArea(), nullptr);
    EXPECT_EQ(console->dialPad(), nullptr);
    EXPECT_EQ(console->postProcessingView()->height(), console->height() - 52);

    h.activeOutgoingCall(QStringLiteral("2002"));
    h.flush();
    EXPECT_TRUE(action("vexo-calling-hangup")->props().action);
    action("vexo-calling-hangup")->button()->click();
    h.flush();
    EXPECT_EQ(h.commands(QStringLiteral("hangupCall")).size(), 1);

    postProcessing = false;
    workflow.add({});
    h.flush();
    EXPECT_EQ(console->postProcessingView(), nullptr);
    EXPECT_NE(console->callArea(), nullptr);
}

TEST_F(CallingConsoleFixture, AnIncomingCallShowsItsOverlayWithoutACardUntilItIsAnswered) {
    make();
    const CallId callId = h.incomingCall(QStringLiteral("c1"));
    h.scheduler.advance(1ms);
    const auto *incoming = shown<VexoIncomingCallOverlayData>();
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(overlay.snapshot().title, QStringLiteral("Входящий вызов"));
    EXPECT_TRUE(overlay.snapshot().modal);
    EXPECT_EQ(overlay.snapshot().tone, VexoCallOverlayTone::success);
    EXPECT_EQ(overlay.snapshot().size, QSizeF(360, 260));
    EXPECT_TRUE(incoming->canAnswer);
    EXPECT_TRUE(console->callArea()->displayedCalls().empty());

    incoming->onAnswer();
    h.flush();
    h.confirmPendingHolds();
    h.runtime.pushCallEvent({.sequence = ++sequence,
                             .occurredAt = h.scheduler.now(),
                             .callId = callId,
                             .state = CallSignalingState::confirmed,
                             .statusCode = 200});
    h.media->emitState(callId, RtcMediaState::active);
    h.flush();
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.state(callId), CallState::active);
    EXPECT_FALSE(overlay.snapshot().visible);
    EXPECT_EQ(console->callArea()->displayedCalls(), std::vector<CallId>{callId});
}

TEST_F(CallingConsoleFixture, AClosedIncomingOverlayRejectsTheCall) {
    make();
    h.incomingCall(QStringLiteral("c1"));
    overlay.requestClose();
    h.flush();
    EXPECT_EQ(h.commands(QStringLiteral("rejectIncomingCall")).size(), 1)
        << h.commandTypes().join(u' ').toStdString();
}

TEST_F(CallingConsoleFixture, ARefusedCallTurnsIntoTheFailedOverlayUntilANewCallComes) {
    make();
    console->dial().setText(QStringLiteral("2001"));
    auto made = console->makeCall();
    h.flush();
    ASSERT_TRUE(made.isCompleted() && made.value());
    ASSERT_NE(shown<VexoOutgoingCallOverlayData>(), nullptr);
    EXPECT_EQ(overlay.snapshot().title, QStringLiteral("Исходящий вызов"));
    EXPECT_EQ(overlay.snapshot().tone, VexoCallOverlayTone::accent);
    const CallId callId(shown<VexoOutgoingCallOverlayData>()->callId);

    farEndRefuses(callId, 486, QStringLiteral("Busy Here"));
    const auto *failed = shown<VexoCallResultOverlayData>();
    ASSERT_NE(failed, nullptr) << (h.card(callId) ? "live" : "gone");
    EXPECT_EQ(overlay.snapshot().title, QStringLiteral("Вызов не состоялся"));
    EXPECT_EQ(failed->reasonText, QStringLiteral("Пользователь занят"));
    EXPECT_FALSE(overlay.snapshot().modal);
    EXPECT_FALSE(overlay.hasCloseHandler());
    EXPECT_TRUE(failed->canRetry);

    failed->onRetry();  // the same number again, without the dial input
    h.flush();
    EXPECT_EQ(resolved.size(), 2);
    ASSERT_NE(shown<VexoOutgoingCallOverlayData>(), nullptr);
    farEndRefuses(CallId(shown<VexoOutgoingCallOverlayData>()->callId), 486, QStringLiteral("Busy Here"));
    ASSERT_NE(shown<VexoCallResultOverlayData>(), nullptr);

    h.incomingCall(QStringLiteral("c9"));
    EXPECT_NE(shown<VexoIncomingCallOverlayData>(), nullptr);
}

TEST_F(CallingConsoleFixture, ACallTheOperatorCancelsJustHidesTheOutgoingOverlay) {
    make();
    console->dial().setText(QStringLiteral("2001"));
    auto made = console->makeCall();
    h.flush();
    ASSERT_NE(shown<VexoOutgoingCallOverlayData>(), nullptr);
    overlay.requestClose();
    h.flush();
    EXPECT_FALSE(overlay.snapshot().visible);
    EXPECT_EQ(h.commands(QStringLiteral("cancelCall")).size(), 1);  // a call not yet answered is cancelled
}

TEST_F(CallingConsoleFixture, ACallTheFarEndAnswersClosesTheOutgoingOverlayAndBecomesACard) {
    make();
    h.activeOutgoingCall(QStringLiteral("2002"));
    h.scheduler.advance(1ms);
    EXPECT_FALSE(overlay.snapshot().visible);
    EXPECT_EQ(console->callArea()->displayedCalls().size(), 1u);
}

TEST_F(CallingConsoleFixture, ADisposedConsoleHidesItsOverlayAfterTheFrameUnlessItWasReplaced) {
    make();
    h.incomingCall(QStringLiteral("c1"));
    ASSERT_TRUE(overlay.snapshot().visible);
    scope.reset();
    EXPECT_TRUE(overlay.snapshot().visible);
    h.scheduler.advance(1ms);
    EXPECT_FALSE(overlay.snapshot().visible);
}

TEST_F(CallingConsoleFixture, AnIncomingListenInCallNeverOpensTheIncomingOverlay) {
    make();
    const CallId callId = h.incomingCall(QStringLiteral("s1"), {}, QStringLiteral("user_spy#alice"));
    h.scheduler.advance(1ms);
    ASSERT_NE(h.card(callId), nullptr);
    ASSERT_EQ(h.card(callId)->purpose, VexoCallPurpose::supervisorSpy);
    EXPECT_FALSE(overlay.snapshot().visible);
}

TEST_F(CallingConsoleFixture, AQueueCallConnectedButAwaitingItsPartyKeepsTheOutgoingOverlayAndHasACard) {
    fixedIntent =
        VexoOutgoingCallIntent::queue(QStringLiteral("8800"), QStringLiteral("q7"), QStringLiteral("Sales"));
    make();
    console->dial().setText(QStringLiteral("8800"));
    auto made = console->makeCall();
    h.flush();
    ASSERT_TRUE(made.isCompleted() && made.value());
    ASSERT_NE(shown<VexoOutgoingCallOverlayData>(), nullptr);
    const CallId callId(shown<VexoOutgoingCallOverlayData>()->callId);

    h.farEndAnswers(callId);  // the queue answers; the party it finds has not yet
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.state(callId), CallState::active);
    ASSERT_TRUE(h.card(callId) && h.card(callId)->awaitingRemoteParty);
    EXPECT_NE(shown<VexoOutgoingCallOverlayData>(), nullptr);
    EXPECT_EQ(console->callArea()->displayedCalls(), std::vector<CallId>{callId});
}

TEST_F(CallingConsoleFixture, ASecondAnswerTheClientRefusesIsReportedOnceAndTheCallStillConnects) {
    make();
    const CallId callId = h.incomingCall(QStringLiteral("c1"));
    h.scheduler.advance(1ms);
    const auto *incoming = shown<VexoIncomingCallOverlayData>();
    ASSERT_NE(incoming, nullptr);
    const auto answer = incoming->onAnswer;
    answer();
    answer();  // a double click: the client decides what the second one does
    h.flush();
    h.confirmPendingHolds();
    h.runtime.pushCallEvent({.sequence = ++sequence,
                             .occurredAt = h.scheduler.now(),
                             .callId = callId,
                             .state = CallSignalingState::confirmed,
                             .statusCode = 200});
    h.media->emitState(callId, RtcMediaState::active);
    h.flush();
    EXPECT_EQ(h.state(callId), CallState::active);
    EXPECT_EQ(h.commands(QStringLiteral("answerIncomingCall")).size(), 1);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].failure.code(), QStringLiteral("call.invalid_state"));
}

TEST_F(CallingConsoleFixture, AfterAControllerChangeTheConsoleFollowsTheNewControllerOnly) {
    make();
    VexoCallingController next(*h.client, h.directory);
    console->setController(&next);
    auto disposing = h.controller().dispose();  // the old session's; its calls are the client's still
    h.flush();
    ASSERT_TRUE(disposing.hasValue());
    const CallId callId = h.incomingCall(QStringLiteral("c2"));
    h.scheduler.advance(1ms);
    const auto *incoming = shown<VexoIncomingCallOverlayData>();
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(CallId(incoming->callId), callId);
    incoming->onReject();
    h.flush();
    EXPECT_EQ(h.commands(QStringLiteral("rejectIncomingCall")).size(), 1);
    auto nextDisposing = next.dispose();
    h.flush();
}

}  // namespace
}  // namespace vexo
