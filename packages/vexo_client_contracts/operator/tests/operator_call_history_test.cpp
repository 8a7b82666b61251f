// The call-history values: the filter's rules, the record's call id, and a chunk's one record per
// call in descending order.
#include "vexo_client_contracts/operator/operator_call_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

const DateTime from = DateTime::utc(2024, 5, 1);
const DateTime to = DateTime::utc(2024, 5, 2);

// The refusal's text form, or "" when the filter was built.
QString refusalOf(OperatorCallHistoryFilterFields fields) {
    try {
        OperatorCallHistoryFilter filter(std::move(fields));
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return {};
}

TEST(OperatorCallHistoryFilter, RefusesWhatTheServerCannotAnswerAndKeepsTheRest) {
    using Time = OperatorHistoryTimeOfDay;
    struct Case {
        const char *name;
        OperatorCallHistoryFilterFields fields;
        const char *refusal;  // "" when accepted
    };
    for (const Case &c : std::initializer_list<Case>{
             {"end equal to start",
              {.startedAt = from, .endedAt = from},
              "Invalid argument(s) (endedAt): Must follow startedAt."},
             {"one daily bound",
              {.startedAt = from, .endedAt = to, .dailyStart = Time{9, 0, 0}},
              "Invalid argument(s): Both daily time bounds must be supplied."},
             {"09:00 to 09:00:30, seconds do not count",
              {.startedAt = from, .endedAt = to, .dailyStart = Time{9, 0, 0}, .dailyEnd = Time{9, 0, 30}},
              "Invalid argument(s): Daily end time must follow daily start time."},
             {"09:00 to 09:01",
              {.startedAt = from, .endedAt = to, .dailyStart = Time{9, 0, 0}, .dailyEnd = Time{9, 1, 0}},
              ""},
             {"inbound and queue ids",
              {.startedAt = from, .endedAt = to, .inboundIds = {"c1"}, .queueIds = {"q1"}},
              "Invalid argument(s): Only one campaign or queue category may be selected."},
             {"a blank queue id beside inbound ids",
              {.startedAt = from, .endedAt = to, .inboundIds = {"c1"}, .queueIds = {"  "}},
              ""},
             {"the group type",
              {.startedAt = from, .endedAt = to, .type = OperatorCallType::group},
              "Invalid argument(s) (type): Unsupported ListCalls type."},
             {"the outgoing type",
              {.startedAt = from, .endedAt = to, .type = OperatorCallType::outgoing},
              ""},
             {"eleven digits with blanks", {.startedAt = from, .endedAt = to, .phone = " 79001234567 "}, ""},
             {"fourteen digits", {.startedAt = from, .endedAt = to, .phone = "12345678901234"}, ""},
             {"blanks only", {.startedAt = from, .endedAt = to, .phone = "   "}, ""},
             {"a plus sign",
              {.startedAt = from, .endedAt = to, .phone = "+1"},
              "Invalid argument(s) (phone): Expected 1..14 digits."},
             {"fifteen digits",
              {.startedAt = from, .endedAt = to, .phone = "123456789012345"},
              "Invalid argument(s) (phone): Expected 1..14 digits."},
             {"Arabic-Indic digits",
              {.startedAt = from, .endedAt = to, .phone = QStringLiteral("\u0661\u0662")},
              "Invalid argument(s) (phone): Expected 1..14 digits."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.fields), QString::fromUtf8(c.refusal));
    }
}

TEST(OperatorCallHistoryFilter, IdsAreTrimmedBlankOnesDroppedAndThePhoneKeptAsGiven) {
    OperatorCallHistoryFilter filter({.startedAt = from,
                                      .endedAt = to,
                                      .inboundIds = {" c1 ", "  ", "c1", "c2"},
                                      .phone = " 79001234567 "});
    EXPECT_EQ(filter.inboundIds(), (QStringList{"c1", "c2"}));
    EXPECT_TRUE(filter.queueIds().isEmpty());
    EXPECT_EQ(filter.phone(), QStringLiteral(" 79001234567 "));
}

TEST(OperatorCallRecord, ANegativeCallIdIsRefused) {
    EXPECT_THROW(OperatorCallRecord({.callId = -1}), ArgumentError);
    EXPECT_EQ(OperatorCallRecord({.callId = 0}).callId(), 0);
}

TEST(OperatorCallHistoryChunk, KeepsTheLaterRecordOfACallAndSortsByCallIdDescending) {
    struct Case {
        const char *name;
        std::vector<std::pair<qint64, bool>> records;  // call id, has a record
        std::vector<std::pair<qint64, bool>> expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"3, 9, 5", {{3, false}, {9, false}, {5, false}}, {{9, false}, {5, false}, {3, false}}},
             {"7 twice", {{7, false}, {1, false}, {7, true}}, {{7, true}, {1, false}}},
             {"none", {}, {}},
         }) {
        SCOPED_TRACE(c.name);
        QList<OperatorCallRecord> records;
        for (const auto &[id, hasRecord] : c.records)
            records.append(OperatorCallRecord({.callId = id, .hasRecord = hasRecord}));
        std::vector<std::pair<qint64, bool>> got;
        const OperatorCallHistoryChunk chunk(records);
        for (const OperatorCallRecord &record : chunk.records()) {
            got.emplace_back(record.callId(), record.hasRecord());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(OperatorCallOutcome, WireNumbersOneToSixReadInOrderAndAnyOtherIsUnknown) {
    EXPECT_EQ(operatorCallOutcomeFromWire(1), OperatorCallOutcome::hangupByMe);
    EXPECT_EQ(operatorCallOutcomeFromWire(6), OperatorCallOutcome::system);
    EXPECT_EQ(operatorCallOutcomeFromWire(0), OperatorCallOutcome::unknown);
    EXPECT_EQ(operatorCallOutcomeFromWire(7), OperatorCallOutcome::unknown);
    EXPECT_EQ(operatorCallOutcomeWire(OperatorCallOutcome::unknown), 0);
    EXPECT_EQ(operatorCallOutcomeWire(OperatorCallOutcome::rejected), 5);
    EXPECT_EQ(clientEnumText(OperatorCallOutcome::hangupByOther), "OperatorCallOutcome.hangupByOther");
    EXPECT_EQ(clientEnumText(OperatorCallType::inboundCampaign), "OperatorCallType.inboundCampaign");
}

}  // namespace
}  // namespace vexo
