// The status-history search values: the filter's ids and checks, the wire statuses, the record.
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"

namespace vexo {
namespace {

using testing::expectArgumentError;

const DateTime start = DateTime::utc(2026, 3, 1);
const DateTime end = DateTime::utc(2026, 3, 2);

TEST(SupervisorStatusHistoryFilterTest, KeepsTheFirstSpellingOfEachOperatorTrimmed) {
    const SupervisorStatusHistoryFilter filter(start, end, {" u1 ", "U1", "", "  ", "u2"},
                                               {OperatorWorkStatus::onBreak, OperatorWorkStatus::onBreak});
    EXPECT_EQ(filter.userIds(), (QStringList{"u1", "u2"}));
    EXPECT_EQ(filter.statuses(), QList{OperatorWorkStatus::onBreak});
    EXPECT_EQ(filter.limit(), 5000);
}

TEST(SupervisorStatusHistoryFilterTest, RefusesInItsOrder) {
    // No operator wins over a reversed range and an unknown status.
    expectArgumentError(
        [] {
            SupervisorStatusHistoryFilter(end, start, {" ", ""}, {OperatorWorkStatus::unknown});
        },
        QStringLiteral("userIds"), QStringLiteral("Select an operator."));
    expectArgumentError(
        [] { SupervisorStatusHistoryFilter(start, start, {"u1"}, {OperatorWorkStatus::unknown}); },
        QStringLiteral("endedAt"), QStringLiteral("Must follow startedAt."));
    expectArgumentError(
        [] { SupervisorStatusHistoryFilter(start, end, {"u1"}, {OperatorWorkStatus::unknown}); },
        std::nullopt, QStringLiteral("Unknown status cannot be selected."));
}

TEST(SupervisorStatusHistoryFilterTest, StatusesGoToTheirWireNumbers) {
    const std::pair<OperatorWorkStatus, int> numbers[]{
        {OperatorWorkStatus::available, 1}, {OperatorWorkStatus::postProcessing, 2},
        {OperatorWorkStatus::onBreak, 3},   {OperatorWorkStatus::notDisturb, 4},
        {OperatorWorkStatus::blocked, 5},   {OperatorWorkStatus::offline, 6},
        {OperatorWorkStatus::onCall, 7}};
    for (const auto &[status, number] : numbers) EXPECT_EQ(supervisorStatusHistoryStatusWire(status), number);
    expectArgumentError([] { supervisorStatusHistoryStatusWire(OperatorWorkStatus::unknown); }, std::nullopt,
                        QStringLiteral("Unknown filter status."));
}

TEST(SupervisorStatusHistoryRecordTest, TrimsAndDropsBlankComments) {
    const SupervisorStatusHistoryRecord record(
        {.userId = " u1 ", .startedAt = DateTime::local(2026, 3, 1, 9), .comment = QStringLiteral("  ")});
    EXPECT_EQ(record.userId(), "u1");
    EXPECT_FALSE(record.comment());
    EXPECT_TRUE(record.startedAt()->isUtc());
    EXPECT_EQ(SupervisorStatusHistoryRecord({.userId = "u", .comment = QStringLiteral(" lunch ")}).comment(),
              std::optional<QString>("lunch"));
    expectArgumentError([] { SupervisorStatusHistoryRecord({.userId = " "}); }, QStringLiteral("userId"),
                        QStringLiteral("Must not be empty."));
}

}  // namespace
}  // namespace vexo
