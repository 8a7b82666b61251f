#include "vexo_client_contracts/reports/call_history_v2_filter.h"

#include <QSet>
#include <cstddef>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// ^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$
bool isUuid(const QString &id) {
    if (id.size() != 36) return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != u'-' : !isHex(id[i])) return false;
    }
    return true;
}

// ^[A-Za-z0-9_-]{2,64}$
bool isPlainId(const QString &id) {
    if (id.size() < 2 || id.size() > 64) return false;
    for (const QChar c : id) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'-';
        if (!ok) return false;
    }
    return true;
}

bool isTenDigits(const QString &phone) {
    if (phone.size() != 10) return false;
    for (const QChar c : phone) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

QStringList checkedIds(const QStringList &ids, bool (*matches)(const QString &)) {
    QStringList kept;
    QSet<QString> seen;
    for (const QString &given : ids) {
        const QString id = text::trim(given);
        if (!matches(id)) throw ArgumentError(QStringLiteral("Invalid history filter ID."));
        if (seen.contains(id)) continue;
        seen.insert(id);
        kept.append(id);
    }
    return kept;
}

}  // namespace

int callHistoryV2CallTypeWire(CallHistoryV2CallType type) {
    return callHistoryV2CallTypeWireNumbers[static_cast<std::size_t>(type)];
}

int callHistoryV2HangupWire(CallHistoryV2Hangup hangup) {
    if (hangup == CallHistoryV2Hangup::unspecified || hangup == CallHistoryV2Hangup::unknown) {
        throw ArgumentError(QStringLiteral("Unknown filter hangup."));
    }
    return callHistoryV2HangupWireNumbers[static_cast<std::size_t>(hangup)];
}

CallHistoryV2Hangup callHistoryV2HangupFromWire(int number) {
    for (std::size_t i = 0; i < callHistoryV2HangupWireNumbers.size(); ++i) {
        if (callHistoryV2HangupWireNumbers[i] == number && number >= 0)
            return static_cast<CallHistoryV2Hangup>(i);
    }
    return CallHistoryV2Hangup::unknown;
}

CallHistoryV2TimeRange::CallHistoryV2TimeRange(int startMinute, int endMinute)
    : startMinute_(startMinute), endMinute_(endMinute) {
    if (startMinute < 0 || startMinute >= 1440 || endMinute <= startMinute || endMinute > 1440) {
        throw ArgumentError(QStringLiteral("Invalid daily time range."));
    }
}

CallHistoryV2Filter::CallHistoryV2Filter(CallHistoryV2FilterFields fields) : fields_(std::move(fields)) {
    fields_.from = fields_.from.toUtc();
    fields_.to = fields_.to.toUtc();
    fields_.inboundIds = checkedIds(fields_.inboundIds, isUuid);
    fields_.outboundIds = checkedIds(fields_.outboundIds, isUuid);
    fields_.queueIds = checkedIds(fields_.queueIds, isPlainId);
    fields_.ivrIds = checkedIds(fields_.ivrIds, isPlainId);
    fields_.userIds = checkedIds(fields_.userIds, isPlainId);
    if (!(fields_.from < fields_.to)) throw ArgumentError(QStringLiteral("The end must follow the start."));
    fields_.phone = text::trim(fields_.phone);
    if (!fields_.phone.isEmpty() && !isTenDigits(fields_.phone)) {
        throw ArgumentError(QStringLiteral("Phone must contain exactly 10 digits."));
    }
    QList<CallHistoryV2Hangup> hangups;
    for (const CallHistoryV2Hangup hangup : fields_.hangups) {
        if (hangup == CallHistoryV2Hangup::unspecified || hangup == CallHistoryV2Hangup::unknown) {
            throw ArgumentError(QStringLiteral("Only defined hangup reasons can be selected."));
        }
        if (!hangups.contains(hangup)) hangups.append(hangup);
    }
    fields_.hangups = std::move(hangups);
}

}  // namespace vexo
