#include "vexo_client_contracts/operator/operator_call_history.h"

#include <QMap>
#include <QSet>
#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

// The wire number of each outcome (vexo.v1alpha6.CallStatus), in declaration order.
constexpr std::array<int, 7> outcomeWireNumbers{0, 1, 2, 3, 4, 5, 6};

QStringList trimmedIds(const QStringList &ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        QString trimmed = text::trim(id);
        if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
        seen.insert(trimmed);
        out.append(std::move(trimmed));
    }
    return out;
}

bool isPhoneDigits(const QString &phone) {
    if (phone.isEmpty() || phone.size() > 14) return false;
    return std::all_of(phone.cbegin(), phone.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

OperatorCallOutcome operatorCallOutcomeFromWire(int number) {
    for (std::size_t i = 1; i < outcomeWireNumbers.size(); ++i) {
        if (outcomeWireNumbers[i] == number) return static_cast<OperatorCallOutcome>(i);
    }
    return OperatorCallOutcome::unknown;
}

int operatorCallOutcomeWire(OperatorCallOutcome outcome) {
    return outcomeWireNumbers[static_cast<std::size_t>(outcome)];
}

OperatorCallHistoryFilter::OperatorCallHistoryFilter(OperatorCallHistoryFilterFields fields)
    : fields_(std::move(fields)) {
    fields_.inboundIds = trimmedIds(fields_.inboundIds);
    fields_.outboundIds = trimmedIds(fields_.outboundIds);
    fields_.queueIds = trimmedIds(fields_.queueIds);
    if (!(fields_.endedAt > fields_.startedAt)) {
        throw ArgumentError(QStringLiteral("Must follow startedAt."), QStringLiteral("endedAt"));
    }
    if (fields_.dailyStart.has_value() != fields_.dailyEnd.has_value()) {
        throw ArgumentError(QStringLiteral("Both daily time bounds must be supplied."));
    }
    if (fields_.dailyStart && fields_.dailyEnd->minuteOfDay() <= fields_.dailyStart->minuteOfDay()) {
        throw ArgumentError(QStringLiteral("Daily end time must follow daily start time."));
    }
    const int categories = int(!fields_.inboundIds.isEmpty()) + int(!fields_.outboundIds.isEmpty()) +
                           int(!fields_.queueIds.isEmpty());
    if (categories > 1)
        throw ArgumentError(QStringLiteral("Only one campaign or queue category may be selected."));
    if (fields_.type && *fields_.type != OperatorCallType::internal &&
        *fields_.type != OperatorCallType::incoming && *fields_.type != OperatorCallType::outgoing) {
        throw ArgumentError(QStringLiteral("Unsupported ListCalls type."), QStringLiteral("type"));
    }
    if (fields_.phone) {
        const QString phone = text::trim(*fields_.phone);
        if (!phone.isEmpty() && !isPhoneDigits(phone)) {
            throw ArgumentError(QStringLiteral("Expected 1..14 digits."), QStringLiteral("phone"));
        }
    }
}

OperatorCallRecord::OperatorCallRecord(OperatorCallRecordFields fields) : fields_(std::move(fields)) {
    if (fields_.callId < 0) {
        throw ArgumentError(QStringLiteral("Must not be negative."), QStringLiteral("callId"));
    }
}

OperatorCallHistoryChunk::OperatorCallHistoryChunk(const QList<OperatorCallRecord> &records) {
    // A later record of the same call replaces the earlier one.
    QMap<qint64, qsizetype> latest;
    for (qsizetype i = 0; i < records.size(); ++i) latest.insert(records[i].callId(), i);
    records_.reserve(latest.size());
    for (auto it = latest.cend(); it != latest.cbegin();) {
        --it;
        records_.append(records[*it]);
    }
}

}  // namespace vexo
