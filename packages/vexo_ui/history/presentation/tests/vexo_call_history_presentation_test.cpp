#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/text/text.h"
#include "testing/support/qt_printers.h"
#include "testing/support/scoped_time_zone.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

CallHistoryV2RecordFields sampleFields(const QString &id = "1") {
    // The sample record's fields, to vary one at a time.
    const CallHistoryV2Record sample = vexoSampleCallHistoryV2Record(id);
    return {.id = sample.id(),
            .isInbound = sample.isInbound(),
            .gateway = sample.gateway(),
            .localParty = sample.localParty(),
            .peerParty = sample.peerParty(),
            .brokerUserId = sample.brokerUserId(),
            .queue = sample.queue(),
            .campaign = sample.campaign(),
            .hangup = sample.hangup(),
            .createdAt = sample.createdAt(),
            .answeredAt = sample.answeredAt(),
            .endedAt = sample.endedAt(),
            .hasRecord = sample.hasRecord(),
            .callId = sample.callId()};
}

VexoCallHistoryV2Row present(CallHistoryV2RecordFields fields) {
    return VexoCallHistoryPresenter(vexoSampleDirectory()).presentV2(CallHistoryV2Record(std::move(fields)));
}

TEST(VexoCallHistoryV2RowTest, SampleRowCarriesEveryText) {
    const testing::ScopedTimeZone moscow("Europe/Moscow");
    auto fields = sampleFields("0042");
    fields.campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::inbound, .id = " IC1 "};
    fields.ivr = CallHistoryV2Ivr{.menuId = "menu-7"};
    const auto row = present(fields);

    EXPECT_EQ(row.rowKey(), "42");
    EXPECT_EQ(row.recordKey(), "42");
    EXPECT_FALSE(row.selectionKey());
    EXPECT_TRUE(row.hasRecording());
    EXPECT_EQ(row.dateLabel(), "02.06.2025");
    EXPECT_EQ(row.timeLabel(), "12:15:00");
    EXPECT_EQ(row.waitingLabel(), "00:00:20");
    EXPECT_EQ(row.durationLabel(), "00:02:05");
    // Inbound: the peer places the call.
    EXPECT_EQ(row.partyAName(), "+79001234567");
    EXPECT_EQ(row.partyALabel(), "+79001234567");
    EXPECT_EQ(row.partyBName(), "Анна Смирнова");
    EXPECT_EQ(row.partyBLabel(), "Анна Смирнова · 101");
    EXPECT_EQ(row.scopeLabel(), "Входящая линия · Поддержка · menu-7");
    EXPECT_EQ(row.stageLabel(), "Входящий");
    EXPECT_EQ(row.type(), (VexoCallHistoryTypePresentation{.label = "Входящий · внешний",
                                                           .incoming = true,
                                                           .external = true,
                                                           .icon = char16_t(0xE77E),
                                                           .tone = VexoCallHistoryTypeTone::accent,
                                                           .fixedIconSlots = true}));
    EXPECT_EQ(row.startMicros(), DateTime::utc(2025, 6, 2, 9, 15).microsecondsSinceEpoch());
}

TEST(VexoCallHistoryV2RowTest, OutboundInternalCallPutsTheLocalPartyFirst) {
    auto fields = sampleFields();
    fields.isInbound = false;
    fields.gateway = CallHistoryV2Gateway::internal;
    fields.peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = "u9"};
    const auto row = present(fields);
    EXPECT_EQ(row.partyALabel(), "Анна Смирнова · 101");
    // A user missing from the directory is named by the id, without a number.
    EXPECT_EQ(row.partyB(), (VexoCallPartyDetails{.name = "u9"}));
    EXPECT_EQ(row.type().label, "Исходящий · внутренний");
    EXPECT_FALSE(row.type().icon);
    EXPECT_FALSE(row.type().external);
}

TEST(VexoCallHistoryV2RowTest, MissingPartyIsADash) {
    auto fields = sampleFields();
    fields.peerParty.reset();
    EXPECT_EQ(present(fields).partyA(), VexoCallPartyDetails::unknown());
    EXPECT_EQ(present(fields).partyALabel(), "—");
}

TEST(VexoCallHistoryV2RowTest, UnknownGatewayIsNamedSo) {
    auto fields = sampleFields();
    fields.gateway = CallHistoryV2Gateway::unknown;
    fields.peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = "u2"};
    EXPECT_EQ(present(fields).type().label, "Входящий · неизвестный");
}

