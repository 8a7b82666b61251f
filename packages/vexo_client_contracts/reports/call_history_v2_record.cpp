#include "vexo_client_contracts/reports/call_history_v2_record.h"

#include "platform/errors/errors.h"

namespace vexo {

namespace {

// The digits without their leading zeros, compared as text against the int64 bounds, so no id
// ever passes through a conversion that could wrap.
std::optional<QString> canonicalDecimal(const QString &id, bool allowNegative) {
    qsizetype start = 0;
    const bool negative = allowNegative && id.startsWith(u'-');
    if (negative) start = 1;
    if (id.size() == start) return std::nullopt;
    for (qsizetype i = start; i < id.size(); ++i) {
        if (id[i] < u'0' || id[i] > u'9') return std::nullopt;
    }
    qsizetype first = start;
    while (first < id.size() - 1 && id[first] == u'0') ++first;
    const QString digits = id.mid(first);
    const QString bound =
        negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    if (digits.size() > bound.size() || (digits.size() == bound.size() && digits > bound))
        return std::nullopt;
    if (digits == u"0") return QStringLiteral("0");
    return negative ? u'-' + digits : digits;
}

}  // namespace

QString canonicalCallHistoryV2RecordId(const QString &id) {
    std::optional<QString> canonical = canonicalDecimal(id, true);
    if (!canonical) throw ArgumentError(QStringLiteral("Record ID must be a decimal int64."));
    return *canonical;
}

CallHistoryV2Record::CallHistoryV2Record(CallHistoryV2RecordFields fields) : fields_(std::move(fields)) {
    fields_.id = canonicalCallHistoryV2RecordId(fields_.id);
    for (std::optional<DateTime> *time :
         {&fields_.createdAt, &fields_.answeredAt, &fields_.transferredAt, &fields_.endedAt}) {
        if (*time) *time = (*time)->toUtc();
    }
}

CallHistoryV2Snapshot::CallHistoryV2Snapshot(CallHistoryV2Filter filter, QList<CallHistoryV2Record> records,
                                             const DateTime &completedAt, bool reachedClientLimit,
                                             bool reachedResponseLimit)
    : filter_(std::move(filter)),
      records_(std::move(records)),
      completedAt_(completedAt.toUtc()),
      reachedClientLimit_(reachedClientLimit),
      reachedResponseLimit_(reachedResponseLimit) {}

CallHistoryV2Recording::CallHistoryV2Recording(qint64 id, QUrl url)
    : id_(QString::number(id)), url_(std::move(url)) {
    if (id < 1) throw ArgumentError(QStringLiteral("Recording ID must be positive."));
}

std::optional<qint64> parseCallHistoryV2RecordingId(const QString &id) {
    if (id.isEmpty() || id[0] == u'0') return std::nullopt;
    const std::optional<QString> canonical = canonicalDecimal(id, false);
    if (!canonical) return std::nullopt;
    return canonical->toLongLong();
}

}  // namespace vexo
