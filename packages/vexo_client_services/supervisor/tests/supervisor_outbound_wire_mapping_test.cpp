// The outbound messages read into the models and written from them: entry order, optional times
// and durations, the conflict policy's number, and incomplete schedule tasks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/supervisor/supervisor_outbound_wire_mapping.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
namespace wire = ::vexo::v1alpha6;
using Time = SupervisorOutboundTimeOfDay;

template <class F>
QString formatErrorOf(F read) {
    try {
        read();
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("<nothing thrown>");
}

TEST(SupervisorOutboundCustomersFromWire, KeepsTheEntryOrderAndReadsOnlyTheTimesThatWereSent) {
    wire::OutboundServiceListCustomersResponse response;
    auto *z = response.add_customers();
    z->set_key("z");
    z->mutable_value()->set_status(wire::OUTBOUND_CUSTOMER_STATUS_COMPLETED);
    z->mutable_value()->mutable_changed()->set_seconds(1'700'000'000);
    z->mutable_value()->mutable_changed()->set_nanos(5'000);
    z->mutable_value()->add_phones("1");
    z->mutable_value()->add_phones("2");
    auto *a = response.add_customers();
    a->set_key(" a ");
    a->mutable_value()->set_status(static_cast<wire::OutboundCustomerStatus>(9));
    a->mutable_value()->set_attempts(4);

    const QList<SupervisorOutboundCustomer> customers = supervisorOutboundCustomersFromWire(response);
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[0].customerId(), "z");
    EXPECT_EQ(customers[0].status(), SupervisorOutboundCustomerStatus::completed);
    EXPECT_EQ(customers[0].changedAt(), DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'005, true));
    EXPECT_TRUE(customers[0].changedAt()->isUtc());
    EXPECT_EQ(customers[0].createdAt(), std::nullopt);
    EXPECT_EQ(customers[0].phones(), (QStringList{"1", "2"}));
    EXPECT_EQ(customers[1].customerId(), "a");
    EXPECT_EQ(customers[1].status(), SupervisorOutboundCustomerStatus::unspecified);
    EXPECT_EQ(customers[1].changedAt(), std::nullopt);
}

TEST(SupervisorOutboundAddCustomersToWire, SendsEveryCustomerInOrderWithTheTimesOnlyWhenKnown) {
    const DateTime created = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'250'000, false);
    const SupervisorOutboundAddCustomersRequest request(
        "c1",
        {SupervisorOutboundCustomerAdd({.customerId = "k2", .phone = "2", .createdAt = created, .otherPhones = {"3"}}),
         SupervisorOutboundCustomerAdd({.customerId = "k1", .phone = "1", .name = " N ", .startedAt = created})},
        SupervisorOutboundCustomerConflictPolicy::ignore);
    const wire::OutboundServiceAddCustomersRequest message = supervisorOutboundAddCustomersToWire(request);
    EXPECT_EQ(message.outbound_id(), "c1");
    EXPECT_EQ(message.on_conflict(), wire::OutboundServiceAddCustomersRequest::ON_CONFLICT_IGNORE);
    ASSERT_EQ(message.customers_size(), 2);
    EXPECT_EQ(message.customers(0).customer_id(), "k2");
    EXPECT_TRUE(message.customers(0).has_created());
    EXPECT_EQ(message.customers(0).created().seconds(), 1'700'000'000);
    EXPECT_EQ(message.customers(0).created().nanos(), 250'000'000);
    EXPECT_FALSE(message.customers(0).has_started());
    EXPECT_EQ(message.customers(0).other_phones_size(), 1);
    EXPECT_EQ(message.customers(1).name(), " N ");
    EXPECT_FALSE(message.customers(1).has_created());
    EXPECT_TRUE(message.customers(1).has_started());
}

SupervisorOutboundSettings settingsWith(std::optional<Duration> delay, std::optional<Duration> talk) {
    return SupervisorOutboundSettings({.title = "T",
                                       .queueId = "q",
                                       .retryDelay = delay,
                                       .maxConcurrent = 2,
                                       .concurrentCoefficient = 1.5,
                                       .meta = {{"k", "v"}},
                                       .minimumTalkDuration = talk});
}

TEST(SupervisorOutboundSettingsToWire, WritesDurationsAsWholeSecondsAndRemainingMicrosecondsOnlyWhenGiven) {
    const wire::OutboundSettings none = supervisorOutboundSettingsToWire(settingsWith(std::nullopt, std::nullopt));
    EXPECT_FALSE(none.has_delay());
    EXPECT_FALSE(none.has_talk_min());
    const wire::OutboundSettings both = supervisorOutboundSettingsToWire(settingsWith(61'500'001us, 1'500'000us));
    EXPECT_EQ(both.delay().seconds(), 61);
    EXPECT_EQ(both.delay().nanos(), 500'001'000);
    EXPECT_EQ(both.talk_min().seconds(), 1);
    EXPECT_EQ(both.talk_min().nanos(), 500'000'000);
    EXPECT_EQ(both.meta().at("k"), "v");
    // Read back: the nanoseconds divided by 1000 give the same settings.
    EXPECT_EQ(supervisorOutboundSettingsFromWire(both), settingsWith(61'500'001us, 1'500'000us));
}

TEST(SupervisorOutboundSettingsFromWire, TruncatesNanosecondsToMicrosecondsAndRefusesADelayUnderAMinute) {
    wire::OutboundSettings settings = supervisorOutboundSettingsToWire(settingsWith(std::nullopt, std::nullopt));
    settings.mutable_talk_min()->set_nanos(1'999);
    EXPECT_EQ(supervisorOutboundSettingsFromWire(settings).minimumTalkDuration(), std::optional<Duration>(1us));
    settings.mutable_delay()->set_seconds(30);
    EXPECT_THROW(supervisorOutboundSettingsFromWire(settings), ArgumentError);
    settings.mutable_delay()->set_seconds(60);
    EXPECT_EQ(supervisorOutboundSettingsFromWire(settings).retryDelay(), std::optional<Duration>(60s));
}

wire::Task task(int from, int to) {
    wire::Task task;
    task.mutable_days()->set_holiday(true);
    task.mutable_range()->mutable_start_time()->set_hours(from);
    task.mutable_range()->mutable_end_time()->set_hours(to);
    return task;
}

TEST(SupervisorOutboundSchedulerFromWire, RefusesIncompleteTasksAndRangesAsAWhole) {
    struct Case {
        const char *name;
        void (*spoil)(wire::Task &);
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no days", [](wire::Task &t) { t.clear_days(); }, "Outbound schedule task is incomplete."},
             {"no range", [](wire::Task &t) { t.clear_range(); }, "Outbound schedule task is incomplete."},
             {"no start", [](wire::Task &t) { t.mutable_range()->clear_start_time(); },
              "Outbound schedule range is incomplete."},
             {"no end", [](wire::Task &t) { t.mutable_range()->clear_end_time(); },
              "Outbound schedule range is incomplete."},
         }) {
        SCOPED_TRACE(c.name);
        wire::OutboundScheduler scheduler;
        *scheduler.add_tasks() = task(9, 12);
        wire::Task spoilt = task(13, 14);
        c.spoil(spoilt);
        *scheduler.add_tasks() = spoilt;
        EXPECT_EQ(formatErrorOf([&] { supervisorOutboundSchedulerFromWire(scheduler); }), c.error);
    }
}

TEST(SupervisorOutboundSchedulerWire, AScheduleWrittenAndReadBackIsTheSameSchedule) {
    const SupervisorOutboundScheduler schedule(
        SupervisorOutboundDate(2024, 2, 29), std::nullopt,
        {SupervisorOutboundScheduleInterval(Time(22, 0), Time(24, 0), {.monday = true, .sunday = true}),
         SupervisorOutboundScheduleInterval(Time(8, 30), Time(9, 15), {.holiday = true})});
    const wire::OutboundScheduler written = supervisorOutboundSchedulerToWire(schedule);
    EXPECT_TRUE(written.has_start_date());
    EXPECT_FALSE(written.has_end_date());
    ASSERT_EQ(written.tasks_size(), 2);
    EXPECT_EQ(written.tasks(0).range().end_time().hours(), 24);
    EXPECT_TRUE(written.tasks(0).days().sun());
    EXPECT_FALSE(written.tasks(0).days().sat());
    EXPECT_EQ(supervisorOutboundSchedulerFromWire(written), schedule);

    wire::OutboundScheduler empty;
    EXPECT_EQ(supervisorOutboundSchedulerFromWire(empty), SupervisorOutboundScheduler(std::nullopt, std::nullopt, {}));
    empty.mutable_end_date()->set_year(2024);  // month and day 0: no such date
    EXPECT_THROW(supervisorOutboundSchedulerFromWire(empty), ArgumentError);
}

}  // namespace
}  // namespace vexo
