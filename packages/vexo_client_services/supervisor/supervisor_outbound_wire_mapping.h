#pragma once

// The outbound service's messages and the outbound campaign models, both ways:
//   - ListCampaigns, ListAgents and ListCustomers: one model per entry of the answer's entry list,
//     in the order the server wrote them (api::readEntries), keyed by the entry's key; a customer's
//     times only when sent, in UTC; the status through its table;
//   - AddCustomers: one OutboundCustomerAdd per customer in order, the two times only when known,
//     onConflict from the policy's table (never 0);
//   - settings: `delay` and `talkMin` only when the durations are given, as whole seconds and the
//     remaining microseconds times 1000; read back with the nanoseconds divided by 1000;
//   - schedules: the dates only when present, one Task per window in order; a Task without days or
//     range fails with FormatError "Outbound schedule task is incomplete.", a range without either
//     time with "Outbound schedule range is incomplete.".
// A model rule the data breaks is the model's ArgumentError; the request pattern reports it, like
// a FormatError, as "unexpected".
//
//     QList<SupervisorOutboundCustomer> customers = supervisorOutboundCustomersFromWire(response);
//     request.mutable_settings()->CopyFrom(supervisorOutboundSettingsToWire(settings));
//
// Pure; safe from any thread.

#include <QList>

#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_schedule.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_settings.h"

namespace vexo {

QList<SupervisorOutboundCampaignSummary> supervisorOutboundCampaignsFromWire(
    const ::vexo::v1alpha6::OutboundServiceListCampaignsResponse &response);

QList<SupervisorCampaignAgent> supervisorOutboundAgentsFromWire(
    const ::vexo::v1alpha6::OutboundServiceListAgentsResponse &response);

QList<SupervisorOutboundCustomer> supervisorOutboundCustomersFromWire(
    const ::vexo::v1alpha6::OutboundServiceListCustomersResponse &response);

::vexo::v1alpha6::OutboundServiceAddCustomersRequest supervisorOutboundAddCustomersToWire(
    const SupervisorOutboundAddCustomersRequest &request);

SupervisorOutboundSettings supervisorOutboundSettingsFromWire(const ::vexo::v1alpha6::OutboundSettings &settings);
::vexo::v1alpha6::OutboundSettings supervisorOutboundSettingsToWire(const SupervisorOutboundSettings &settings);

SupervisorOutboundScheduler supervisorOutboundSchedulerFromWire(const ::vexo::v1alpha6::OutboundScheduler &scheduler);
::vexo::v1alpha6::OutboundScheduler supervisorOutboundSchedulerToWire(const SupervisorOutboundScheduler &scheduler);

}  // namespace vexo
