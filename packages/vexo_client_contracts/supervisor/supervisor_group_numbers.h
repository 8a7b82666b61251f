#pragma once

// The group numbers as the supervisor sees them: one group number with its live counters
// (SupervisorGroupNumberSummary, with the agents that are neither active nor paused as
// agentsAbsent), every group number at one moment (SupervisorGroupNumbersSnapshot, sorted by the
// canonical queue id, no two alike in that form, with a look-up that canonicalises the id it is
// given), the agents of one group number (SupervisorGroupNumberAgentsSnapshot), and the failure
// the detail page reports when an agents snapshot belongs to another queue than the one shown.
//
//     SupervisorGroupNumberSummary summary({.queueId = " Q1 ", .agentsTotal = 10, .agentsActive = 3,
//                                           .agentsPaused = 2});
//     summary.agentsAbsent();                                   // 5
//     SupervisorGroupNumbersSnapshot snapshot({summary}, now);
//     snapshot.byQueueId(" q1 ");                               // the summary of "Q1"
//
// Summaries and snapshots compare by identity only. Values are immutable and may be copied to any
// thread.

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// total - active - paused, within 0..total (0 for a negative total).
qint64 supervisorAgentsAbsent(qint64 total, qint64 active, qint64 paused);

struct SupervisorGroupNumberSummaryFields {
    QString queueId = {};
    QString extension = {};
    int agentsTotal = 0;
    int agentsPaused = 0;
    int agentsActive = 0;
    int agentsPlanCompleted = 0;
    int callsReceived = 0;
    int callsLost = 0;
    int callsSuccessful = 0;
    int callsTransferred = 0;
};

class SupervisorGroupNumberSummary {
public:
    // Trims the queue id and the extension; ArgumentError("Must not be empty.", "queueId") on a
    // blank queue id.
    explicit SupervisorGroupNumberSummary(SupervisorGroupNumberSummaryFields fields);

    const QString &queueId() const { return fields_.queueId; }
    const QString &extension() const { return fields_.extension; }
    int agentsTotal() const { return fields_.agentsTotal; }
    int agentsPaused() const { return fields_.agentsPaused; }
    int agentsActive() const { return fields_.agentsActive; }
    int agentsPlanCompleted() const { return fields_.agentsPlanCompleted; }
    int callsReceived() const { return fields_.callsReceived; }
    int callsLost() const { return fields_.callsLost; }
    int callsSuccessful() const { return fields_.callsSuccessful; }
    int callsTransferred() const { return fields_.callsTransferred; }
    int agentsAbsent() const {
        return static_cast<int>(supervisorAgentsAbsent(agentsTotal(), agentsActive(), agentsPaused()));
    }

private:
    SupervisorGroupNumberSummaryFields fields_;
};

class SupervisorGroupNumbersSnapshot {
public:
    // Sorts the groups; ArgumentError("Duplicate queue id.", "groups") when two queue ids are
    // alike in canonical form. fetchedAt is kept in UTC.
    SupervisorGroupNumbersSnapshot(QList<SupervisorGroupNumberSummary> groups, DateTime fetchedAt);

    const QList<SupervisorGroupNumberSummary> &groups() const { return data_->groups; }
    // By canonical queue id.
    const QMap<QString, SupervisorGroupNumberSummary> &groupsByQueueId() const { return data_->byQueueId; }
    // The id is canonicalised first; nothing for an unknown one.
    std::optional<SupervisorGroupNumberSummary> byQueueId(const QString &queueId) const;
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

    bool sameAs(const SupervisorGroupNumbersSnapshot &other) const { return data_ == other.data_; }

private:
    struct Data {
        QList<SupervisorGroupNumberSummary> groups;
        QMap<QString, SupervisorGroupNumberSummary> byQueueId;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

class SupervisorGroupNumberAgentsSnapshot {
public:
    // Trims the queue id (ArgumentError "queueId", "Must not be empty."); sorts the agents by
    // canonical user id, ArgumentError("Duplicate user id.", "agents") for two alike in that form.
    // fetchedAt is kept in UTC.
    SupervisorGroupNumberAgentsSnapshot(const QString &queueId, bool active,
                                        QList<SupervisorCampaignAgent> agents, DateTime fetchedAt);

    const QString &queueId() const { return data_->queueId; }
    bool active() const { return data_->active; }
    const QList<SupervisorCampaignAgent> &agents() const { return data_->agents; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QString queueId;
        bool active;
        QList<SupervisorCampaignAgent> agents;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

// "supervisor.group_numbers.queue_identity_mismatch" with the details "expected_queue_id" and
// "actual_queue_id" (the detail page's form; the repository's own names the requested id).
VexoClientFailure groupNumbersQueueIdentityMismatchFailure(const QString &actualQueueId,
                                                           const QString &expectedQueueId);

}  // namespace vexo
