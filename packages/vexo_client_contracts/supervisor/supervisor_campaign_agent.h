#pragma once

// SupervisorCampaignAgent: the statistics of one agent of a group number or campaign: the user id
// (trimmed, never empty), the status, six call counters and three durations that are absent when
// the server sent none. The snapshots that hold agents sort and check them by the lower-cased
// user id.
//
//     SupervisorCampaignAgent agent({.userId = " u1 ", .status = SupervisorAgentStatus::active,
//                                    .callsSuccessful = 3, .durationTotal = 90s});
//     agent.userId();          // "u1"
//     agent.durationP90();     // nothing
//
// Values are immutable, compare field by field and may be copied to any thread.

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_agent_status.h"

namespace vexo {

struct SupervisorCampaignAgentFields {
    QString userId = {};
    SupervisorAgentStatus status = SupervisorAgentStatus::unspecified;
    int callsSuccessful = 0;
    int callsUnsuccessful = 0;
    int callsCanceled = 0;
    int callsShort = 0;
    int callsTransferCompleted = 0;
    int callsTransferAccepted = 0;
    std::optional<Duration> durationTotal = {};
    std::optional<Duration> durationP90 = {};
    std::optional<Duration> waitingMedian = {};

    friend bool operator==(const SupervisorCampaignAgentFields &,
                           const SupervisorCampaignAgentFields &) = default;
};

class SupervisorCampaignAgent {
public:
    // Trims the user id; ArgumentError("Must not be empty.", "userId") on a blank one.
    explicit SupervisorCampaignAgent(SupervisorCampaignAgentFields fields);

    const QString &userId() const { return fields_.userId; }
    SupervisorAgentStatus status() const { return fields_.status; }
    int callsSuccessful() const { return fields_.callsSuccessful; }
    int callsUnsuccessful() const { return fields_.callsUnsuccessful; }
    int callsCanceled() const { return fields_.callsCanceled; }
    int callsShort() const { return fields_.callsShort; }
    int callsTransferCompleted() const { return fields_.callsTransferCompleted; }
    int callsTransferAccepted() const { return fields_.callsTransferAccepted; }
    const std::optional<Duration> &durationTotal() const { return fields_.durationTotal; }
    const std::optional<Duration> &durationP90() const { return fields_.durationP90; }
    const std::optional<Duration> &waitingMedian() const { return fields_.waitingMedian; }

    const SupervisorCampaignAgentFields &fields() const { return fields_; }

    friend bool operator==(const SupervisorCampaignAgent &, const SupervisorCampaignAgent &) = default;

private:
    SupervisorCampaignAgentFields fields_;
};

}  // namespace vexo
