// The call-history search values: the filter's checks in their order, the daily window, the wire
// numbers and text forms, record and recording ids, and the chain index.
#include <gtest/gtest.h>

#include <functional>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_client_contracts/reports/call_history_v2_chain_index.h"
#include "vexo_client_contracts/reports/call_history_v2_filter.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"

namespace vexo {
namespace {

using testing::expectArgumentError;

const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

CallHistoryV2FilterFields validFields() {
    return {.from = DateTime::utc(2026, 3, 1), .to = DateTime::utc(2026, 3, 2)};
}

struct FilterCase {
    const char *name;
    std::function<void(CallHistoryV2FilterFields &)> change;
    const char *message;
};

TEST(CallHistoryV2FilterTest, RefusesTheFirstFaultInCheckOrder) {
    const QString bad = QStringLiteral("x");  // one character: no pattern takes it
    const std::vector<FilterCase> cases{
        {"inbound not a uuid", [&](auto &f) { f.inboundIds = {QStringLiteral("q1")}; },
         "Invalid history filter ID."},
        {"outbound not a uuid", [&](auto &f) { f.outboundIds = {uuid + u'0'}; },
         "Invalid history filter ID."},
        {"queue", [&](auto &f) { f.queueIds = {bad}; }, "Invalid history filter ID."},
        {"ivr", [&](auto &f) { f.ivrIds = {QStringLiteral("a b")}; }, "Invalid history filter ID."},
        {"user too long", [&](auto &f) { f.userIds = {QString(65, u'u')}; }, "Invalid history filter ID."},
        // A bad id wins over every later fault.
        {"id before end",
         [&](auto &f) {
             f.userIds = {bad};
             f.to = f.from;
             f.phone = QStringLiteral("1");
             f.hangups = {CallHistoryV2Hangup::unknown};
         },
         "Invalid history filter ID."},
        {"end equal to start",
         [&](auto &f) {
             f.to = f.from;
             f.phone = QStringLiteral("123456789");
         },
         "The end must follow the start."},
        {"nine digits",
         [&](auto &f) {
             f.phone = QStringLiteral("123456789");
             f.hangups = {CallHistoryV2Hangup::unknown};
         },
         "Phone must contain exactly 10 digits."},
        {"letters in phone", [&](auto &f) { f.phone = QStringLiteral("12345678ab"); },
         "Phone must contain exactly 10 digits."},
        {"unknown hangup",
         [&](auto &f) {
             f.hangups = {CallHistoryV2Hangup::byUser, CallHistoryV2Hangup::unknown};
         },
         "Only defined hangup reasons can be selected."},
        {"unspecified hangup", [&](auto &f) { f.hangups = {CallHistoryV2Hangup::unspecified}; },
         "Only defined hangup reasons can be selected."},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        CallHistoryV2FilterFields fields = validFields();
        c.change(fields);
        expectArgumentError([&] { CallHistoryV2Filter filter(fields); }, std::nullopt,
                            QString::fromUtf8(c.message));
    }
}

TEST(CallHistoryV2FilterTest, KeepsTrimmedIdsInOrderOnceEachWithTheirCase) {
    CallHistoryV2FilterFields fields = validFields();
    fields.from = DateTime::local(2026, 3, 1, 10);
    fields.inboundIds = {u' ' + uuid.toUpper(), uuid};
    fields.queueIds = {QStringLiteral(" Q2 "), QStringLiteral("q1"), QStringLiteral("Q2"),
                       QStringLiteral("q2")};
    fields.phone = QStringLiteral(" 9001234567 ");
    fields.hangups = {CallHistoryV2Hangup::rejected, CallHistoryV2Hangup::byUser,
                      CallHistoryV2Hangup::rejected};
    const CallHistoryV2Filter filter(fields);
    EXPECT_EQ(filter.queueIds(), (QStringList{"Q2", "q1", "q2"}));
    EXPECT_EQ(filter.inboundIds(), (QStringList{uuid.toUpper(), uuid}));
    EXPECT_EQ(filter.phone(), "9001234567");
    EXPECT_EQ(filter.hangups(), (QList{CallHistoryV2Hangup::rejected, CallHistoryV2Hangup::byUser}));
    EXPECT_TRUE(filter.from().isUtc());
    EXPECT_EQ(filter.from().microsecondsSinceEpoch(),
              DateTime::local(2026, 3, 1, 10).microsecondsSinceEpoch());
    EXPECT_EQ(filter.limit(), 5000);
}

TEST(CallHistoryV2TimeRangeTest, BoundsOfTheDailyWindow) {
    struct Case {
        int start;
        int end;
        bool valid;
    };
    const Case cases[]{{0, 1, true},        {0, 1440, true},   {1439, 1440, true}, {-1, 10, false},
                       {1440, 1441, false}, {600, 600, false}, {600, 599, false},  {0, 1441, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        if (c.valid) {
            const CallHistoryV2TimeRange range(c.start, c.end);
            EXPECT_EQ(range.startMinute(), c.start);
            EXPECT_EQ(range.endMinute(), c.end);
        } else {
            expectArgumentError([&] { CallHistoryV2TimeRange range(c.start, c.end); }, std::nullopt,
                                QStringLiteral("Invalid daily time range."));
        }
    }
}

TEST(CallHistoryV2EnumsTest, WireNumbersAndTextForms) {
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::byUser), 1);
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::byOther), 2);
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::transferred), 3);
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::canceled), 4);
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::rejected), 5);
    EXPECT_EQ(callHistoryV2HangupWire(CallHistoryV2Hangup::system), 6);
    expectArgumentError([] { callHistoryV2HangupWire(CallHistoryV2Hangup::unknown); }, std::nullopt,
                        QStringLiteral("Unknown filter hangup."));
    EXPECT_EQ(callHistoryV2HangupFromWire(0), CallHistoryV2Hangup::unspecified);
    EXPECT_EQ(callHistoryV2HangupFromWire(5), CallHistoryV2Hangup::rejected);
    EXPECT_EQ(callHistoryV2HangupFromWire(7), CallHistoryV2Hangup::unknown);
    EXPECT_EQ(callHistoryV2HangupFromWire(-1), CallHistoryV2Hangup::unknown);
    EXPECT_EQ(callHistoryV2CallTypeWire(CallHistoryV2CallType::transferred), 4);
    EXPECT_EQ(clientEnumText(CallHistoryV2Hangup::byUser), "CallHistoryV2Hangup.byUser");
    EXPECT_EQ(clientEnumText(CallHistoryV2QueueStatus::short_), "CallHistoryV2QueueStatus.short");
    EXPECT_EQ(clientEnumText(CallHistoryV2Gateway::internal), "CallHistoryV2Gateway.internal");
    EXPECT_EQ(clientEnumText(CallHistoryV2CallType::all), "CallHistoryV2CallType.all");
    EXPECT_EQ(clientEnumText(CallHistoryV2PartyKind::external), "CallHistoryV2PartyKind.external");
    EXPECT_EQ(clientEnumText(CallHistoryV2CampaignKind::outbound), "CallHistoryV2CampaignKind.outbound");
}

