#pragma once

// What a call-history search answers: one CallHistoryV2Record per call-log row (with its parties,
// queue, campaign and IVR parts), the chunks a query streams (CallHistoryV2Chunk), the gathered
// result of a load (CallHistoryV2Snapshot), and the reference of a call's recording
// (CallHistoryV2Recording). Every enumeration has its text form ("CallHistoryV2Gateway.inbound").
//
//     CallHistoryV2Record record({.id = "007", .gateway = CallHistoryV2Gateway::inbound,
//                                 .callId = "c1", .parentCallId = "c0"});
//     record.id();                                   // "7"
//     CallHistoryV2Recording(42, endpoint.resolved(QUrl("/records/42")));
//
// A record id is a signed 64-bit decimal ("^-?[0-9]+$" within the int64 range), kept without
// leading zeros (minus zero becomes "0"); another id is refused with ArgumentError "Record ID must
// be a decimal int64.". Values are immutable and may be copied to any thread.

#include <QList>
#include <QString>
#include <QUrl>
#include <array>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/reports/call_history_v2_filter.h"

namespace vexo {

enum class CallHistoryV2Gateway { inbound, outbound, internal, unknown };
enum class CallHistoryV2QueueStatus { unspecified, success, unsuccessful, missed, short_, canceled, unknown };
enum class CallHistoryV2PartyKind { user, external };
enum class CallHistoryV2CampaignKind { inbound, outbound };

template <>
struct ClientEnumNames<CallHistoryV2Gateway> {
    static constexpr std::string_view type = "CallHistoryV2Gateway";
    static constexpr std::array<std::string_view, 4> values{"inbound", "outbound", "internal", "unknown"};
};

// `short` is a keyword: the enumerator carries a trailing underscore, its text form does not.
template <>
struct ClientEnumNames<CallHistoryV2QueueStatus> {
    static constexpr std::string_view type = "CallHistoryV2QueueStatus";
    static constexpr std::array<std::string_view, 7> values{
        "unspecified", "success", "unsuccessful", "missed", "short", "canceled", "unknown"};
};

template <>
struct ClientEnumNames<CallHistoryV2PartyKind> {
    static constexpr std::string_view type = "CallHistoryV2PartyKind";
    static constexpr std::array<std::string_view, 2> values{"user", "external"};
};

template <>
struct ClientEnumNames<CallHistoryV2CampaignKind> {
    static constexpr std::string_view type = "CallHistoryV2CampaignKind";
    static constexpr std::array<std::string_view, 2> values{"inbound", "outbound"};
};

// A user id or an external number.
struct CallHistoryV2Party {
    CallHistoryV2PartyKind kind = CallHistoryV2PartyKind::user;
    QString value = {};
    friend bool operator==(const CallHistoryV2Party &, const CallHistoryV2Party &) = default;
};

struct CallHistoryV2Queue {
    QString queueId = {};
    CallHistoryV2QueueStatus status = CallHistoryV2QueueStatus::unspecified;
    friend bool operator==(const CallHistoryV2Queue &, const CallHistoryV2Queue &) = default;
};

struct CallHistoryV2Campaign {
    CallHistoryV2CampaignKind kind = CallHistoryV2CampaignKind::inbound;
    QString id = {};
    friend bool operator==(const CallHistoryV2Campaign &, const CallHistoryV2Campaign &) = default;
};

struct CallHistoryV2Ivr {
    QString menuId = {};
    QString destination = {};
    QString status = {};
    friend bool operator==(const CallHistoryV2Ivr &, const CallHistoryV2Ivr &) = default;
};

struct CallHistoryV2RecordFields {
    QString id = {};
    bool isInbound = false;
    CallHistoryV2Gateway gateway = CallHistoryV2Gateway::internal;
    std::optional<CallHistoryV2Party> localParty = {};
    std::optional<CallHistoryV2Party> peerParty = {};
    QString brokerUserId = {};
    std::optional<CallHistoryV2Queue> queue = {};
    std::optional<CallHistoryV2Campaign> campaign = {};
    QString customerId = {};
    bool isConsult = false;
    std::optional<CallHistoryV2Ivr> ivr = {};
    CallHistoryV2Hangup hangup = CallHistoryV2Hangup::unspecified;
    std::optional<DateTime> createdAt = {};
    std::optional<DateTime> answeredAt = {};
    std::optional<DateTime> transferredAt = {};
    std::optional<DateTime> endedAt = {};
    std::optional<Duration> holdDuration = {};
    bool hasRecord = false;
    QString callId = {};
    QString parentCallId = {};
    friend bool operator==(const CallHistoryV2RecordFields &, const CallHistoryV2RecordFields &) = default;
};

// The canonical decimal form of a record id; ArgumentError "Record ID must be a decimal int64.".
QString canonicalCallHistoryV2RecordId(const QString &id);

class CallHistoryV2Record {
public:
    // Canonicalises the id and converts the times to UTC.
    explicit CallHistoryV2Record(CallHistoryV2RecordFields fields);

