#pragma once

// The operator's call history: what may be asked for (OperatorCallHistoryFilter), one call as
// the server lists it (OperatorCallRecord), the calls of one answer (OperatorCallHistoryChunk)
// and the address of a call's recording (OperatorCallRecording).
//   - The filter refuses, in this order, an end not after the start ("endedAt"), one daily bound
//     without the other, a daily end not after the daily start (seconds do not count), more than
//     one of the inbound, outbound and queue id sets non-empty, a call type other than internal,
//     incoming or outgoing ("type"), and a phone that, trimmed, is neither empty nor 1..14 ASCII
//     digits ("phone"). Id sets are trimmed, blank ids dropped, repeats kept once in their first
//     order; the phone is kept as given.
//   - A record refuses a negative call id ("callId"). A chunk keeps one record per call id (the
//     later replaces the earlier) sorted by call id, highest first.
//   - Outcomes read from their wire numbers (CallStatus 1..6); any other number reads as unknown,
//     and unknown is sent as 0.
//
//     OperatorCallHistoryFilter filter({.startedAt = from, .endedAt = to,
//                                       .type = OperatorCallType::incoming, .phone = " 79001234567 "});
//     OperatorCallHistoryChunk chunk({record3, record9, record5});   // 9, 5, 3
//
// Values are immutable and may be copied to any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class OperatorCallType { internal, incoming, outgoing, group, inboundCampaign, outboundCampaign };

enum class OperatorCallOutcome {
    unknown,
    hangupByMe,
    hangupByOther,
    transferred,
    cancelled,
    rejected,
    system
};

enum class OperatorCampaignKind { inbound, outbound };

template <>
struct ClientEnumNames<OperatorCallType> {
    static constexpr std::string_view type = "OperatorCallType";
    static constexpr std::array<std::string_view, 6> values{
        "internal", "incoming", "outgoing", "group", "inboundCampaign", "outboundCampaign"};
};

template <>
struct ClientEnumNames<OperatorCallOutcome> {
    static constexpr std::string_view type = "OperatorCallOutcome";
    static constexpr std::array<std::string_view, 7> values{
        "unknown", "hangupByMe", "hangupByOther", "transferred", "cancelled", "rejected", "system"};
};

template <>
struct ClientEnumNames<OperatorCampaignKind> {
    static constexpr std::string_view type = "OperatorCampaignKind";
    static constexpr std::array<std::string_view, 2> values{"inbound", "outbound"};
};

OperatorCallOutcome operatorCallOutcomeFromWire(int number);
int operatorCallOutcomeWire(OperatorCallOutcome outcome);

struct OperatorHistoryTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The order of two times of day: by hours and minutes; the seconds do not count.
    int minuteOfDay() const { return hour * 60 + minute; }
};

struct OperatorCallHistoryFilterFields {
    DateTime startedAt = {};
    DateTime endedAt = {};
    std::optional<OperatorHistoryTimeOfDay> dailyStart = {};
    std::optional<OperatorHistoryTimeOfDay> dailyEnd = {};
    std::optional<OperatorCallType> type = {};
    std::set<OperatorCallOutcome> outcomes = {};
    QStringList inboundIds = {};
    QStringList outboundIds = {};
    QStringList queueIds = {};
    std::optional<QString> phone = {};
};

class OperatorCallHistoryFilter {
public:
    // ArgumentError on the first rule broken (see above).
    explicit OperatorCallHistoryFilter(OperatorCallHistoryFilterFields fields);

    const DateTime &startedAt() const { return fields_.startedAt; }
    const DateTime &endedAt() const { return fields_.endedAt; }
    const std::optional<OperatorHistoryTimeOfDay> &dailyStart() const { return fields_.dailyStart; }
    const std::optional<OperatorHistoryTimeOfDay> &dailyEnd() const { return fields_.dailyEnd; }
    const std::optional<OperatorCallType> &type() const { return fields_.type; }
    const std::set<OperatorCallOutcome> &outcomes() const { return fields_.outcomes; }
    const QStringList &inboundIds() const { return fields_.inboundIds; }
    const QStringList &outboundIds() const { return fields_.outboundIds; }
    const QStringList &queueIds() const { return fields_.queueIds; }
    const std::optional<QString> &phone() const { return fields_.phone; }

private:
    OperatorCallHistoryFilterFields fields_;
};

struct OperatorCallRecordFields {
    qint64 callId = 0;
    std::optional<DateTime> createdAt = {};
    bool inbound = false;
    bool external = false;
    OperatorCallOutcome outcome = OperatorCallOutcome::unknown;
    Duration duration = Duration::zero();
    bool hasDuration = false;
    Duration waiting = Duration::zero();
    bool hasRecord = false;
    std::optional<QString> userId = {};
    std::optional<QString> phone = {};
    std::optional<QString> queueId = {};
    std::optional<OperatorCampaignKind> campaignKind = {};
    std::optional<QString> campaignId = {};
};

class OperatorCallRecord {
public:
    // ArgumentError("Must not be negative.", "callId") on a negative call id.
    explicit OperatorCallRecord(OperatorCallRecordFields fields);

    qint64 callId() const { return fields_.callId; }
    const std::optional<DateTime> &createdAt() const { return fields_.createdAt; }
    bool inbound() const { return fields_.inbound; }
    bool external() const { return fields_.external; }
    OperatorCallOutcome outcome() const { return fields_.outcome; }
    Duration duration() const { return fields_.duration; }
    bool hasDuration() const { return fields_.hasDuration; }
    Duration waiting() const { return fields_.waiting; }
    bool hasRecord() const { return fields_.hasRecord; }
    const std::optional<QString> &userId() const { return fields_.userId; }
    const std::optional<QString> &phone() const { return fields_.phone; }
    const std::optional<QString> &queueId() const { return fields_.queueId; }
    const std::optional<OperatorCampaignKind> &campaignKind() const { return fields_.campaignKind; }
    const std::optional<QString> &campaignId() const { return fields_.campaignId; }

private:
    OperatorCallRecordFields fields_;
};

class OperatorCallHistoryChunk {
public:
    OperatorCallHistoryChunk() = default;
    explicit OperatorCallHistoryChunk(const QList<OperatorCallRecord> &records);

    const QList<OperatorCallRecord> &records() const { return records_; }

private:
    QList<OperatorCallRecord> records_;
};

struct OperatorCallRecording {
    qint64 id = 0;
    QUrl url;
};

}  // namespace vexo
