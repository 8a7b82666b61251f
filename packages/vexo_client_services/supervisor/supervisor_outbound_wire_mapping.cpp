#include "vexo_client_services/supervisor/supervisor_outbound_wire_mapping.h"

#include "platform/errors/errors.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_time.h"
#include "vexo_client_services/supervisor/supervisor_agent_wire_mapping.h"

namespace vexo {

namespace {

namespace wire = ::vexo::v1alpha6;

QString textOf(const std::string &value) { return QString::fromStdString(value); }

QStringList textsOf(const google::protobuf::RepeatedPtrField<std::string> &values) {
    QStringList out;
    out.reserve(values.size());
    for (const std::string &value : values) out.append(QString::fromStdString(value));
    return out;
}

void setTexts(google::protobuf::RepeatedPtrField<std::string> *field, const QStringList &values) {
    field->Reserve(static_cast<int>(values.size()));
    for (const QString &value : values) field->Add(value.toStdString());
}

std::optional<SupervisorOutboundDate> dateFromWire(bool present, const google::type::Date &date) {
    if (!present) return std::nullopt;
    return SupervisorOutboundDate(date.year(), date.month(), date.day());
}

void dateToWire(const SupervisorOutboundDate &date, google::type::Date *out) {
    out->set_year(date.year());
    out->set_month(date.month());
    out->set_day(date.day());
}

SupervisorOutboundTimeOfDay timeFromWire(const wire::TimeOfDay &time) {
    return SupervisorOutboundTimeOfDay(time.hours(), time.minutes());
}

void timeToWire(const SupervisorOutboundTimeOfDay &time, wire::TimeOfDay *out) {
    out->set_hours(time.hours());
    out->set_minutes(time.minutes());
}

}  // namespace

QList<SupervisorOutboundCampaignSummary> supervisorOutboundCampaignsFromWire(
    const wire::OutboundServiceListCampaignsResponse &response) {
    QList<SupervisorOutboundCampaignSummary> campaigns;
    campaigns.reserve(response.outbound_size());
    for (const auto &[key, campaign] : api::readEntries(response.outbound())) {
        campaigns.append(SupervisorOutboundCampaignSummary({
            .outboundId = textOf(key),
            .queueId = textOf(campaign.queue_id()),
            .active = campaign.active(),
            .agentsTotal = campaign.agents_total(),
            .agentsPaused = campaign.agents_paused(),
            .agentsActive = campaign.agents_active(),
            .agentsNoCalls = campaign.agents_no_calls(),
            .customersTotal = campaign.customers_total(),
            .customersWaiting = campaign.customers_waiting(),
            .customersCompleted = campaign.customers_completed(),
        }));
    }
    return campaigns;
}

QList<SupervisorCampaignAgent> supervisorOutboundAgentsFromWire(const wire::OutboundServiceListAgentsResponse &response) {
    QList<SupervisorCampaignAgent> agents;
    agents.reserve(response.agents_size());
    for (const auto &[key, statistics] : api::readEntries(response.agents())) {
        agents.append(supervisorCampaignAgentFromWire(key, statistics));
    }
    return agents;
}

QList<SupervisorOutboundCustomer> supervisorOutboundCustomersFromWire(
    const wire::OutboundServiceListCustomersResponse &response) {
    QList<SupervisorOutboundCustomer> customers;
    customers.reserve(response.customers_size());
    for (const auto &[key, customer] : api::readEntries(response.customers())) {
        const auto utc = [](std::optional<DateTime> time) {
            if (time) time = time->toUtc();
            return time;
        };
        customers.append(SupervisorOutboundCustomer({
            .customerId = textOf(key),
            .phone = textOf(customer.phone()),
            .name = textOf(customer.name()),
            .comment = textOf(customer.comment()),
            .status = supervisorOutboundCustomerStatusFromWire(static_cast<int>(customer.status())),
            .changedAt = utc(api::presentTimestamp(customer.has_changed(), customer.changed())),
            .createdAt = utc(api::presentTimestamp(customer.has_created(), customer.created())),
            .phones = textsOf(customer.phones()),
        }));
    }
    return customers;
}

wire::OutboundServiceAddCustomersRequest supervisorOutboundAddCustomersToWire(
    const SupervisorOutboundAddCustomersRequest &request) {
    wire::OutboundServiceAddCustomersRequest out;
    out.set_outbound_id(request.outboundId().toStdString());
    out.mutable_customers()->Reserve(static_cast<int>(request.customers().size()));
    for (const SupervisorOutboundCustomerAdd &customer : request.customers()) {
        wire::OutboundCustomerAdd *added = out.add_customers();
        added->set_customer_id(customer.customerId().toStdString());
        added->set_phone(customer.phone().toStdString());
        added->set_name(customer.name().toStdString());
        added->set_comment(customer.comment().toStdString());
        if (customer.createdAt()) *added->mutable_created() = api::dateTimeToTimestamp(*customer.createdAt());
        if (customer.startedAt()) *added->mutable_started() = api::dateTimeToTimestamp(*customer.startedAt());
        setTexts(added->mutable_other_phones(), customer.otherPhones());
    }
    out.set_on_conflict(static_cast<wire::OutboundServiceAddCustomersRequest::OnConflict>(
        supervisorOutboundConflictPolicyWire(request.conflictPolicy())));
    return out;
}

SupervisorOutboundSettings supervisorOutboundSettingsFromWire(const wire::OutboundSettings &settings) {
    QMap<QString, QString> meta;
    for (const auto &[key, value] : settings.meta()) meta.insert(textOf(key), textOf(value));
    return SupervisorOutboundSettings({
        .title = textOf(settings.title()),
        .description = textOf(settings.description()),
        .queueId = textOf(settings.queue_id()),
        .newestFirst = settings.newest_first(),
        .maxAttempts = settings.max_attempts(),
        .retryDelay = api::presentDuration(settings.has_delay(), settings.delay()),
        .maxConcurrent = settings.max_concurrent(),
        .concurrentCoefficient = static_cast<double>(settings.concurrent_coefficient()),
        .meta = std::move(meta),
        .minimumTalkDuration = api::presentDuration(settings.has_talk_min(), settings.talk_min()),
        .gateway = textOf(settings.gateway()),
    });
}

wire::OutboundSettings supervisorOutboundSettingsToWire(const SupervisorOutboundSettings &settings) {
    wire::OutboundSettings out;
    out.set_title(settings.title().toStdString());
    out.set_description(settings.description().toStdString());
    out.set_queue_id(settings.queueId().toStdString());
    out.set_newest_first(settings.newestFirst());
    out.set_max_attempts(settings.maxAttempts());
    // The durations are never negative here, so truncating toward zero is whole seconds plus the
    // remaining microseconds as nanoseconds.
    if (settings.retryDelay()) *out.mutable_delay() = api::durationToProtoDuration(*settings.retryDelay());
    out.set_max_concurrent(settings.maxConcurrent());
    out.set_concurrent_coefficient(static_cast<float>(settings.concurrentCoefficient()));
    for (auto entry = settings.meta().cbegin(); entry != settings.meta().cend(); ++entry) {
        (*out.mutable_meta())[entry.key().toStdString()] = entry.value().toStdString();
    }
    if (settings.minimumTalkDuration()) {
        *out.mutable_talk_min() = api::durationToProtoDuration(*settings.minimumTalkDuration());
    }
    out.set_gateway(settings.gateway().toStdString());
    return out;
}

SupervisorOutboundScheduler supervisorOutboundSchedulerFromWire(const wire::OutboundScheduler &scheduler) {
    QList<SupervisorOutboundScheduleInterval> intervals;
    intervals.reserve(scheduler.tasks_size());
    for (const wire::Task &task : scheduler.tasks()) {
        if (!task.has_days() || !task.has_range()) throw FormatError(QStringLiteral("Outbound schedule task is incomplete."));
        const wire::TimeRange &range = task.range();
        if (!range.has_start_time() || !range.has_end_time()) {
            throw FormatError(QStringLiteral("Outbound schedule range is incomplete."));
        }
        const wire::WeekDays &days = task.days();
        intervals.append(SupervisorOutboundScheduleInterval(
            timeFromWire(range.start_time()), timeFromWire(range.end_time()),
            {.monday = days.mon(),
             .tuesday = days.tue(),
             .wednesday = days.wed(),
             .thursday = days.thu(),
             .friday = days.fri(),
             .saturday = days.sat(),
             .sunday = days.sun(),
             .holiday = days.holiday()}));
    }
    return SupervisorOutboundScheduler(dateFromWire(scheduler.has_start_date(), scheduler.start_date()),
                                       dateFromWire(scheduler.has_end_date(), scheduler.end_date()),
                                       std::move(intervals));
}

wire::OutboundScheduler supervisorOutboundSchedulerToWire(const SupervisorOutboundScheduler &scheduler) {
    wire::OutboundScheduler out;
    if (scheduler.startDate()) dateToWire(*scheduler.startDate(), out.mutable_start_date());
    if (scheduler.endDate()) dateToWire(*scheduler.endDate(), out.mutable_end_date());
    for (const SupervisorOutboundScheduleInterval &interval : scheduler.intervals()) {
        wire::Task *task = out.add_tasks();
        wire::WeekDays *days = task->mutable_days();
        days->set_mon(interval.days().monday);
        days->set_tue(interval.days().tuesday);
        days->set_wed(interval.days().wednesday);
        days->set_thu(interval.days().thursday);
        days->set_fri(interval.days().friday);
        days->set_sat(interval.days().saturday);
        days->set_sun(interval.days().sunday);
        days->set_holiday(interval.days().holiday);
        timeToWire(interval.start(), task->mutable_range()->mutable_start_time());
        timeToWire(interval.end(), task->mutable_range()->mutable_end_time());
    }
    return out;
}

}  // namespace vexo
