#include "client_supervisor/history_v2/client_supervisor_call_history_v2_filter.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "testing/support/scoped_time_zone.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

const DateTime now = DateTime::local(2024, 3, 5, 15, 20);
const QString inbound = QStringLiteral("0b6f4c1e-3f5a-4d8e-9a7b-2c1d0e9f8a7b");
const QSet<QString> allowedUsers{"u1", "U2"};
const QHash<QString, QSet<QString>> allowedSources{{"queues", {"q1"}},
                                                   {"inboundCampaigns", {inbound.toUpper()}}};

ClientFilterData form(std::function<ClientFilterData(ClientFilterData)> change = {}) {
    ClientFilterData data(
        {{"dateRange", ClientDateRangeFilterValue(DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 3))},
         {"users", ClientMultipleChoiceFilterValue({"u1", " u2 "})}});
    return change ? change(data) : data;
}

QString refusal(const ClientFilterData &data, const DateTime &at = now) {
    try {
        (void)callHistoryV2FilterFromData(data, allowedUsers, allowedSources, at);
    } catch (const ArgumentError &error) {
        return error.message();
    }
    return {};
}

TEST(CallHistoryV2FilterForm, ListsNineFieldsWithTheirLabelsAndPlaces) {
    const ClientFilterSchema schema = buildCallHistoryV2FilterSchema(now);
    EXPECT_EQ(schema.id(), "supervisor.report.log_calls2");
    QStringList fields;
    for (const ClientFilterField &field : schema.fields())
        fields.append(field.id() + u'=' + field.label() +
                      (field.placement() == ClientFilterPlacement::primary ? u'*' : u' '));
    EXPECT_EQ(fields, QStringList({"dateRange=Период*", "users=Операторы ", "phone=Телефон (10 цифр)*",
                                   "dayTime=Рабочие часы ", "callTypes=Тип ", "callStatuses=Завершение ",
                                   "inboundCampaigns=Входящие кампании ",
                                   "outboundCampaigns=Исходящие кампании ", "queues=Групповые номера "}));
    QStringList hangups;
    for (const auto &option : schema.field("callStatuses")->as<ClientFilterChoiceField>()->options())
        hangups.append(option.value() + u'=' + option.label());
    EXPECT_EQ(hangups,
              QStringList({"byUser=Завершён оператором", "byOther=Завершён собеседником",
                           "transferred=Перевод", "canceled=Отмена", "rejected=Отказ", "system=Система"}));
    EXPECT_EQ(callHistoryV2HangupLabel(CallHistoryV2Hangup::unknown), "Не определено");

    const ClientFilterData initial = initialCallHistoryV2FilterData(now, {" u1 ", ""});
    EXPECT_EQ(initial.fieldIds(), QStringList({"dateRange", "users"}));
    EXPECT_EQ(initial.valueOf<ClientDateRangeFilterValue>("dateRange"),
              ClientDateRangeFilterValue(DateTime::local(2024, 3, 5), DateTime::local(2024, 3, 5)));
    EXPECT_EQ(initial.valueOf<ClientMultipleChoiceFilterValue>("users")->values(), QStringList({"u1"}));
}

TEST(CallHistoryV2FilterForm, NormalisesPhonesToTenDigits) {
    const QList<std::pair<QString, QString>> rows{
        {"8-912-345-67-89", "9123456789"},
        {"+7 912 345-67-89", "9123456789"},
        {"(912) 345 67 89", "9123456789"},
        {"  ", ""},
        {"+912 345 67 89", "Use 10 digits or a Russian number with prefix 7/8."},
        {"12345", "Use 10 digits or a Russian number with prefix 7/8."},
        {"+7 912 345 67 89 0", "Use 10 digits or a Russian number with prefix 7/8."},
        {"912-ABC", "Invalid phone format."},
        {"++79123456789", "Invalid phone format."},
        {"7912345678\n9", "Invalid phone format."},
        {QString::fromUtf8("٩١٢٣٤٥٦٧٨٩"), "Invalid phone format."},
    };
    for (const auto &[input, expected] : rows) {
        QString actual;
        try {
            actual = normalizeCallHistoryV2Phone(input);
        } catch (const ArgumentError &error) {
            actual = error.message();
        }
        EXPECT_EQ(actual, expected) << input.toStdString();
    }
}