TEST(VexoCallHistoryV2RowTest, TransferredConsultationIsAConsultation) {
    auto fields = sampleFields();
    fields.isConsult = true;
    fields.brokerUserId = "u2";
    const auto consultation = present(fields);
    EXPECT_EQ(consultation.stageLabel(), "Консультация");
    EXPECT_EQ(consultation.type().icon, char16_t(0xE717));
    EXPECT_EQ(consultation.type().tone, VexoCallHistoryTypeTone::transfer);
    EXPECT_EQ(consultation.transferredBy(), "Борис Петров");

    fields.isConsult = false;
    const auto transferred = present(fields);
    EXPECT_EQ(transferred.stageLabel(), "После перевода");
    EXPECT_EQ(transferred.type().icon, char16_t(0xED95));
    EXPECT_EQ(transferred.type().tone, VexoCallHistoryTypeTone::transfer);

    fields.brokerUserId = "u7";
    EXPECT_EQ(present(fields).transferredBy(), "u7");
}

TEST(VexoCallHistoryV2RowTest, EndBeforeAnswerHasNoTalkTime) {
    auto fields = sampleFields();
    fields.endedAt = fields.answeredAt->add(-1s);
    const auto row = present(fields);
    EXPECT_FALSE(row.talkDuration());
    EXPECT_EQ(row.durationLabel(), "—");
    EXPECT_EQ(row.waitingLabel(), "00:00:20");
}

TEST(VexoCallHistoryV2RowTest, UnansweredCallWaitsUntilTheEnd) {
    auto fields = sampleFields();
    fields.answeredAt.reset();
    const auto row = present(fields);
    EXPECT_EQ(row.waitingDuration(), Duration(145s));
    EXPECT_EQ(row.waitingLabel(), "00:02:25");
    EXPECT_EQ(row.durationLabel(), "—");
}

TEST(VexoCallHistoryV2RowTest, RecordWithoutCreationShowsDashes) {
    auto fields = sampleFields();
    fields.createdAt.reset();
    const auto row = present(fields);
    EXPECT_EQ(row.dateLabel(), "—");
    EXPECT_EQ(row.timeLabel(), "—");
    EXPECT_EQ(row.waitingLabel(), "—");
    EXPECT_EQ(row.startMicros(), -1);
}

TEST(VexoCallHistoryV2RowTest, HundredHourCallsKeepEveryHourDigit) {
    auto fields = sampleFields();
    fields.endedAt = fields.answeredAt->add(100h + 2min + 3s + 999ms);
    EXPECT_EQ(present(fields).durationLabel(), "100:02:03");
    EXPECT_EQ(history_text::duration(Duration(999ms)), "00:00:00");
}

struct StatusCase {
    CallHistoryV2Hangup hangup;
    bool inbound;
    bool answered;
    const char *letter;
    const char *label;
    VexoCallHistoryStatusTone tone;
};

TEST(VexoCallHistoryV2RowTest, StatusFollowsHangupDirectionAndAnswer) {
    using H = CallHistoryV2Hangup;
    using T = VexoCallHistoryStatusTone;
    const StatusCase cases[] = {
        {H::byUser, false, true, "А", "Оператор", T::success},
        {H::byUser, true, true, "Б", "Оператор", T::success},
        {H::byUser, false, false, "А", "Оператор", T::danger},
        {H::byOther, false, true, "Б", "Собеседник", T::success},
        {H::byOther, true, false, "А", "Собеседник", T::danger},
        {H::transferred, true, true, "T", "Перевод", T::transfer},
        {H::canceled, false, false, "А", "Отмена", T::danger},
        {H::canceled, true, false, "Б", "Отмена", T::danger},
        {H::rejected, false, false, "Б", "Отказ", T::danger},
        {H::rejected, true, false, "А", "Отказ", T::danger},
        {H::system, false, true, "S", "Система", T::danger},
        {H::unspecified, true, true, "?", "Не определено", T::warning},
        {H::unknown, false, false, "?", "Не определено", T::warning},
    };
    for (const auto &c : cases) {
        auto fields = sampleFields();
        fields.hangup = c.hangup;
        fields.isInbound = c.inbound;
        if (!c.answered) fields.answeredAt.reset();
        SCOPED_TRACE(::testing::Message()
                     << int(c.hangup) << " inbound " << c.inbound << " answered " << c.answered);
        EXPECT_EQ(
            present(fields).status(),
            (VexoCallHistoryStatusPresentation{
                .letter = QString::fromUtf8(c.letter), .label = QString::fromUtf8(c.label), .tone = c.tone}));
    }
}

