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