TEST(CallHistoryV2FilterForm, RefusesAFormInItsOrderOfChecks) {
    struct Row {
        const char *name;
        ClientFilterData data;
        QString message;
    };
    const DateTime day = DateTime::local(2024, 3, 5);
    auto window = [](int from, int to) {
        return ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(from), ClientTimeOfDayValue(to));
    };
    const QList<Row> rows{
        {"no operator", form([](auto d) { return d.withValue("users", std::nullopt); }),
         "Проверьте параметры фильтра."},
        {"ends tomorrow", form([&](auto d) {
             return d.withValue("dateRange", ClientDateRangeFilterValue(day, day.add(24h)));
         }),
         "Проверьте параметры фильтра."},
        {"phone of 33",
         form([](auto d) { return d.withValue("phone", ClientTextFilterValue(QString(33, u'1'))); }),
         "Проверьте параметры фильтра."},
        {"18:00-09:00", form([&](auto d) { return d.withValue("dayTime", window(18 * 60, 9 * 60)); }),
         "Проверьте параметры фильтра."},
        {"revoked operator",
         form([](auto d) { return d.withValue("users", ClientMultipleChoiceFilterValue({"u3"})); }),
         "Выберите доступных операторов."},
        {"dropped group number", form([](auto d) {
             return d.withValue("queues", ClientMultipleChoiceFilterValue({"q1", "q2"}));
         }),
         "Выбранный источник больше недоступен."},
        {"no outbound allowed", form([](auto d) {
             return d.withValue("outboundCampaigns", ClientMultipleChoiceFilterValue({inbound}));
         }),
         "Выбранный источник больше недоступен."},
        {"bad phone", form([](auto d) { return d.withValue("phone", ClientTextFilterValue("912-ABC")); }),
         "Invalid phone format."},
        {"ends today",
         form([&](auto d) { return d.withValue("dateRange", ClientDateRangeFilterValue(day, day)); }), ""},
        {"09:00-24:00", form([&](auto d) { return d.withValue("dayTime", window(9 * 60, 24 * 60)); }), ""},
    };
    for (const Row &row : rows) EXPECT_EQ(refusal(row.data), row.message) << row.name;

    const QHash<QString, QSet<QString>> spaced{{"queues", {"q 1"}}};
    try {
        (void)callHistoryV2FilterFromData(
            form([](auto d) { return d.withValue("queues", ClientMultipleChoiceFilterValue({"q 1"})); }),
            allowedUsers, spaced, now);
        FAIL() << "no error";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "Invalid history filter ID.");
    }
}

TEST(CallHistoryV2FilterForm, BuildsTheServiceFilterFromAValidForm) {
    const auto filter = callHistoryV2FilterFromData(
        form([](auto d) {
            return d.withValue("phone", ClientTextFilterValue(" +7 912 345-67-89 "))
                .withValue("dayTime", ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(540),
                                                                    ClientTimeOfDayValue(1440)))
                .withValue("callStatuses", ClientMultipleChoiceFilterValue({"rejected", "byUser"}))
                .withValue("callTypes", ClientSingleChoiceFilterValue("incoming"))
                .withValue("inboundCampaigns", ClientMultipleChoiceFilterValue({inbound}))
                .withValue("queues", ClientMultipleChoiceFilterValue({"Q1"}));
        }),
        allowedUsers, allowedSources, now);
    EXPECT_EQ(filter.from(), DateTime::local(2024, 3, 1).toUtc());
    EXPECT_EQ(filter.to(), DateTime::local(2024, 3, 4).toUtc());
    EXPECT_EQ(filter.userIds(), QStringList({"u1", "u2"}));
    EXPECT_EQ(filter.phone(), "9123456789");
    EXPECT_EQ(filter.timeRange(), CallHistoryV2TimeRange(540, 1440));
    EXPECT_EQ(filter.hangups(),
              QList<CallHistoryV2Hangup>({CallHistoryV2Hangup::byUser, CallHistoryV2Hangup::rejected}));
    EXPECT_EQ(filter.callType(), CallHistoryV2CallType::incoming);
    EXPECT_EQ(filter.inboundIds(), QStringList({inbound}));
    EXPECT_EQ(filter.queueIds(), QStringList({"Q1"}));
    EXPECT_TRUE(filter.outboundIds().isEmpty() && filter.ivrIds().isEmpty());

    const auto plain = callHistoryV2FilterFromData(form(), allowedUsers, allowedSources, now);
    EXPECT_EQ(plain.callType(), CallHistoryV2CallType::all);
    EXPECT_TRUE(plain.hangups().isEmpty());
    EXPECT_FALSE(plain.timeRange());
    EXPECT_EQ(plain.phone(), "");
}

