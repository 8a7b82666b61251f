#include "vexo_calling_widget/call_card.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QTest>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_widget/call_attempt_presentation.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

VexoCallCardSnapshot card(CallState state, const QString &id = QStringLiteral("c1")) {
    return {.callId = CallId(id),
            .direction = CallDirection::incoming,
            .state = state,
            .title = QStringLiteral("Анна Петрова"),
            .canHangup = true,
            .canToggleHold = state == CallState::active || state == CallState::held};
}

TEST(CallAttemptPresentation, NamesTheCommonRefusalsAndFallsBackToTheCodeAndPhrase) {
    struct Case {
        std::optional<int> code;
        std::optional<QString> reason;
        const char *text;
    };
    for (const Case &c :
         std::initializer_list<Case>{{404, QStringLiteral("Not Found"), "Номер не зарегистрирован"},
                                     {480, std::nullopt, "Пользователь сейчас недоступен (не в сети)"},
                                     {486, QStringLiteral("Busy Here"), "Пользователь занят"},
                                     {603, QStringLiteral("Decline"), "Вызов отклонён"},
                                     {499, QStringLiteral("  X "), "499 X"},
                                     {499, QStringLiteral("   "), "SIP 499"},
                                     {499, std::nullopt, "SIP 499"},
                                     {std::nullopt, QStringLiteral(" Timeout "), "Timeout"},
                                     {std::nullopt, QStringLiteral(" "), "Не удалось дозвониться"},
                                     {std::nullopt, std::nullopt, "Не удалось дозвониться"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(callAttemptPresentation(c.code, c.reason).text, QString::fromUtf8(c.text));
    }
}

TEST(CallCardFlags, FollowTheStateAndTheFarEndsHold) {
    struct Case {
        CallState state;
        bool remotelyHeld;
        bool canToggleHold;
        CallCardFlags flags;
    };
    for (const Case &c : std::initializer_list<Case>{
             {CallState::active, false, true, {.activeLook = true, .interactive = true}},
             {CallState::active, true, false, {.holdLook = true, .interactive = true}},
             {CallState::holding, false, false, {.holdTransition = true, .holdLook = true}},
             {CallState::resuming, false, false, {.holdTransition = true, .holdLook = true}},
             {CallState::held, false, true, {.holdLook = true, .interactive = true}},
             {CallState::connecting, false, false, {}}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        VexoCallCardSnapshot snapshot = card(c.state);
        snapshot.remotelyHeld = c.remotelyHeld;
        snapshot.canToggleHold = c.canToggleHold;
        EXPECT_EQ(callCardFlags(snapshot), c.flags);
    }
}

TEST(CallCardContextLine, ReadsCrmThenCampaignAndQueueThenTheDirection) {
    struct Case {
        VexoCallPurpose purpose;
        CallDirection direction;
        VexoCallDisplayInfo info;
        const char *line;
    };
    const VexoCallDisplayInfo campaign{.queueName = QStringLiteral("Queue"),
                                       .campaignName = QStringLiteral("Camp"),
                                       .campaignDirection = VexoCampaignDirection::outbound};
    for (const Case &c : std::initializer_list<Case>{
             {VexoCallPurpose::queue, CallDirection::incoming, campaign, "↑ Camp * Queue"},
             {VexoCallPurpose::queue, CallDirection::incoming, {.queueId = QStringLiteral(" q-17 ")}, "q-17"},
             {VexoCallPurpose::standard, CallDirection::incoming, {}, "Входящий"},
             {VexoCallPurpose::standard, CallDirection::outgoing, {}, "Исходящий"},
             {VexoCallPurpose::crm, CallDirection::incoming, campaign, "CRM"}}) {
        SCOPED_TRACE(c.line);
        VexoCallCardSnapshot snapshot = card(CallState::active);
        snapshot.purpose = c.purpose;
        snapshot.direction = c.direction;
        snapshot.displayInfo = c.info;
        EXPECT_EQ(callCardContextLine(snapshot), QString::fromUtf8(c.line));
    }
}

class CallCardFixture : public ::testing::Test {
protected:
    void make(VexoCallCardSnapshot snapshot, VexoCallingTimingSnapshot timing = {}) {
        scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, &window);
        scope->setGeometry(0, 0, 400, 300);
        widget = new CallCard({.card = std::move(snapshot),
                               .timing = std::move(timing),
                               .clock = &clock,
                               .onActivate = [this] { ++activations; },
                               .onHangup = [this] { ++hangups; }},
                              scope);
        widget->setGeometry(20, 20, 300, widget->heightForWidth(300));
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void update(VexoCallCardSnapshot snapshot, VexoCallingTimingSnapshot timing = {}) {
        CallCard::Props props = widget->props();
        props.card = std::move(snapshot);
        props.timing = std::move(timing);
        widget->setProps(std::move(props));
    }
    template <class T = QWidget>
    T *byKey(const QString &key) const {
        return widget->findChild<T *>(key);
    }
    CallActiveBar *bar() const {
        return byKey<CallActiveBar>(QStringLiteral("vexo-call-active-indicator-c1"));
    }
    CallStatePill *pill() const { return widget->findChild<CallStatePill *>(); }
    QWidget *spinner() const { return byKey(QStringLiteral("vexo-call-hold-pending-c1")); }
    void openMenu() {
        byKey<VexoIconButton>(QStringLiteral("vexo-call-card-menu-c1"))->click();
        scheduler.advance(200ms);
    }
    QWidget *entry(const QString &key) const {
        QWidget *content = widget->findChild<CallContextMenu *>()->flyout().content();
        return content ? content->findChild<QWidget *>(key) : nullptr;
    }

    async::FakeScheduler scheduler;
    const DateTime start = DateTime::utc(2026, 3, 2, 9, 0);
    VexoValueNotifier<DateTime> clock{start};
    QWidget window;
    VexoThemeScope *scope = nullptr;
    CallCard *widget = nullptr;
    int activations = 0;
    int hangups = 0;
};

// A card built outside any scope and moved, with the widget that holds it, into a dark one hears of
// the move by no event of its own; when it shows it paints the dark theme, as every kit widget does.
TEST(CallCardTheme, ACardMovedIntoAScopeWithItsHolderShowsInThatScopesTheme) {
    async::FakeScheduler scheduler;
    VexoValueNotifier<DateTime> clock{DateTime::utc(2026, 3, 2, 9, 0)};
    QWidget window;
    auto *scope = new VexoThemeScope(VexoThemeData::defaultDark(), nullptr, &window);
    // The window already has the scope's palette, as an application in that theme does, so the move
    // hands no new palette down either.
    window.setPalette(scope->palette());
    auto *holder = new QWidget(&window);
    auto *cardWidget = new CallCard({.card = card(CallState::held), .clock = &clock}, holder);
    cardWidget->setGeometry(0, 0, 300, cardWidget->heightForWidth(300));
    ASSERT_EQ(cardWidget->backgroundColor(), VexoThemeData::defaultLight().colorScheme().surfaceSunken);

    scope->setChild(holder);
    scope->resize(400, 300);
    window.resize(400, 300);
    window.show();
    EXPECT_EQ(cardWidget->backgroundColor(), VexoThemeData::defaultDark().colorScheme().surfaceSunken);
}

TEST_F(CallCardFixture, GoingOnHoldKeepsTheCardAndTurnsTheBarIntoPillAndTimer) {
    make(card(CallState::active));
    const VexoColorScheme &scheme = VexoThemeData::defaultDark().colorScheme();
    EXPECT_EQ(bar()->scale(), 1.0);
    EXPECT_EQ(widget->backgroundColor(), scheme.accentSoft);
    EXPECT_EQ(widget->borderColor(), scheme.accent);
    EXPECT_EQ(widget->shadow(), VexoThemeData::defaultDark().shadows().low);
    EXPECT_TRUE(pill()->isHidden());
    EXPECT_TRUE(spinner()->isHidden());

    update(card(CallState::holding));  // the hold is asked for: a spinner where the pill will be
    CallCard *const same = widget;
    EXPECT_FALSE(spinner()->isHidden());
    EXPECT_EQ(spinner()->accessibleName(), QStringLiteral("Ожидание удержания"));
    EXPECT_TRUE(pill()->isHidden());
    scheduler.advance(100ms);  // half-way, the bar and the frame are between the two looks
    EXPECT_GT(bar()->scale(), 0.0);
    EXPECT_LT(bar()->scale(), 1.0);
    EXPECT_NE(widget->backgroundColor(), scheme.accentSoft);
    EXPECT_NE(widget->backgroundColor(), scheme.surfaceSunken);
    scheduler.advance(100ms);
    EXPECT_EQ(bar()->scale(), 0.0);
    EXPECT_EQ(widget->backgroundColor(), scheme.surfaceSunken);
    EXPECT_EQ(widget->borderColor(), scheme.border);
    EXPECT_EQ(widget->shadow(), VexoCallCardStyle{}.restingShadow);

    VexoCallingTimingSnapshot timing{.sessionStartedAt = start, .holdStartedAt = {{CallId("c1"), start}}};
    update(card(CallState::held), timing);
    EXPECT_EQ(widget, same);
    EXPECT_TRUE(spinner()->isHidden());
    EXPECT_FALSE(pill()->isHidden());
    EXPECT_EQ(pill()->text(), QStringLiteral("Удержание"));
    auto *elapsed = byKey<CallHoldElapsed>(QStringLiteral("vexo-call-hold-elapsed-c1"));
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(elapsed->parentWidget(), byKey(QStringLiteral("vexo-call-title-row-c1")));
    EXPECT_EQ(elapsed->text(), QStringLiteral("00:00"));
    // The title that fits beside the timer is not cut.
    auto *title = byKey(QStringLiteral("vexo-call-title-row-c1"))->findChild<CallCardText *>();
    EXPECT_EQ(title->shownText(), title->text());
    EXPECT_LT(title->geometry().right(), elapsed->geometry().left());
    clock.setValue(start.add(65s));
    EXPECT_EQ(elapsed->text(), QStringLiteral("01:05"));

    update(card(CallState::resuming), timing);
    EXPECT_EQ(spinner()->accessibleName(), QStringLiteral("Ожидание снятия с удержания"));
    update(card(CallState::active));
    EXPECT_EQ(byKey(QStringLiteral("vexo-call-hold-elapsed-c1")), nullptr);
}

TEST_F(CallCardFixture, ARemotelyHeldCardShowsItsPillStaysClickableAndHasNoBar) {
    VexoCallCardSnapshot snapshot = card(CallState::active);
    snapshot.remotelyHeld = true;
    snapshot.canToggleHold = false;
    make(snapshot);
    EXPECT_EQ(pill()->text(), QStringLiteral("Удержание другой стороной"));
    EXPECT_FALSE(pill()->isHidden());
    EXPECT_EQ(bar()->scale(), 0.0);
    auto *action = byKey<CallCardActionButton>(QStringLiteral("vexo-call-card-action-c1"));
    EXPECT_TRUE(action->isInteractive());
    EXPECT_EQ(action->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(activations, 1);
}

TEST_F(CallCardFixture, TheActionSpansAllButTheMenuStripAndDoesNothingWhenTheCardIsNotInteractive) {
    make(card(CallState::connecting));
    auto *action = byKey<CallCardActionButton>(QStringLiteral("vexo-call-card-action-c1"));
    EXPECT_EQ(action->geometry(), QRect(0, 0, 300 - 32, widget->height()));
    EXPECT_FALSE(action->isInteractive());
    EXPECT_NE(action->cursor().shape(), Qt::PointingHandCursor);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), action->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(action, &enter);
    scheduler.advance(200ms);
    EXPECT_EQ(action->hoverOpacity(), 0.0);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(activations, 0);

    update(card(CallState::active));  // now it can be held: the tint fades in under the pointer
    EXPECT_EQ(action->cursor().shape(), Qt::PointingHandCursor);
    scheduler.advance(60ms);
    EXPECT_GT(action->hoverOpacity(), 0.0);
    EXPECT_LT(action->hoverOpacity(), 1.0);
    scheduler.advance(60ms);
    EXPECT_EQ(action->hoverOpacity(), 1.0);
}

TEST_F(CallCardFixture, ShowsTheNumberTheTransferAndNamesTheButtonsByTheLines) {
    VexoCallCardSnapshot snapshot = card(CallState::active);
    snapshot.displayInfo.phone = QStringLiteral("+7 912 345-67-89");
    snapshot.displayInfo.transferredById = QStringLiteral("agent-7");
    snapshot.displayInfo.transferredByName = QStringLiteral("  ");
    make(snapshot);
    auto *transfer = byKey<CallCardText>(QStringLiteral("vexo-call-transfer-from-c1"));
    EXPECT_FALSE(transfer->isHidden());
    EXPECT_EQ(transfer->text(), QStringLiteral("Перевод от agent-7"));
    EXPECT_EQ(byKey(QStringLiteral("vexo-call-card-action-c1"))->accessibleName(),
              QStringLiteral("Входящий Анна Петрова +7 912 345-67-89"));
    // The menu button beside it shows only a glyph; it is named after its call.
    EXPECT_EQ(byKey(QStringLiteral("vexo-call-card-menu-c1"))->accessibleName(),
              QStringLiteral("Меню вызова: Анна Петрова"));

    snapshot.displayInfo.phone = snapshot.title;  // a number equal to the title says nothing more
    snapshot.displayInfo.transferredById.reset();
    const int before = widget->heightForWidth(300);
    update(snapshot);
    EXPECT_TRUE(transfer->isHidden());
    EXPECT_EQ(byKey(QStringLiteral("vexo-call-card-action-c1"))->accessibleName(),
              QStringLiteral("Входящий Анна Петрова"));
    EXPECT_LT(widget->heightForWidth(300), before);
}

TEST_F(CallCardFixture, TheMenuCopiesTheNumberAndTheCardAndEndsTheCallAtOnce) {
    VexoCallCardSnapshot snapshot = card(CallState::active);
    snapshot.displayInfo.phone = QStringLiteral(" +79123456789 ");
    snapshot.subtitle = QStringLiteral("Поддержка");
    make(snapshot);
    openMenu();
    ASSERT_NE(entry(QStringLiteral("vexo-call-copy-number-c1")), nullptr);
    QTest::mouseClick(entry(QStringLiteral("vexo-call-copy-number-c1")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+79123456789"));
    EXPECT_FALSE(widget->findChild<CallContextMenu *>()->flyout().isOpen());
    scheduler.advance(200ms);

    openMenu();
    QTest::mouseClick(entry(QStringLiteral("vexo-call-copy-card-c1")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Анна Петрова\nПоддержка"));
    scheduler.advance(200ms);

    openMenu();
    QTest::mouseClick(entry(QStringLiteral("vexo-call-hangup-c1")), Qt::LeftButton);
    EXPECT_EQ(hangups, 1);
    EXPECT_FALSE(widget->findChild<CallContextMenu *>()->flyout().isOpen());
}

TEST_F(CallCardFixture, TheMenuLeavesOutWhatTheCallCannotDo) {
    VexoCallCardSnapshot snapshot = card(CallState::active);
    snapshot.canHangup = false;
    make(snapshot);
    openMenu();
    EXPECT_NE(entry(QStringLiteral("vexo-call-copy-card-c1")), nullptr);
    EXPECT_EQ(entry(QStringLiteral("vexo-call-copy-number-c1")), nullptr);
    EXPECT_EQ(entry(QStringLiteral("vexo-call-hangup-c1")), nullptr);
}

}  // namespace
}  // namespace vexo
