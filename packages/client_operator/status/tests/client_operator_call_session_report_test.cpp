#include "client_operator/status/client_operator_call_session_report.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

const DateTime start = DateTime::local(2026, 3, 2, 9, 15, 0);

DateTime at(Duration offset) {
    return start.add(offset);
}

VexoCallCardSnapshot card(const char *id, CallState state, std::optional<Duration> connected,
                          CallDirection direction = CallDirection::incoming) {
    VexoCallCardSnapshot result{
        .callId = CallId(QString::fromUtf8(id)), .direction = direction, .state = state};
    result.title = QStringLiteral("+79001112233");
    result.displayInfo.phone = QStringLiteral("+79001112233");
    if (connected) result.connectedAt = at(*connected);
    return result;
}

VexoCallingViewState live(std::vector<VexoCallCardSnapshot> calls,
                          std::vector<VexoCallCardSnapshot> ended = {}) {
    return {.calls = std::move(calls), .endedCalls = std::move(ended)};
}

VexoCallCardSnapshot ended(VexoCallCardSnapshot call, Duration endedAt) {
    call.state = CallState::terminated;
    call.endedAt = at(endedAt);
    return call;
}

TEST(ClientOperatorCallSessionCollector, AddsTwoHoldsAndTakesThemFromTheTalkTime) {
    ClientOperatorCallSessionCollector collector;
    auto call = card("c1", CallState::active, 0s);
    call.displayInfo.displayName = QStringLiteral("Иван Петров");
    call.displayInfo.queueId = QStringLiteral("q1");
    call.displayInfo.queueName = QStringLiteral("Поддержка");
    collector.update(at(0s), live({call}));
    call.state = CallState::held;
    collector.update(at(5s), live({call}));
    call.state = CallState::active;
    collector.update(at(15s), live({call}));
    call.remotelyHeld = true;  // the far end holds this time
    collector.update(at(40s), live({call}));
    call.remotelyHeld = false;
    collector.update(at(60s), live({call}));
    EXPECT_FALSE(collector.buildReport());  // no report while a call lives

    collector.update(at(100s), live({}, {ended(call, 100s)}));
    const auto report = collector.buildReport();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->calls().size(), 1u);
    EXPECT_EQ(report->calls()[0].holdDuration, 30s);
    EXPECT_EQ(report->calls()[0].talkDuration, 70s);
    EXPECT_EQ(report->plainText(), QStringLiteral("Время: 09:15:00 - 09:16:40\n"
                                                  "Общая продолжительность: 01:40\n"
                                                  "\n"
                                                  "Входящий\n"
                                                  "Контакт: Иван Петров\n"
                                                  "Тел: +79001112233\n"
                                                  "Очередь: Поддержка\n"
                                                  "Продолжительность: 01:40\n"
                                                  "Разговор: 01:10\n"
                                                  "Удержание: 00:30"));
}

TEST(ClientOperatorCallSessionCollector, WritesNoContactLineForThePhoneAndHoursFromOneHourOn) {
    ClientOperatorCallSessionCollector collector;
    auto call = card("c1", CallState::active, 0s, CallDirection::outgoing);
    call.displayInfo.campaignId = QStringLiteral("camp-7");
    call.displayInfo.transferredById = QStringLiteral("u12");
    collector.update(at(0s), live({call}));
    collector.update(at(3725s), live({}, {ended(call, 3725s)}));
    EXPECT_EQ(collector.buildReport()->plainText(), QStringLiteral("Время: 09:15:00 - 10:17:05\n"
                                                                   "Общая продолжительность: 01:02:05\n"
                                                                   "\n"
                                                                   "Исходящий\n"
                                                                   "Тел: +79001112233\n"
                                                                   "Кампания: camp-7\n"
                                                                   "Продолжительность: 01:02:05\n"
                                                                   "Разговор: 01:02:05\n"
                                                                   "Удержание: 00:00\n"
                                                                   "Перевод от: u12"));
}