TEST(CallHistoryV2FilterForm, SpansWholeLocalDaysAcrossClockChanges) {
    struct Row {
        DateTime from, to;
        std::chrono::hours span;
    };
    const DateTime later = DateTime::local(2024, 11, 1);
    for (const Row &row : QList<Row>{{DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 3), 72h},
                                     {DateTime::local(2024, 3, 30), DateTime::local(2024, 4, 1), 71h},
                                     {DateTime::local(2024, 10, 26), DateTime::local(2024, 10, 28), 73h}}) {
        const auto filter = callHistoryV2FilterFromData(
            form([&](auto d) {
                return d.withValue("dateRange", ClientDateRangeFilterValue(row.from, row.to));
            }),
            allowedUsers, allowedSources, later);
        EXPECT_EQ(filter.from(), row.from.toUtc());
        EXPECT_EQ(filter.to().difference(filter.from()), row.span);
    }

    // Chile moves its clocks from 00:00 to 01:00 on 8 September 2024.
    const testing::ScopedTimeZone santiago("America/Santiago");
    const DateTime day = DateTime::local(2024, 9, 7);
    const auto filter = callHistoryV2FilterFromData(
        form([&](auto d) { return d.withValue("dateRange", ClientDateRangeFilterValue(day, day)); }),
        allowedUsers, allowedSources, DateTime::local(2024, 9, 9));
    EXPECT_EQ(filter.to(), DateTime::utc(2024, 9, 8, 4));
    EXPECT_EQ(filter.to().difference(filter.from()), 24h);
}

TEST(CallHistoryV2FilterForm, MovesAnOlderDraftsSourceToItsOwnField) {
    const ClientFilterData older = form([](auto d) {
        return d.withValue("callScopeType", ClientSingleChoiceFilterValue("queue"))
            .withValue("callScopeIds", ClientMultipleChoiceFilterValue({"q1"}));
    });
    const ClientFilterData migrated = migrateCallHistoryV2FilterData(older);
    EXPECT_EQ(migrated.fieldIds(), QStringList({"dateRange", "users", "queues"}));
    EXPECT_EQ(migrated.valueOf<ClientMultipleChoiceFilterValue>("queues")->values(), QStringList({"q1"}));
    EXPECT_EQ(refusal(migrated), "");

    const ClientFilterData ivr = older.withValue("callScopeType", ClientSingleChoiceFilterValue("ivr"));
    EXPECT_EQ(migrateCallHistoryV2FilterData(ivr), ivr);
    EXPECT_EQ(refusal(migrateCallHistoryV2FilterData(ivr)), "Проверьте параметры фильтра.");
    const ClientFilterData mixed = older.withValue("queues", ClientMultipleChoiceFilterValue({"q1"}));
    EXPECT_EQ(migrateCallHistoryV2FilterData(mixed), mixed);
}

TEST(CallHistoryV2FilterForm, GivesAnAgentsCallsOfTodayFromOneSource) {
    struct Row {
        CallHistoryV2Origin origin;
        std::function<QStringList(const CallHistoryV2Filter &)> ids;
    };
    const QList<Row> rows{{CallHistoryV2Origin::inboundCampaign, &CallHistoryV2Filter::inboundIds},
                          {CallHistoryV2Origin::outboundCampaign, &CallHistoryV2Filter::outboundIds},
                          {CallHistoryV2Origin::groupNumber, &CallHistoryV2Filter::queueIds},
                          {CallHistoryV2Origin::task, &CallHistoryV2Filter::queueIds}};
    for (const Row &row : rows) {
        const CallHistoryV2AgentContext context(now, row.origin, inbound, "Источник", "U1", "Анна");
        const auto filter = toFilter(context, {" u1"}, {inbound.toUpper()});
        EXPECT_EQ(row.ids(filter), QStringList({inbound}));
        EXPECT_EQ(filter.inboundIds().size() + filter.outboundIds().size() + filter.queueIds().size(), 1);
        EXPECT_EQ(filter.userIds(), QStringList({"U1"}));
        EXPECT_EQ(filter.from(), DateTime::local(2024, 3, 5).toUtc());
        EXPECT_EQ(filter.to(), DateTime::local(2024, 3, 6).toUtc());
    }
    const CallHistoryV2AgentContext context(now, CallHistoryV2Origin::groupNumber, "q1", "Очередь", "u1",
                                            "Анна");
    for (const auto &[users, sources] :
         QList<std::pair<QStringList, QStringList>>{{{"u2"}, {"q1"}}, {{"u1"}, {}}}) {
        try {
            (void)toFilter(context, users, sources);
            ADD_FAILURE() << "no error";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), "The selected agent or source is no longer available.");
        }
    }
}

}  // namespace
}  // namespace vexo