    const QString &id() const { return fields_.id; }
    bool isInbound() const { return fields_.isInbound; }
    CallHistoryV2Gateway gateway() const { return fields_.gateway; }
    const std::optional<CallHistoryV2Party> &localParty() const { return fields_.localParty; }
    const std::optional<CallHistoryV2Party> &peerParty() const { return fields_.peerParty; }
    const QString &brokerUserId() const { return fields_.brokerUserId; }
    const std::optional<CallHistoryV2Queue> &queue() const { return fields_.queue; }
    const std::optional<CallHistoryV2Campaign> &campaign() const { return fields_.campaign; }
    const QString &customerId() const { return fields_.customerId; }
    bool isConsult() const { return fields_.isConsult; }
    const std::optional<CallHistoryV2Ivr> &ivr() const { return fields_.ivr; }
    CallHistoryV2Hangup hangup() const { return fields_.hangup; }
    const std::optional<DateTime> &createdAt() const { return fields_.createdAt; }
    const std::optional<DateTime> &answeredAt() const { return fields_.answeredAt; }
    const std::optional<DateTime> &transferredAt() const { return fields_.transferredAt; }
    const std::optional<DateTime> &endedAt() const { return fields_.endedAt; }
    const std::optional<Duration> &holdDuration() const { return fields_.holdDuration; }
    bool hasRecord() const { return fields_.hasRecord; }
    const QString &callId() const { return fields_.callId; }
    const QString &parentCallId() const { return fields_.parentCallId; }

    friend bool operator==(const CallHistoryV2Record &, const CallHistoryV2Record &) = default;

private:
    CallHistoryV2RecordFields fields_;
};

// One batch of records of a query, in the server's order.
struct CallHistoryV2Chunk {
    QList<CallHistoryV2Record> records = {};
};

class CallHistoryV2Snapshot {
public:
    CallHistoryV2Snapshot(CallHistoryV2Filter filter, QList<CallHistoryV2Record> records,
                          const DateTime &completedAt, bool reachedClientLimit, bool reachedResponseLimit);

    const CallHistoryV2Filter &filter() const { return filter_; }
    // At most 5000, in arrival order.
    const QList<CallHistoryV2Record> &records() const { return records_; }
    // UTC.
    const DateTime &completedAt() const { return completedAt_; }
    // The load stopped because 5000 records were gathered.
    bool reachedClientLimit() const { return reachedClientLimit_; }
    // The query received 5000 records or more.
    bool reachedResponseLimit() const { return reachedResponseLimit_; }

private:
    CallHistoryV2Filter filter_;
    QList<CallHistoryV2Record> records_;
    DateTime completedAt_;
    bool reachedClientLimit_;
    bool reachedResponseLimit_;
};

class CallHistoryV2Recording {
public:
    // ArgumentError "Recording ID must be positive." for an id below 1.
    CallHistoryV2Recording(qint64 id, QUrl url);

    // The canonical decimal form.
    const QString &id() const { return id_; }
    const QUrl &url() const { return url_; }
    friend bool operator==(const CallHistoryV2Recording &, const CallHistoryV2Recording &) = default;

private:
    QString id_;
    QUrl url_;
};

// The id of a recording as a caller names it: "^[1-9][0-9]*$" not above 9223372036854775807;
// none for anything else.
std::optional<qint64> parseCallHistoryV2RecordingId(const QString &id);

}  // namespace vexo
