#pragma once

// The inbound campaigns as the supervisor sees them: one campaign with its live counters
// (SupervisorInboundCampaignSummary, with agentsAbsent), the campaign list at one moment
// (SupervisorInboundCampaignsSnapshot, sorted and keyed by the lower-cased campaign id, no two
// alike in that form), the agents of one campaign, the editable settings of one campaign (equal
// by value, meta as a map; the hash does not depend on the order meta was built in), the
// settings as loaded (absent when the server sent none), the save request, and the three
// failures the campaign pages raise when a result does not fit what they asked for.
//
//     SupervisorInboundSettings settings({.title = "Поддержка", .queueId = "q1", .meta = {{"k", "v"}}});
//     SupervisorInboundSaveSettingsRequest request(" c1 ", settings);     // inboundId "c1"
//     snapshot.campaignsById().value("c1");                               // by the lower-cased id
//
// Summaries and snapshots compare by identity only. Values are immutable and may be copied to any
// thread.

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct SupervisorInboundCampaignSummaryFields {
    QString inboundId = {};
    QString queueId = {};
    int agentsTotal = 0;
    int agentsPaused = 0;
    int agentsActive = 0;
    int agentsNoCalls = 0;
    int agentsPlanCompleted = 0;
    int callsReceived = 0;
    int callsLost = 0;
    int callsSuccessful = 0;
    int callsTransferred = 0;
};

class SupervisorInboundCampaignSummary {
public:
    // Trims both ids; ArgumentError("Must not be empty.", "inboundId") on a blank campaign id. The
    // queue id may be empty.
    explicit SupervisorInboundCampaignSummary(SupervisorInboundCampaignSummaryFields fields);

    const QString &inboundId() const { return fields_.inboundId; }
    const QString &queueId() const { return fields_.queueId; }
    int agentsTotal() const { return fields_.agentsTotal; }
    int agentsPaused() const { return fields_.agentsPaused; }
    int agentsActive() const { return fields_.agentsActive; }
    int agentsNoCalls() const { return fields_.agentsNoCalls; }
    int agentsPlanCompleted() const { return fields_.agentsPlanCompleted; }
    int callsReceived() const { return fields_.callsReceived; }
    int callsLost() const { return fields_.callsLost; }
    int callsSuccessful() const { return fields_.callsSuccessful; }
    int callsTransferred() const { return fields_.callsTransferred; }
    // total - active - paused, within 0..total.
    int agentsAbsent() const;

private:
    SupervisorInboundCampaignSummaryFields fields_;
};

class SupervisorInboundCampaignsSnapshot {
public:
    // Sorts the campaigns; ArgumentError("Duplicate inbound campaign id.", "campaigns") when two
    // ids are equal lower-cased. fetchedAt is kept in UTC.
    SupervisorInboundCampaignsSnapshot(QList<SupervisorInboundCampaignSummary> campaigns, DateTime fetchedAt);

    const QList<SupervisorInboundCampaignSummary> &campaigns() const { return data_->campaigns; }
    // By the lower-cased campaign id; a caller lower-cases the id it looks up.
    const QMap<QString, SupervisorInboundCampaignSummary> &campaignsById() const { return data_->byId; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

    bool sameAs(const SupervisorInboundCampaignsSnapshot &other) const { return data_ == other.data_; }

private:
    struct Data {
        QList<SupervisorInboundCampaignSummary> campaigns;
        QMap<QString, SupervisorInboundCampaignSummary> byId;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

class SupervisorInboundAgentsSnapshot {
public:
    // Trims the campaign id (ArgumentError "inboundId", "Must not be empty.") and the queue id
    // (may be empty); sorts the agents by lower-cased user id, ArgumentError("Duplicate user id.",
    // "agents") for two alike in that form. fetchedAt is kept in UTC.
    SupervisorInboundAgentsSnapshot(const QString &inboundId, const QString &queueId,
                                    QList<SupervisorCampaignAgent> agents, DateTime fetchedAt);

    const QString &inboundId() const { return data_->inboundId; }
    const QString &queueId() const { return data_->queueId; }
    const QList<SupervisorCampaignAgent> &agents() const { return data_->agents; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QString inboundId;
        QString queueId;
        QList<SupervisorCampaignAgent> agents;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

struct SupervisorInboundSettingsFields {
    QString title = {};
    QString description = {};
    QString queueId = {};
    QString slug = {};
    QMap<QString, QString> meta = {};
};

class SupervisorInboundSettings {
public:
    // Trims the title and the queue id, in that order ArgumentError("Must not be empty.", "title"
    // or "queueId") on a blank one; the description and the slug are kept as given.
    explicit SupervisorInboundSettings(SupervisorInboundSettingsFields fields);

    const QString &title() const { return fields_.title; }
    const QString &description() const { return fields_.description; }
    const QString &queueId() const { return fields_.queueId; }
    const QString &slug() const { return fields_.slug; }
    const QMap<QString, QString> &meta() const { return fields_.meta; }

    friend bool operator==(const SupervisorInboundSettings &left, const SupervisorInboundSettings &right);

private:
    SupervisorInboundSettingsFields fields_;
};

size_t qHash(const SupervisorInboundSettings &settings, size_t seed = 0);

class SupervisorInboundSettingsSnapshot {
public:
    // Trims the campaign id (ArgumentError "inboundId", "Must not be empty."); fetchedAt in UTC.
    SupervisorInboundSettingsSnapshot(const QString &inboundId,
                                      std::optional<SupervisorInboundSettings> settings, DateTime fetchedAt);

    const QString &inboundId() const { return inboundId_; }
    const std::optional<SupervisorInboundSettings> &settings() const { return settings_; }
    const DateTime &fetchedAt() const { return fetchedAt_; }

private:
    QString inboundId_;
    std::optional<SupervisorInboundSettings> settings_;
    DateTime fetchedAt_;
};

class SupervisorInboundSaveSettingsRequest {
public:
    // Trims the campaign id (ArgumentError "inboundId", "Must not be empty.").
    SupervisorInboundSaveSettingsRequest(const QString &inboundId, SupervisorInboundSettings settings);

    const QString &inboundId() const { return inboundId_; }
    const SupervisorInboundSettings &settings() const { return settings_; }

private:
    QString inboundId_;
    SupervisorInboundSettings settings_;
};

// The campaign pages' failures, never retryable, source "supervisor.inbound_campaigns": an
// agents snapshot of another campaign ("actual_inbound_id" the id found), a settings load without
// settings, and a save the directory does not show yet.
VexoClientFailure inboundCampaignIdentityMismatchFailure(const QString &actualInboundId);
VexoClientFailure inboundSettingsMissingFailure();
VexoClientFailure inboundSavedStateNotVisibleFailure();

}  // namespace vexo
