#include "client_operator/history/client_operator_call_history_filter.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/errors.h"
#include "testing/support/scoped_time_zone.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"

namespace vexo {
namespace {

const DateTime now = DateTime::local(2025, 3, 30, 15, 20);

ClientFilterData withRange(int fromDay, int toDay, int month = 3) {
    return ClientFilterData({{"dateRange", ClientDateRangeFilterValue(DateTime::local(2025, month, fromDay),
                                                                      DateTime::local(2025, month, toDay))}});
}

QString conversionError(const ClientFilterData &data) {
    try {
        (void)operatorCallHistoryFilterFromData(data, now);
    } catch (const ArgumentError &error) {
        return error.message();
    }
    return {};
}

TEST(OperatorCallHistoryFilterSchema, ListsItsFieldsInOrderAndTheScopeIdsOnlyWithAScope) {
    auto ids = [](const ClientFilterSchema &schema) {
        QStringList list;
        for (const ClientFilterField &field : schema.fields()) list.append(field.id());
        return list;
    };
    const auto plain = operatorCallHistoryFilterSchema(std::nullopt, now);
    EXPECT_EQ(plain.id(), "operator.list_calls");
    EXPECT_EQ(ids(plain),
              QStringList({"dateRange", "phone", "callTypes", "callStatuses", "callScopeType", "dayTime"}));

    const auto queues = operatorCallHistoryFilterSchema(QStringLiteral("queue"), now);
    EXPECT_EQ(ids(queues), QStringList({"dateRange", "phone", "callTypes", "callStatuses", "callScopeType",
                                        "callScopeIds", "dayTime"}));
    const auto *scopeIds = queues.field("callScopeIds")->as<ClientFilterChoiceField>();
    EXPECT_EQ(queues.field("callScopeIds")->label(), "Очереди");
    EXPECT_EQ(scopeIds->optionSource(), ClientFilterOptionSource::queues);
    EXPECT_EQ(operatorCallHistoryFilterSchema(QStringLiteral("outboundCampaign"), now)
                  .field("callScopeIds")
                  ->as<ClientFilterChoiceField>()
                  ->optionSource(),
              ClientFilterOptionSource::outboundCampaigns);

    QStringList statuses;
    for (const auto &option : plain.field("callStatuses")->as<ClientFilterChoiceField>()->options())
        statuses.append(option.value());
    EXPECT_EQ(statuses,
              QStringList({"hangupByMe", "hangupByOther", "transferred", "cancelled", "rejected", "system"}));
    EXPECT_EQ(plain.field("dayTime")->placement(), ClientFilterPlacement::advanced);
    EXPECT_EQ(plain.field("dateRange")->as<ClientDateRangeFilterField>()->latestDate(),
              DateTime::local(2025, 3, 30));
}

struct Conversion {
    const char *name;
    ClientFilterData data;
    std::function<void(const OperatorCallHistoryFilter &)> check = {};
    QString error = {};
};

class OperatorCallHistoryFilterConversion : public ::testing::TestWithParam<const char *> {};

TEST_P(OperatorCallHistoryFilterConversion, ConvertsTheFormInTheLocalZone) {
    const testing::ScopedTimeZone zone(GetParam());
    const QList<Conversion> table{
        {"range", withRange(1, 3),
         [](const OperatorCallHistoryFilter &filter) {
             EXPECT_EQ(filter.startedAt().toQDateTime(), QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
             EXPECT_EQ(filter.endedAt().toQDateTime(), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
             EXPECT_TRUE(filter.outcomes().empty());
             EXPECT_FALSE(filter.type().has_value());
             EXPECT_FALSE(filter.dailyStart().has_value());
         }},
        // Berlin moves its clocks on the 30th: the day is 23 hours long.
        {"clock change", withRange(30, 30),
         [](const OperatorCallHistoryFilter &filter) {
             EXPECT_EQ(filter.endedAt().toQDateTime(), QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
         }},
        {"window",
         withRange(1, 3).withValue("dayTime", ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(9 * 60),
                                                                            ClientTimeOfDayValue(18 * 60))),
         [](const OperatorCallHistoryFilter &filter) {
             ASSERT_TRUE(filter.dailyStart() && filter.dailyEnd());
             EXPECT_EQ(filter.dailyStart()->hour, 9);
             EXPECT_EQ(filter.dailyStart()->minute, 0);
             EXPECT_EQ(filter.dailyEnd()->hour, 18);
             EXPECT_EQ(filter.dailyEnd()->second, 0);
         }},
        {"end of day",
         withRange(1, 3).withValue("dayTime", ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(9 * 60),
                                                                            ClientTimeOfDayValue(24 * 60))),
         {},
         "Invalid Operator ListCalls filter: time.end_of_day"},
        {"statuses",
         withRange(1, 3)
             .withValue("callStatuses", ClientMultipleChoiceFilterValue({"cancelled", "hangupByMe"}))
             .withValue("callTypes", ClientSingleChoiceFilterValue("incoming"))
             .withValue("phone", ClientTextFilterValue(" 79001234567 ")),
         [](const OperatorCallHistoryFilter &filter) {
             EXPECT_EQ(filter.outcomes(),
                       (std::set{OperatorCallOutcome::hangupByMe, OperatorCallOutcome::cancelled}));
             EXPECT_EQ(filter.type(), OperatorCallType::incoming);
             EXPECT_EQ(filter.phone(), QStringLiteral("79001234567"));
         }},
        {"scope",
         withRange(1, 3)
             .withValue("callScopeType", ClientSingleChoiceFilterValue("inboundCampaign"))
             .withValue("callScopeIds", ClientMultipleChoiceFilterValue({"c1", "c2"})),
         [](const OperatorCallHistoryFilter &filter) {
             EXPECT_EQ(filter.inboundIds(), QStringList({"c1", "c2"}));
             EXPECT_TRUE(filter.outboundIds().isEmpty());
             EXPECT_TRUE(filter.queueIds().isEmpty());
         }},
        {"cleared range",
         ClientFilterData({{"dateRange", ClientDateRangeFilterValue()}}),
         {},
         "Invalid Operator ListCalls filter: required"},
        {"no end",
         ClientFilterData(
             {{"dateRange", ClientDateRangeFilterValue(DateTime::local(2025, 3, 1), std::nullopt)}}),
         {},
         "Invalid Operator ListCalls filter: date_range.end_required"},
        {"bad phone",
         withRange(1, 3).withValue("phone", ClientTextFilterValue("12a")),
         {},
         "Invalid Operator ListCalls filter: text.pattern"},
        {"window backwards",
         withRange(1, 3).withValue("dayTime", ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(18 * 60),
                                                                            ClientTimeOfDayValue(9 * 60))),
         {},
         "Invalid Operator ListCalls filter: time.order"},
    };
    for (const Conversion &row : table) {
        SCOPED_TRACE(row.name);
        if (row.check) {
            row.check(operatorCallHistoryFilterFromData(row.data, now));
        } else {
            EXPECT_TRUE(conversionError(row.data).startsWith(row.error))
                << conversionError(row.data).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, OperatorCallHistoryFilterConversion,
                         ::testing::Values("Europe/Moscow", "Europe/Berlin"));

TEST(OperatorCallHistoryFilterNormalization, TurnsAnOlderSelectionIntoTheScopeAndDropsWhatIsGone) {
    const testing::ScopedTimeZone zone("Europe/Moscow");
    const ClientFilterData stored({{"interval", ClientSingleChoiceFilterValue("week")},
                                   {"callTypes", ClientSingleChoiceFilterValue("any")},
                                   {"outboundCampaigns", ClientMultipleChoiceFilterValue()},
                                   {"queues", ClientMultipleChoiceFilterValue({"q1", "q2"})},
                                   {"inboundCampaigns", ClientMultipleChoiceFilterValue()}});
    const ClientFilterData data = normalizeOperatorCallHistoryFilterData(stored, now);

    EXPECT_EQ(data, ClientFilterData({{"dateRange", ClientDateRangeFilterValue(DateTime::local(2025, 3, 30),
                                                                               DateTime::local(2025, 3, 30))},
                                      {"callScopeType", ClientSingleChoiceFilterValue("queue")},
                                      {"callScopeIds", ClientMultipleChoiceFilterValue({"q1", "q2"})}}));
    EXPECT_EQ(normalizeOperatorCallHistoryFilterData(std::nullopt, now),
              initialOperatorCallHistoryFilterData(now));

    // A scope of its own wins over older selections.
    const ClientFilterData scoped = normalizeOperatorCallHistoryFilterData(
        withRange(1, 3)
            .withValue("callScopeType", ClientSingleChoiceFilterValue("inboundCampaign"))
            .withValue("queues", ClientMultipleChoiceFilterValue({"q1"})),
        now);
    EXPECT_EQ(scoped.valueOf<ClientSingleChoiceFilterValue>("callScopeType")->value(), "inboundCampaign");
    EXPECT_FALSE(scoped.contains("queues"));
    EXPECT_FALSE(scoped.contains("callScopeIds"));
}

TEST(OperatorCallHistoryFilterHelpers, SortOrderNamesAndTimesOfDay) {
    EXPECT_EQ(clientOperatorCallHistorySortOrderFromName(QStringLiteral("oldestFirst")),
              ClientOperatorCallHistorySortOrder::oldestFirst);
    for (const std::optional<QString> &other :
         {std::optional<QString>(), std::optional<QString>("OldestFirst"),
          std::optional<QString>("newestFirst")})
        EXPECT_EQ(clientOperatorCallHistorySortOrderFromName(other),
                  ClientOperatorCallHistorySortOrder::newestFirst);
    EXPECT_EQ(clientOperatorCallHistorySortOrderName(ClientOperatorCallHistorySortOrder::oldestFirst),
              "oldestFirst");

    EXPECT_FALSE(toOperatorHistoryTimeOfDay(ClientTimeOfDayValue(1440)).has_value());
    EXPECT_FALSE(toOperatorHistoryTimeOfDay(std::nullopt).has_value());
    EXPECT_EQ(toOperatorHistoryTimeOfDay(ClientTimeOfDayValue(9 * 60 + 35))->minuteOfDay(), 9 * 60 + 35);
}

}  // namespace
}  // namespace vexo
