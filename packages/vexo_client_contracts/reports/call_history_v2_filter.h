#pragma once

// The parameters of one supervisor call-history search (CallHistoryV2Filter) with its daily
// window (CallHistoryV2TimeRange) and the enumerations it selects by, each with its wire number
// and its text form ("CallHistoryV2Hangup.byUser").
//
//     CallHistoryV2Filter filter({.from = dayStart, .to = dayEnd, .queueIds = {" q1 "},
//                                 .phone = "9001234567", .hangups = {CallHistoryV2Hangup::byOther}});
//     filter.queueIds();                                   // {"q1"}
//     callHistoryV2HangupWire(CallHistoryV2Hangup::rejected);   // 5
//
// Construction refuses, with an ArgumentError without a name and at the first that applies, in
// this order: an id that does not match its set's pattern once trimmed ("Invalid history filter
// ID.", the sets in the order inbound, outbound, queues, IVR, users), an end that does not follow
// the start ("The end must follow the start."), a phone that is neither empty nor ten digits
// ("Phone must contain exactly 10 digits."), and unspecified or unknown among the hang-ups ("Only
// defined hangup reasons can be selected."). Each id set keeps the trimmed ids in the given order,
// ids equal once trimmed collapsing to the first (letter case stays). Values are immutable and
// may be copied to any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class CallHistoryV2CallType { all, internal, incoming, outgoing, transferred };

enum class CallHistoryV2Hangup {
    unspecified,
    byUser,
    byOther,
    transferred,
    canceled,
    rejected,
    system,
    unknown
};

template <>
struct ClientEnumNames<CallHistoryV2CallType> {
    static constexpr std::string_view type = "CallHistoryV2CallType";
    static constexpr std::array<std::string_view, 5> values{"all", "internal", "incoming", "outgoing",
                                                            "transferred"};
};

template <>
struct ClientEnumNames<CallHistoryV2Hangup> {
    static constexpr std::string_view type = "CallHistoryV2Hangup";
    static constexpr std::array<std::string_view, 8> values{
        "unspecified", "byUser", "byOther", "transferred", "canceled", "rejected", "system", "unknown"};
};

// CallTypeFilter numbers, in declaration order.
inline constexpr std::array<int, 5> callHistoryV2CallTypeWireNumbers{0, 1, 2, 3, 4};
// CallHangup numbers, in declaration order; -1 where the wire has none to select by.
inline constexpr std::array<int, 8> callHistoryV2HangupWireNumbers{0, 1, 2, 3, 4, 5, 6, -1};

int callHistoryV2CallTypeWire(CallHistoryV2CallType type);
// The number a filter sends; ArgumentError "Unknown filter hangup." for unspecified and unknown.
int callHistoryV2HangupWire(CallHistoryV2Hangup hangup);
// How a record's number reads: 0 unspecified, 1-6 as the table, any other unknown.
CallHistoryV2Hangup callHistoryV2HangupFromWire(int number);

// A window of every day, in minutes after midnight: 0 <= start < 1440 and start < end <= 1440.
class CallHistoryV2TimeRange {
public:
    // ArgumentError "Invalid daily time range." outside those bounds.
    CallHistoryV2TimeRange(int startMinute, int endMinute);

    int startMinute() const { return startMinute_; }
    int endMinute() const { return endMinute_; }
    friend bool operator==(const CallHistoryV2TimeRange &, const CallHistoryV2TimeRange &) = default;

private:
    int startMinute_;
    int endMinute_;
};

struct CallHistoryV2FilterFields {
    DateTime from = {};
    DateTime to = {};
    QStringList inboundIds = {};
    QStringList outboundIds = {};
    QStringList queueIds = {};
    QStringList ivrIds = {};
    QString phone = {};
    std::optional<CallHistoryV2TimeRange> timeRange = {};
    CallHistoryV2CallType callType = CallHistoryV2CallType::all;
    QStringList userIds = {};
    QList<CallHistoryV2Hangup> hangups = {};
};

class CallHistoryV2Filter {
public:
    // The most records a search asks for, reads and keeps.
    static constexpr int recordLimit = 5000;

    explicit CallHistoryV2Filter(CallHistoryV2FilterFields fields);

    // Both in UTC.
    const DateTime &from() const { return fields_.from; }
    const DateTime &to() const { return fields_.to; }
    const QStringList &inboundIds() const { return fields_.inboundIds; }
    const QStringList &outboundIds() const { return fields_.outboundIds; }
    const QStringList &queueIds() const { return fields_.queueIds; }
    const QStringList &ivrIds() const { return fields_.ivrIds; }
    const QString &phone() const { return fields_.phone; }
    const std::optional<CallHistoryV2TimeRange> &timeRange() const { return fields_.timeRange; }
    CallHistoryV2CallType callType() const { return fields_.callType; }
    const QStringList &userIds() const { return fields_.userIds; }
    // Each reason once, in the given order.
    const QList<CallHistoryV2Hangup> &hangups() const { return fields_.hangups; }
    int limit() const { return recordLimit; }

    friend bool operator==(const CallHistoryV2Filter &left, const CallHistoryV2Filter &right) {
        return left.fields_.from == right.fields_.from && left.fields_.to == right.fields_.to &&
               left.fields_.inboundIds == right.fields_.inboundIds &&
               left.fields_.outboundIds == right.fields_.outboundIds &&
               left.fields_.queueIds == right.fields_.queueIds &&
               left.fields_.ivrIds == right.fields_.ivrIds && left.fields_.phone == right.fields_.phone &&
               left.fields_.timeRange == right.fields_.timeRange &&
               left.fields_.callType == right.fields_.callType &&
               left.fields_.userIds == right.fields_.userIds && left.fields_.hangups == right.fields_.hangups;
    }

private:
    CallHistoryV2FilterFields fields_;
};

}  // namespace vexo
