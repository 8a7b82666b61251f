#include "client_supervisor/status_history/client_supervisor_status_history_row.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Order = ClientSupervisorStatusHistorySortOrder;

const ClientSupervisorHistoryDirectory directory(
    {"d"}, DirectorySnapshot::build({.users = {{.id = "U1", .name = "Анна", .departmentId = "d"}},
                                     .departments = {{.id = "d", .title = "D"}}},
                                    1));

SupervisorStatusHistoryRecord record(std::optional<DateTime> start, std::optional<Duration> duration = {},
                                     const QString &userId = "u1") {
    return SupervisorStatusHistoryRecord(
        {.userId = userId, .status = OperatorWorkStatus::onBreak, .startedAt = start, .duration = duration});
}

TEST(ClientSupervisorStatusHistoryRow, WritesItsDateTimeAndOperatorFromLocalFields) {
    const auto row =
        ClientSupervisorStatusHistoryRow::build(record(DateTime::utc(2026, 3, 4, 23, 5)), 3, directory);
    EXPECT_EQ(row.id(), "status:3");
    EXPECT_EQ(row.operatorName(), "Анна");
    EXPECT_EQ(row.dateText(), "05.03.2026");
    EXPECT_EQ(row.timeText(), "00:05");
    EXPECT_EQ(row.day(), DateTime::local(2026, 3, 5));

    const auto unknown = ClientSupervisorStatusHistoryRow::build(record({}, {}, "ghost"), 0, directory);
    EXPECT_EQ(unknown.operatorName(), "ghost");
    EXPECT_EQ(unknown.dateText(), "Дата неизвестна");
    EXPECT_EQ(unknown.timeText(), "—");
    EXPECT_EQ(unknown.durationText(), "—");
    EXPECT_FALSE(unknown.day());
}

TEST(ClientSupervisorStatusHistoryRow, WritesDurationsInWholeSecondsWithDays) {
    const QList<std::pair<std::optional<Duration>, QString>> rows{
        {59s, "00:00:59"},
        {59'999ms, "00:00:59"},
        {25h + 1min + 1s, "1 д. 01:01:01"},
        {24h * 12 + 23h + 59min + 59s, "12 д. 23:59:59"},
        {-5s, "00:00:00"},
        {std::nullopt, "—"}};
    for (const auto &[duration, text] : rows)
        EXPECT_EQ(clientSupervisorStatusHistoryDurationText(duration), text) << text.toStdString();
}

TEST(ClientSupervisorStatusHistoryRow, SortsUndatedRowsApartAndTiesByArrival) {
    const DateTime nine = DateTime::local(2024, 3, 1, 9);
    const QList<SupervisorStatusHistoryRecord> records{
        record(nine.add(1h)), record({}), record(nine), record(DateTime::local(2024, 3, 2, 8)),
        record(nine),         record({})};
    auto sortedIds = [&](Order order) {
        QList<ClientSupervisorStatusHistoryPreparedRow> prepared;
        for (qsizetype i = 0; i < records.size(); ++i)
            prepared.append(ClientSupervisorStatusHistoryPreparedRow::prepare(records[i], i, directory));
        std::sort(prepared.begin(), prepared.end(), [order](const auto &a, const auto &b) {
            return compareStatusHistoryRows(order, a, b) < 0;
        });
        QList<ClientSupervisorStatusHistoryRow> rows;
        QStringList ids;
        for (const auto &entry : prepared) {
            rows.append(entry.row);
            ids.append(entry.row.id().mid(7));
        }
        QStringList groups;
        for (const auto &group : groupStatusHistoryRows(rows))
            groups.append(group.dateText + QStringLiteral(" x") + QString::number(group.rows.size()));
        return ids.join(u' ') + QStringLiteral(" | ") + groups.join(QStringLiteral(", "));
    };
    EXPECT_EQ(sortedIds(Order::oldestFirst),
              "1 5 2 4 0 3 | Дата неизвестна x2, 01.03.2024 x3, 02.03.2024 x1");
    EXPECT_EQ(sortedIds(Order::newestFirst),
              "3 0 4 2 5 1 | 02.03.2024 x1, 01.03.2024 x3, Дата неизвестна x2");
}

}  // namespace
}  // namespace vexo