TEST(VexoCallHistoryV2RowTest, RowsOrderByStartThenRecordIdAsNumber) {
    auto withoutStart = sampleFields("500");
    withoutStart.createdAt.reset();
    auto later = sampleFields("1");
    later.createdAt = later.createdAt->add(1s);
    QList<VexoCallHistoryV2Row> rows{present(sampleFields("10")), present(later), present(sampleFields("9")),
                                     present(withoutStart)};
    std::ranges::sort(rows,
                      [](const auto &a, const auto &b) { return compareVexoCallHistoryV2Rows(a, b) < 0; });
    QStringList order;
    for (const auto &row : rows) order.append(row.recordId());
    EXPECT_EQ(order, (QStringList{"500", "9", "10", "1"}));
    EXPECT_EQ(compareVexoCallHistoryV2Rows(rows[1], rows[1]), 0);
}

TEST(VexoCallHistoryV2RowTest, NegativeIdsFollowTheDigitIdsInCodeUnitOrder) {
    QStringList ids{"-3", "12", "-12", "3"};
    std::ranges::sort(ids,
                      [](const auto &a, const auto &b) { return compareVexoCallHistoryRecordIds(a, b) < 0; });
    EXPECT_EQ(ids, (QStringList{"3", "12", "-12", "-3"}));
}

TEST(VexoCallHistoryPresenterTest, LaterEntryOfTheSameCanonicalIdWins) {
    const auto directory = DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = "U1", .name = "Первая"}, DirectoryUser{.id = "u1", .name = "Вторая"}},
         .queues = {DirectoryQueue{.id = "Q1", .title = "Старая"},
                    DirectoryQueue{.id = "q1", .title = "Новая"}}},
        1);
    auto fields = sampleFields();
    fields.localParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = " u1"};
    fields.queue = CallHistoryV2Queue{.queueId = "Q1 "};
    const auto row = VexoCallHistoryPresenter(directory).presentV2(CallHistoryV2Record(fields));
    EXPECT_EQ(row.partyBName(), "Вторая");
    EXPECT_EQ(row.queueName(), "Новая");
}

TEST(VexoCallHistoryPresenterTest, UnknownQueueAndCampaignAreShownAsTheirIds) {
    auto fields = sampleFields();
    fields.queue = CallHistoryV2Queue{.queueId = "q-missing"};
    fields.campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::outbound, .id = "ic1"};
    const auto row = present(fields);
    EXPECT_EQ(row.queueName(), "q-missing");
    // An inbound campaign's id does not name an outbound one.
    EXPECT_EQ(row.campaignName(), "ic1");
    fields.campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::outbound, .id = "oc1"};
    EXPECT_EQ(present(fields).campaignName(), "Обзвон клиентов");
}

OperatorCallRecordFields operatorFields() {
    // An answered outgoing external call of the operator to a phone, through q1.
    return {.callId = 42,
            .createdAt = DateTime::utc(2025, 6, 2, 9, 15),
            .inbound = false,
            .external = true,
            .outcome = OperatorCallOutcome::hangupByMe,
            .duration = 125s,
            .hasDuration = true,
            .waiting = 20s,
            .hasRecord = true,
            .phone = "+79001234567",
            .queueId = "q1"};
}

VexoCallHistoryRow presentOwn(OperatorCallRecordFields fields, const QString &ownerId = " u1 ") {
    return VexoCallHistoryPresenter(vexoSampleDirectory())
        .present(OperatorCallRecord(std::move(fields)), ownerId);
}

TEST(VexoCallHistoryRowTest, SampleRowCarriesEveryText) {
    const testing::ScopedTimeZone moscow("Europe/Moscow");
    auto fields = operatorFields();
    fields.campaignKind = OperatorCampaignKind::outbound;
    fields.campaignId = " OC1 ";
    const auto row = presentOwn(fields);

    EXPECT_EQ(row.rowKey(), "u1:42");
    EXPECT_EQ(row.recordKey(), "42");
    EXPECT_EQ(row.selectionKey(), (VexoCallHistorySelectionKey{42, "u1"}));
    EXPECT_TRUE(row.hasRecording());
    EXPECT_EQ(row.dateLabel(), "02.06.2025");
    EXPECT_EQ(row.timeLabel(), "12:15:00");
    EXPECT_EQ(row.waitingLabel(), "00:00:20");
    EXPECT_EQ(row.durationLabel(), "00:02:05");
    EXPECT_EQ(row.partyAName(), "Анна Смирнова");
    EXPECT_EQ(row.partyALabel(), "Анна Смирнова\n101");
    EXPECT_EQ(row.partyBName(), "+79001234567");
    EXPECT_EQ(row.scopeLabel(), "Обзвон клиентов · Поддержка");
    EXPECT_EQ(row.type(), (VexoCallHistoryTypePresentation{.label = "Исходящий внешний",
                                                           .incoming = false,
                                                           .external = true,
                                                           .tone = VexoCallHistoryTypeTone::neutral,
                                                           .fixedIconSlots = false}));
    EXPECT_EQ(row.status(), (VexoCallHistoryStatusPresentation{.letter = "А",
                                                               .label = "Завершено стороной А",
                                                               .tone = VexoCallHistoryStatusTone::success}));
}

