#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/scoped_time_zone.h"

namespace vexo {
namespace {

using Filter = ClientSupervisorStatusHistoryFilter;

const DateTime now = DateTime::local(2024, 3, 5, 15, 20);

ClientFilterData form(const DateTime &from, const DateTime &to, const QStringList &users,
                      const QStringList &statuses = {}) {
    return ClientFilterData({{"dateRange", ClientDateRangeFilterValue(from, to)},
                             {"users", ClientMultipleChoiceFilterValue(users)},
                             {"operatorStatuses", ClientMultipleChoiceFilterValue(statuses)}});
}

TEST(ClientSupervisorStatusHistoryFilter, OffersThePeriodOperatorsAndSevenStatuses) {
    const ClientFilterSchema schema = Filter::schema(now);
    EXPECT_EQ(schema.id(), "supervisor.report.log_statuses");
    QStringList labels;
    for (const ClientFilterField &field : schema.fields()) {
        labels.append(field.label());
        EXPECT_EQ(field.placement(), ClientFilterPlacement::primary);
    }
    EXPECT_EQ(labels, QStringList({"Дата", "Операторы", "Статусы"}));
    EXPECT_EQ(schema.field("dateRange")->as<ClientDateRangeFilterField>()->latestDate(),
              DateTime::local(2024, 3, 5));
    QStringList options;
    for (const ClientFilterOption &option :
         schema.field("operatorStatuses")->as<ClientFilterChoiceField>()->options())
        options.append(option.value() + u'=' + option.label());
    EXPECT_EQ(options, QStringList({"available=Готов", "onCall=Вызов", "onBreak=Перерыв", "notDisturb=Занят",
                                    "postProcessing=Постобработка", "blocked=Блокировка", "offline=Офлайн"}));

    const ClientFilterData defaults = Filter::defaultData(now, {"u1"});
    EXPECT_EQ(defaults.valueOf<ClientDateRangeFilterValue>("dateRange"),
              ClientDateRangeFilterValue(DateTime::local(2024, 3, 5), DateTime::local(2024, 3, 5)));
    EXPECT_EQ(defaults.valueOf<ClientMultipleChoiceFilterValue>("operatorStatuses")->size(), 7);
    EXPECT_TRUE(Filter::validate(defaults, now).isEmpty());
}

TEST(ClientSupervisorStatusHistoryFilter, WordsEachIssueAsThePageShowsIt) {
    struct Row {
        const char *name;
        ClientFilterData data;
        std::optional<QSet<QString>> allowed;
        QString code;
        QString message;
    };
    const DateTime day = DateTime::local(2024, 3, 4);
    const QList<Row> rows{
        {"no operator", Filter::defaultData(now, {}), {}, "required", "Выберите хотя бы одного оператора."},
        {"end before start",
         form(day, DateTime::local(2024, 3, 1), {"u1"}),
         {},
         "date_range.order",
         "Конец периода не должен быть раньше начала."},
        {"tomorrow",
         form(day, DateTime::local(2024, 3, 6), {"u1"}),
         {},
         "date_range.maximum",
         "Нельзя выбрать будущую дату."},
        {"revoked operator", form(day, day, {"u1", " U2 "}), QSet<QString>{"U1 "}, "users.forbidden",
         "Некоторые выбранные операторы больше недоступны. Измените выбор."},
        {"no period",
         ClientFilterData({{"users", ClientMultipleChoiceFilterValue({"u1"})}}),
         {},
         "required",
         "Укажите начало и конец периода."},
        {"half a period",
         form(day, day, {"u1"}).withValue("dateRange", ClientDateRangeFilterValue(day)),
         {},
         "date_range.end_required",
         "Укажите начало и конец периода."},
        {"unknown status",
         form(day, day, {"u1"}, {"unknown"}),
         {},
         "choice.unknown",
         "Выбрано неизвестное значение фильтра."},
        {"stray field",
         form(day, day, {"u1"}).withValue("x", ClientTextFilterValue("1")),
         {},
         "field.unknown",
         "Некорректное значение фильтра."},
    };
    for (const Row &row : rows) {
        const auto issues = Filter::validate(row.data, now, row.allowed);
        ASSERT_EQ(issues.size(), 1) << row.name;
        EXPECT_EQ(issues[0].code, row.code) << row.name;
        EXPECT_EQ(issues[0].message, row.message) << row.name;
    }
}

TEST(ClientSupervisorStatusHistoryFilter, AsksFromTheFirstLocalMidnightToTheOneAfterTheLastDay) {
    struct Row {
        DateTime from, to;
        std::chrono::hours span;
    };
    const QList<Row> rows{
        {DateTime::local(2024, 3, 1, 13), DateTime::local(2024, 3, 3, 23), std::chrono::hours(72)},
        {DateTime::local(2024, 3, 30), DateTime::local(2024, 4, 1), std::chrono::hours(71)},
        {DateTime::local(2024, 10, 26), DateTime::local(2024, 10, 28), std::chrono::hours(73)}};
    const DateTime later = DateTime::local(2024, 11, 1);
    for (const Row &row : rows) {
        const auto filter = Filter::toRepositoryFilter(
            form(row.from, row.to, {"u1"}, {"offline", "onCall", "available"}), {"u1"}, later);
        EXPECT_EQ(filter.startedAt(), DateTime::local(row.from.year(), row.from.month(), row.from.day()));
        EXPECT_EQ(filter.endedAt().difference(filter.startedAt()), row.span);
        EXPECT_EQ(filter.userIds(), QStringList({"u1"}));
        EXPECT_EQ(filter.statuses(),
                  QList<OperatorWorkStatus>({OperatorWorkStatus::available, OperatorWorkStatus::onCall,
                                             OperatorWorkStatus::offline}));
    }
    EXPECT_EQ(Filter::toRepositoryFilter(form(rows[0].from, rows[0].to, {"u1"}), {"u1"}, later).endedAt(),
              DateTime::local(2024, 3, 4));

    try {
        (void)Filter::toRepositoryFilter(form(now, DateTime::local(2024, 3, 1), {"u2"}), {"u1"}, now);
        FAIL() << "no error";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(),
                  "Invalid status history filter: Конец периода не должен быть раньше начала., "
                  "Некоторые выбранные операторы больше недоступны. Измените выбор.");
    }
}

TEST(ClientSupervisorStatusHistoryFilter, ReadsASkippedMidnightWithTheOffsetBeforeTheChange) {
    // Chile moves its clocks from 00:00 to 01:00 on 8 September 2024.
    const testing::ScopedTimeZone santiago("America/Santiago");
    const DateTime day = DateTime::local(2024, 9, 7, 12);
    const auto filter =
        Filter::toRepositoryFilter(form(day, day, {"u1"}), {"u1"}, DateTime::local(2024, 9, 9));
    EXPECT_EQ(filter.endedAt(), DateTime::utc(2024, 9, 8, 4).toLocal());
    EXPECT_EQ(filter.endedAt().toLocal().hour(), 1);
    EXPECT_EQ(filter.endedAt().difference(filter.startedAt()), std::chrono::hours(24));
}

}  // namespace
}  // namespace vexo