TEST(CallHistoryV2RecordTest, RecordIdsAreCanonicalInt64Decimals) {
    const std::pair<const char *, const char *> kept[]{{"007", "7"},
                                                       {"-0", "0"},
                                                       {"0", "0"},
                                                       {"-9223372036854775808", "-9223372036854775808"},
                                                       {"9223372036854775807", "9223372036854775807"}};
    for (const auto &[given, canonical] : kept) {
        EXPECT_EQ(CallHistoryV2Record({.id = QString::fromLatin1(given)}).id(),
                  QString::fromLatin1(canonical));
    }
    for (const char *refused : {"abc", "", "-", "9223372036854775808", "-9223372036854775809", "1.0", " 1"}) {
        SCOPED_TRACE(refused);
        expectArgumentError([&] { CallHistoryV2Record({.id = QString::fromLatin1(refused)}); }, std::nullopt,
                            QStringLiteral("Record ID must be a decimal int64."));
    }
}

TEST(CallHistoryV2RecordingTest, RecordingIdsArePositiveInt64s) {
    for (const char *refused : {"0", "01", "9223372036854775808", "-1", "", "1a", "99999999999999999999"}) {
        EXPECT_FALSE(parseCallHistoryV2RecordingId(QString::fromLatin1(refused))) << refused;
    }
    EXPECT_EQ(parseCallHistoryV2RecordingId(QStringLiteral("9223372036854775807")),
              std::optional<qint64>(9223372036854775807LL));
    EXPECT_EQ(CallHistoryV2Recording(42, QUrl(QStringLiteral("https://h/records/42"))).id(), "42");
    expectArgumentError([] { CallHistoryV2Recording(0, QUrl()); }, std::nullopt,
                        QStringLiteral("Recording ID must be positive."));
}

CallHistoryV2Record record(const char *id, const char *callId, const char *parent = "") {
    return CallHistoryV2Record({.id = QString::fromLatin1(id),
                                .callId = QString::fromLatin1(callId),
                                .parentCallId = QString::fromLatin1(parent)});
}

TEST(CallHistoryV2ChainIndexTest, GroupsRecordsIntoChains) {
    CallHistoryV2ChainIndex index;
    index.addAll({record("1", "a"), record("2", "b", "a"), record("9", "")});
    EXPECT_EQ(index.chainOf(QStringLiteral("1")), (QSet<QString>{"1", "2"}));
    EXPECT_EQ(index.chainOf(QStringLiteral("2")), (QSet<QString>{"1", "2"}));
    EXPECT_EQ(index.chainOf(QStringLiteral("9")), (QSet<QString>{"9"}));
    EXPECT_TRUE(index.chainOf(QStringLiteral("404")).isEmpty());
    index.clear();
    EXPECT_TRUE(index.chainOf(QStringLiteral("1")).isEmpty());
    index.addAll({record("3", "c")});
    EXPECT_EQ(index.chainOf(QStringLiteral("3")), (QSet<QString>{"3"}));
}

TEST(CallHistoryV2ChainIndexTest, ChainsJoinedLaterMergeAndKeepTheirMembers) {
    CallHistoryV2ChainIndex index;
    // b's parent a arrives after it; d links the chain of c to it through a parent of its own.
    index.addAll({record("2", "b", "a"), record("3", "c"), record("4", "d", "c"), record("1", "a"),
                  record("5", "e", "b"), record("6", "f", "d"), record("7", "g", "a")});
    EXPECT_EQ(index.chainOf(QStringLiteral("1")), (QSet<QString>{"1", "2", "5", "7"}));
    EXPECT_EQ(index.chainOf(QStringLiteral("6")), (QSet<QString>{"3", "4", "6"}));
    // A record whose parent chain is its equal in size: both end up in one chain either way.
    index.addAll({record("8", "c", "e")});
    EXPECT_EQ(index.chainOf(QStringLiteral("4")), (QSet<QString>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

}  // namespace
}  // namespace vexo
