#include "apps/vexo/host/workspace_host_notices.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

TEST(FormatInactivityDuration, ReadsSecondsMinutesAndHours) {
    const struct {
        std::chrono::seconds duration;
        QString text;
    } rows[] = {
        {0s, u"0 сек."_s},     {59s, u"59 сек."_s},        {60s, u"1 мин."_s},        {600s, u"10 мин."_s},
        {3599s, u"59 мин."_s}, {3600s, u"1 ч."_s},         {3660s, u"1 ч. 1 мин."_s}, {7200s, u"2 ч."_s},
        {7259s, u"2 ч."_s},    {9000s, u"2 ч. 30 мин."_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(formatInactivityDuration(row.duration), row.text) << row.duration.count();
}

TEST(InactivityNotice, TellsTheActionAndTheTimeout) {
    const auto close = inactivityNoticeDraft(true, 3660s);
    EXPECT_EQ(close.code(), u"session.inactivity_close"_s);
    EXPECT_EQ(close.message(), u"Приложение не использовалось 1 ч. 1 мин. и было закрыто автоматически."_s);
    EXPECT_EQ(close.details().value(u"action"_s), u"closeApp"_s);
    EXPECT_EQ(close.details().value(u"timeout_seconds"_s), u"3660"_s);

    const auto logout = inactivityNoticeDraft(false, 59s);
    EXPECT_EQ(logout.code(), u"session.inactivity_logout"_s);
    EXPECT_EQ(logout.message(),
              u"Приложение не использовалось 59 сек., поэтому выполнен автоматический выход."_s);
    EXPECT_EQ(logout.details().value(u"action"_s), u"logout"_s);
    EXPECT_EQ(logout.severity(), VexoNotificationSeverity::information);
    EXPECT_EQ(logout.operation(), u"session.inactivity"_s);
}

TEST(AcknowledgementNotice, TrimsAndShortensTheAnswer) {
    const QString whole(160, u'а');
    const struct {
        QString answer;
        QString shown;
    } rows[] = {
        {whole, whole},
        {whole + u"б"_s, whole + u"…"_s},
        {u"  "_s + whole + u"  "_s, whole},
        {u"  готов  "_s, u"готов"_s},
        {u"   "_s, u"ответ без результата"_s},
        {QString(), u"ответ без результата"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(acknowledgementAnswerText(row.answer), row.shown) << row.answer.size();
}

TEST(AcknowledgementNotice, NamesTheOperatorTheDirectoryKnows) {
    EXPECT_EQ(acknowledgementOperatorLabel(u"u-7"_s, u" Иван Петров "_s), u"«Иван Петров» [u-7]"_s);
    EXPECT_EQ(acknowledgementOperatorLabel(u"u-7"_s, u"  "_s), u"«u-7»"_s);
    EXPECT_EQ(acknowledgementOperatorLabel(u"u-7"_s, std::nullopt), u"«u-7»"_s);

    const auto draft = acknowledgementNoticeDraft(u"«u-7»"_s, u" занят "_s, u"req-1"_s);
    EXPECT_EQ(draft.message(), u"Оператор «u-7» ответил на смену статуса: занят."_s);
    EXPECT_EQ(draft.correlationId(), u"req-1"_s);
    EXPECT_EQ(draft.aggregationKey(), u"supervisor.status_change_acknowledged:req-1"_s);
    EXPECT_EQ(draft.fallbackTitle(), u"Ответ оператора"_s);
}

TEST(MandatoryStatusLogoutReason, NamesTheOwnerAndTheCode) {
    EXPECT_EQ(mandatoryOperatorStatusLogoutReason(u"postCall"_s, u"operator.status_failed"_s),
              u"mandatory operator status postCall failed (operator.status_failed)"_s);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

PresenceRecoveryEvent presenceEvent(PresenceRecoveryEventType type, int attempt,
                                    std::optional<Duration> nextDelay = std::nullopt) {
    const DateTime started = DateTime::utc(2026, 1, 1, 9, 0, 0);
    return PresenceRecoveryEvent({.type = type,
                                  .episode = 3,
                                  .at = started.add(95s),
                                  .recoveryStartedAt = started,
                                  .attempt = attempt,
                                  .maxAttempts = 2,
                                  .nextDelay = nextDelay});
}

TEST(PresenceRecoveryNotice, OneAtTheStartOfAnEpisodeAndOneAtItsEnd) {
    EXPECT_FALSE(presenceRecoveryNoticeDraft(1, presenceEvent(PresenceRecoveryEventType::attempt, 1)));

    const auto started =
        presenceRecoveryNoticeDraft(2, presenceEvent(PresenceRecoveryEventType::started, 1, 1500ms));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->code(), u"monitor.presence_recovery_started"_s);
    EXPECT_EQ(started->correlationId(), u"presence-2-3"_s);
    EXPECT_EQ(started->aggregationKey(), u"presence-recovery-started-2-3"_s);
    EXPECT_EQ(started->details().value(u"next_delay_ms"_s), u"1500"_s);
    EXPECT_EQ(started->details().value(u"limit"_s), u"2"_s);

    const auto recovered =
        presenceRecoveryNoticeDraft(2, presenceEvent(PresenceRecoveryEventType::recovered, 2));
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->message(), u"Статусы пользователей снова обновляются после 2 попыток."_s);
    EXPECT_EQ(recovered->severity(), VexoNotificationSeverity::success);
    EXPECT_EQ(recovered->aggregationKey(), u"presence-recovered-2-3"_s);
    EXPECT_EQ(recovered->details().value(u"duration_seconds"_s), u"95"_s);

    const auto exhausted =
        presenceRecoveryNoticeDraft(2, presenceEvent(PresenceRecoveryEventType::exhausted, 2));
    ASSERT_TRUE(exhausted);
    EXPECT_EQ(exhausted->code(), u"monitor.presence_recovery_exhausted"_s);
    EXPECT_TRUE(exhausted->message().startsWith(u"После 2 попыток восстановление остановлено."_s));
    EXPECT_EQ(exhausted->aggregationKey(), u"presence-exhausted-2-3"_s);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(OperatorStatusSyncPendingNotice, CarriesTheFailuresOperationAndCode) {
    const VexoClientFailure failure(
        u"operator.status_unavailable"_s, u"Сервер недоступен."_s, u"operator.status.set"_s,
        u"operator_status"_s,
        {.retryability = VexoClientFailureRetryability::safe, .correlationId = u"c-9"_s});
    const auto draft = operatorStatusSyncPendingDraft(failure);
    EXPECT_EQ(draft.code(), u"operator.status_sync_pending"_s);
    EXPECT_EQ(draft.operation(), u"operator.status.set"_s);
    EXPECT_EQ(draft.correlationId(), u"c-9"_s);
    EXPECT_EQ(draft.aggregationKey(), u"operator.status_sync_pending"_s);
    EXPECT_EQ(draft.details().value(u"original_code"_s), u"operator.status_unavailable"_s);
    EXPECT_EQ(draft.details().value(u"source"_s), u"operator_status"_s);
    EXPECT_EQ(draft.details().value(u"retryability"_s), u"safe"_s);
}

}  // namespace
}  // namespace vexo