TEST(ClientOperatorCallSessionCollector, FormatsDurations) {
    struct Case {
        Duration duration;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{0s, "00:00"},
                                                     {45s, "00:45"},
                                                     {45s + 999ms, "00:45"},
                                                     {3599s, "59:59"},
                                                     {3600s, "01:00:00"},
                                                     {3725s, "01:02:05"},
                                                     {100h + 1s, "100:00:01"},
                                                     {-5s, "00:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatCallSessionDuration(c.duration), QString::fromUtf8(c.text));
    }
}

TEST(ClientOperatorCallSessionCollector, NeverTracksAnUnansweredCallOrAListenIn) {
    ClientOperatorCallSessionCollector collector;
    auto ringing = card("c1", CallState::incoming, std::nullopt);
    auto spy = card("c2", CallState::active, 0s);
    spy.purpose = VexoCallPurpose::supervisorSpy;
    collector.update(at(0s), live({ringing, spy}));
    collector.update(at(10s), live({}, {ended(ringing, 10s), ended(spy, 10s)}));
    EXPECT_FALSE(collector.hasTracked());
    EXPECT_FALSE(collector.buildReport());
    EXPECT_FALSE(collector.postProcessingContext());
}

TEST(ClientOperatorCallSessionCollector, TracksAQueueCallOnceItsPartyIsKnownFromTheCardsConnectionTime) {
    ClientOperatorCallSessionCollector collector;
    auto call = card("c1", CallState::active, 2s);
    call.purpose = VexoCallPurpose::queue;
    call.awaitingRemoteParty = true;
    collector.update(at(5s), live({call}));
    EXPECT_FALSE(collector.hasTracked());
    call.awaitingRemoteParty = false;
    call.displayInfo.queueId = QStringLiteral(" q1 ");
    collector.update(at(8s), live({call}));
    collector.update(at(20s), live({}, {ended(call, 20s)}));
    const auto report = collector.buildReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->calls()[0].connectedAt, at(2s));
    EXPECT_EQ(report->calls()[0].duration, 18s);
    EXPECT_EQ(collector.incomingQueueIds(), std::vector<QString>{QStringLiteral("q1")});
}

TEST(ClientOperatorCallSessionCollector, EndsACardThatVanishesWithoutAnEndedCardAtThatUpdate) {
    ClientOperatorCallSessionCollector collector;
    auto call = card("c1", CallState::held, 0s);
    collector.update(at(0s), live({call}));
    collector.update(at(12s), live({}));
    const auto report = collector.buildReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->endedAt(), at(12s));
    EXPECT_EQ(report->calls()[0].holdDuration, 12s);  // the hold closes with the call
}

TEST(ClientOperatorCallSessionCollector, CountsOnlyIncomingQueuesAndNamesTheFirstConnectedCall) {
    ClientOperatorCallSessionCollector collector;
    auto first = card("c1", CallState::active, 0s);
    first.displayInfo.queueId = QStringLiteral("q30");
    auto outgoing = card("c2", CallState::active, 0s, CallDirection::outgoing);
    outgoing.displayInfo.queueId = QStringLiteral("q-out");
    outgoing.displayInfo.phone = QStringLiteral(" 101 ");
    auto later = card("c3", CallState::active, 4s);
    later.displayInfo.queueId = QStringLiteral("q60");
    collector.update(at(5s), live({first, outgoing, later}));
    EXPECT_EQ(collector.incomingQueueIds(),
              (std::vector<QString>{QStringLiteral("q30"), QStringLiteral("q60")}));
    // c1 and c2 connected at the same time: the later tracked wins.
    EXPECT_EQ(collector.postProcessingContext(),
              (ClientOperatorPostProcessingContext{.callId = QStringLiteral("c2"),
                                                   .phone = QStringLiteral("101")}));
    collector.clear();
    EXPECT_FALSE(collector.hasTracked());
    EXPECT_TRUE(collector.incomingQueueIds().empty());
}

}  // namespace
}  // namespace vexo