TEST(VexoCallHistoryRowTest, WithoutStartTheDateAndTimeAreDashed) {
    auto fields = operatorFields();
    fields.createdAt = std::nullopt;
    const auto row = presentOwn(fields);
    EXPECT_EQ(row.dateLabel(), "--.--.----");
    EXPECT_EQ(row.timeLabel(), "--:--:--");
}

TEST(VexoCallHistoryRowTest, OwnNameFallsBackToTheOwnerIdThenToTheCurrentOperator) {
    struct Case {
        QString ownerId;
        QString name;
        std::optional<QString> number;
    };
    const Case cases[] = {
        {" U1 ", "Анна Смирнова", "101"},
        {" u7 ", "u7", std::nullopt},
        {"  ", "Текущий оператор", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ownerId.toStdString());
        const auto row = presentOwn(operatorFields(), c.ownerId);
        EXPECT_EQ(row.partyAName(), c.name);
        EXPECT_EQ(row.partyANumber(), c.number);
        EXPECT_EQ(row.ownerId(), text::trim(c.ownerId));
    }
}

TEST(VexoCallHistoryRowTest, OtherSideFallsBackFromNameToPhoneUserIdThenDash) {
    struct Case {
        const char *what;
        std::optional<QString> userId;
        std::optional<QString> phone;
        QString name;
        std::optional<QString> number;
        QString label;
    };
    const Case cases[] = {
        {"directory user", " u2 ", "+79001234567", "Борис Петров", "102", "Борис Петров\n102"},
        {"unknown user with phone", "u9", "+79001234567", "+79001234567", "+79001234567", "+79001234567"},
        {"phone only", std::nullopt, " +79001234567 ", "+79001234567", "+79001234567", "+79001234567"},
        {"unknown user only", "u9", std::nullopt, "u9", std::nullopt, "u9"},
        {"nobody", std::nullopt, "  ", "—", std::nullopt, "—"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto fields = operatorFields();
        fields.userId = c.userId;
        fields.phone = c.phone;
        const auto row = presentOwn(fields);
        EXPECT_EQ(row.partyBName(), c.name);
        EXPECT_EQ(row.partyBNumber(), c.number);
        EXPECT_EQ(row.partyBLabel(), c.label);
    }
}

TEST(VexoCallHistoryRowTest, IncomingCallPutsTheOtherSideFirst) {
    auto fields = operatorFields();
    fields.inbound = true;
    fields.external = false;
    fields.userId = "u2";
    const auto row = presentOwn(fields);
    EXPECT_EQ(row.partyALabel(), "Борис Петров\n102");
    EXPECT_EQ(row.partyBLabel(), "Анна Смирнова\n101");
    EXPECT_EQ(row.type().label, "Входящий внутренний");
    EXPECT_TRUE(row.type().incoming);
    EXPECT_FALSE(row.type().icon);
}

TEST(VexoCallHistoryRowTest, UnknownQueueIsShownAsItselfAndACampaignWithoutIdGivesNone) {
    auto fields = operatorFields();
    fields.queueId = "q404";
    fields.campaignKind = OperatorCampaignKind::inbound;
    const auto row = presentOwn(fields);
    EXPECT_EQ(row.queueName(), "q404");
    EXPECT_FALSE(row.campaignName());
    EXPECT_EQ(row.scopeLabel(), "q404");

    fields.campaignId = "IC1";
    EXPECT_EQ(presentOwn(fields).campaignName(), "Входящая линия");
    fields.campaignKind = std::nullopt;
    EXPECT_FALSE(presentOwn(fields).campaignName());
}

struct OperatorStatusCase {
    OperatorCallOutcome outcome;
    bool incoming;
    bool talked;
    const char *letter;
    const char *label;
    VexoCallHistoryStatusTone tone;
};

TEST(VexoCallHistoryRowTest, StatusFollowsOutcomeDirectionAndTalkTime) {
    using O = OperatorCallOutcome;
    using T = VexoCallHistoryStatusTone;
    const OperatorStatusCase cases[] = {
        {O::unknown, false, true, "?", "Не определено", T::warning},
        {O::hangupByMe, false, true, "А", "Завершено стороной А", T::success},
        {O::hangupByMe, false, false, "А", "Завершено стороной А", T::danger},
        {O::hangupByMe, true, true, "Б", "Завершено стороной Б", T::success},
        {O::hangupByOther, false, true, "Б", "Завершено стороной Б", T::success},
        {O::hangupByOther, true, false, "А", "Завершено стороной А", T::danger},
        {O::transferred, true, true, "T", "Перевод", T::transfer},
        {O::cancelled, false, true, "А", "Отменено стороной А", T::danger},
        {O::cancelled, true, false, "Б", "Отменено стороной Б", T::danger},
        {O::rejected, false, false, "Б", "Отклонено стороной Б", T::danger},
        {O::rejected, true, true, "А", "Отклонено стороной А", T::danger},
        {O::system, false, true, "S", "Завершено по таймауту, неответ", T::danger},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto fields = operatorFields();
        fields.outcome = c.outcome;
        fields.inbound = c.incoming;
        fields.hasDuration = c.talked;
        EXPECT_EQ(presentOwn(fields).status(),
                  (VexoCallHistoryStatusPresentation{.letter = c.letter, .label = c.label, .tone = c.tone}));
    }
}

TEST(VexoCallHistoryRowTest, DetailsDataCarriesTheRowAndItsRecording) {
    auto fields = operatorFields();
    fields.inbound = true;
    fields.outcome = OperatorCallOutcome::transferred;
    fields.campaignKind = OperatorCampaignKind::inbound;
    fields.campaignId = "ic1";
    const auto row = presentOwn(fields);
    const OperatorCallRecording recording{.id = 7, .url = QUrl("https://host/records/7")};

    EXPECT_EQ(row.toCallDetailsData(recording),
              (VexoCallDetailsData{.recordId = 42,
                                   .ownerId = "u1",
                                   .start = DateTime::utc(2025, 6, 2, 9, 15),
                                   .partyA = {.name = "+79001234567", .number = "+79001234567"},
                                   .partyB = {.name = "Анна Смирнова", .number = "101"},
                                   .typeText = "внешний",
                                   .directionText = "входящий",
                                   .statusText = "Перевод",
                                   .statusTone = VexoCallDetailsStatusTone::transfer,
                                   .duration = 125s,
                                   .waiting = 20s,
                                   .campaign = "Входящая линия",
                                   .groupNumber = "Поддержка",
                                   .recording = VexoCallRecordingReference{
                                       .callId = 7, .url = QUrl("https://host/records/7")}}));
    EXPECT_FALSE(row.toCallDetailsData(std::nullopt).recording);
}

TEST(VexoCallHistoryTextTest, LocalTimesFollowTheClockChange) {
    const testing::ScopedTimeZone berlin("Europe/Berlin");
    // 2025-03-30 01:00 UTC is 03:00 CEST; a second earlier it is 01:59:59 CET.
    const DateTime change = DateTime::utc(2025, 3, 30, 1);
    EXPECT_EQ(history_text::time(change.add(-1s)), "01:59:59");
    EXPECT_EQ(history_text::time(change), "03:00:00");
    // Back on 2025-10-26 at 01:00 UTC: 02:59:59 CEST, then 02:00:00 CET.
    const DateTime back = DateTime::utc(2025, 10, 26, 1);
    EXPECT_EQ(history_text::time(back.add(-1s)), "02:59:59");
    EXPECT_EQ(history_text::time(back), "02:00:00");
    EXPECT_EQ(history_text::date(back), "26.10.2025");
}

TEST(VexoCallHistoryTextTest, UtcMidnightUnderMoscowIsThreeInTheMorning) {
    const testing::ScopedTimeZone moscow("Europe/Moscow");
    const DateTime midnight = DateTime::utc(2024, 12, 31);
    EXPECT_EQ(history_text::date(midnight), "31.12.2024");
    EXPECT_EQ(history_text::time(midnight), "03:00:00");
}

}  // namespace
}  // namespace vexo
