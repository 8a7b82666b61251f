#include "client_supervisor/status_history/client_supervisor_status_history_row.h"

#include <chrono>

#include "client_supervisor/history/client_supervisor_local_day.h"

namespace vexo {
namespace {

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString clientSupervisorStatusHistoryDurationText(const std::optional<Duration> &duration) {
    if (!duration) return QStringLiteral("—");
    const qint64 total =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(*duration).count());
    const qint64 days = total / 86400;
    const QString clock =
        twoDigits(total / 3600 % 24) + u':' + twoDigits(total / 60 % 60) + u':' + twoDigits(total % 60);
    return days > 0 ? QString::number(days) + QStringLiteral(" д. ") + clock : clock;
}

ClientSupervisorStatusHistoryRow ClientSupervisorStatusHistoryRow::build(
    const SupervisorStatusHistoryRecord &record, qsizetype index,
    const ClientSupervisorHistoryDirectory &directory) {
    ClientSupervisorStatusHistoryRow row(record);
    row.id_ = QStringLiteral("status:") + QString::number(index);
    row.operatorName_ = directory.operatorName(record.userId());
    if (const auto &start = record.startedAt()) {
        const DateTime local = start->toLocal();
        row.day_ = clientSupervisorLocalMidnight(local);
        row.dateText_ = twoDigits(local.day()) + u'.' + twoDigits(local.month()) + u'.' +
                        QStringLiteral("%1").arg(local.year(), 4, 10, QLatin1Char('0'));
        row.timeText_ = twoDigits(local.hour()) + u':' + twoDigits(local.minute());
    } else {
        row.dateText_ = QStringLiteral("Дата неизвестна");
        row.timeText_ = QStringLiteral("—");
    }
    row.durationText_ = clientSupervisorStatusHistoryDurationText(record.duration());
    return row;
}

ClientSupervisorStatusHistoryPreparedRow ClientSupervisorStatusHistoryPreparedRow::prepare(
    const SupervisorStatusHistoryRecord &record, qsizetype index,
    const ClientSupervisorHistoryDirectory &directory) {
    std::optional<qint64> start;
    if (record.startedAt()) start = record.startedAt()->microsecondsSinceEpoch();
    return {.index = index,
            .startMicros = start,
            .row = ClientSupervisorStatusHistoryRow::build(record, index, directory)};
}

int compareStatusHistoryRows(ClientSupervisorStatusHistorySortOrder order,
                             const ClientSupervisorStatusHistoryPreparedRow &a,
                             const ClientSupervisorStatusHistoryPreparedRow &b) {
    auto sign = [](auto left, auto right) { return left < right ? -1 : (right < left ? 1 : 0); };
    int result = 0;
    if (a.startMicros.has_value() != b.startMicros.has_value())
        result = a.startMicros ? 1 : -1;
    else if (a.startMicros && *a.startMicros != *b.startMicros)
        result = sign(*a.startMicros, *b.startMicros);
    else
        result = sign(a.index, b.index);
    return order == ClientSupervisorStatusHistorySortOrder::newestFirst ? -result : result;
}

QList<ClientSupervisorStatusHistoryGroup> groupStatusHistoryRows(
    const QList<ClientSupervisorStatusHistoryRow> &rows) {
    QList<ClientSupervisorStatusHistoryGroup> groups;
    QList<std::optional<DateTime>> days;
    for (const ClientSupervisorStatusHistoryRow &row : rows) {
        const qsizetype at = days.indexOf(row.day());
        if (at >= 0) {
            groups[at].rows.append(row);
        } else {
            days.append(row.day());
            groups.append({.dateText = row.dateText(), .rows = {row}});
        }
    }
    return groups;
}

}  // namespace vexo
