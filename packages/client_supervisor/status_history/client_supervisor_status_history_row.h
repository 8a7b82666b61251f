#pragma once

// The rows of the status history's results table:
//   - ClientSupervisorStatusHistoryRow: one status interval with the operator's name (the user id
//     itself when the directory has no such operator), its local day and the texts of its date
//     ("05.03.2026", or "Дата неизвестна"), start time ("09:05", or "—") and duration.
//   - clientSupervisorStatusHistoryDurationText: "HH:MM:SS" of the whole seconds, "N д. HH:MM:SS"
//     from one whole day on; a negative duration counts as none; "—" when absent.
//   - ClientSupervisorStatusHistoryPreparedRow and compareStatusHistoryRows: oldest first puts
//     rows without a start first, then earlier starts, then earlier arrivals; newest first is
//     exactly the reverse.
//   - groupStatusHistoryRows: the rows of one day together, the days in the order they first
//     occur among the rows; rows without a start make a day of their own.
// Dates and times are written from the local calendar fields.
//
//     const auto row = ClientSupervisorStatusHistoryRow::build(record, index, directory);
//     row.dateText();   // "05.03.2026"
//
// Immutable values and pure functions, safe from any thread.

#include <QList>
#include <QString>
#include <optional>

#include "client_supervisor/history/client_supervisor_history_directory.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"

namespace vexo {

enum class ClientSupervisorStatusHistorySortOrder { oldestFirst, newestFirst };

QString clientSupervisorStatusHistoryDurationText(const std::optional<Duration> &duration);

class ClientSupervisorStatusHistoryRow {
public:
    static ClientSupervisorStatusHistoryRow build(const SupervisorStatusHistoryRecord &record,
                                                  qsizetype index,
                                                  const ClientSupervisorHistoryDirectory &directory);

    // "status:" and the record's arrival index.
    const QString &id() const { return id_; }
    const SupervisorStatusHistoryRecord &record() const { return record_; }
    const QString &operatorName() const { return operatorName_; }
    // Local midnight of the start's day.
    const std::optional<DateTime> &day() const { return day_; }
    const QString &dateText() const { return dateText_; }
    const QString &timeText() const { return timeText_; }
    const QString &durationText() const { return durationText_; }

private:
    ClientSupervisorStatusHistoryRow(SupervisorStatusHistoryRecord record) : record_(std::move(record)) {}

    QString id_;
    SupervisorStatusHistoryRecord record_;
    QString operatorName_;
    std::optional<DateTime> day_;
    QString dateText_;
    QString timeText_;
    QString durationText_;
};

struct ClientSupervisorStatusHistoryGroup {
    QString dateText;
    QList<ClientSupervisorStatusHistoryRow> rows;
};

struct ClientSupervisorStatusHistoryPreparedRow {
    qsizetype index = 0;
    std::optional<qint64> startMicros = {};
    ClientSupervisorStatusHistoryRow row;

    static ClientSupervisorStatusHistoryPreparedRow prepare(
        const SupervisorStatusHistoryRecord &record, qsizetype index,
        const ClientSupervisorHistoryDirectory &directory);
};

// Negative, zero or positive as `a` comes before, with or after `b`.
int compareStatusHistoryRows(ClientSupervisorStatusHistorySortOrder order,
                             const ClientSupervisorStatusHistoryPreparedRow &a,
                             const ClientSupervisorStatusHistoryPreparedRow &b);

QList<ClientSupervisorStatusHistoryGroup> groupStatusHistoryRows(
    const QList<ClientSupervisorStatusHistoryRow> &rows);

}  // namespace vexo
