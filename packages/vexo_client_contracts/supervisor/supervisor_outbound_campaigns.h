#pragma once

// The outbound campaigns as the supervisor's campaign pages list them, and the agents and
// customers of one campaign:
//   - SupervisorOutboundCampaignSummary: one campaign with its counters (ids trimmed, never empty);
//     SupervisorOutboundCampaignsSnapshot lists them by the lower-cased id in code-unit order with
//     a look-up by that id, and refuses two ids equal when lower-cased;
//   - SupervisorOutboundAgentsSnapshot: the agents of one campaign, listed and checked the same way
//     by user id, with the campaign's group number id (never empty) and its activity;
//   - SupervisorOutboundCustomer and SupervisorOutboundCustomersSnapshot: the calling list in the
//     server's order, customer ids unique as written (letter case counts);
//   - SupervisorOutboundCustomerAdd, SupervisorOutboundCustomerConflictPolicy and the add and
//     remove requests, which check their input when they are built.
//
//     SupervisorOutboundRemoveCustomersRequest("c1", {" a", "b"});   // ids "a", "b"
//     SupervisorOutboundRemoveCustomersRequest("c1", {" a", "a"});   // ArgumentError: Duplicate customer id.
//     supervisorOutboundConflictPolicyWire(SupervisorOutboundCustomerConflictPolicy::clear);   // 3
//
// Summaries, customers and snapshots have no value equality. Every rule broken at construction is
// an ArgumentError naming the field. Values are immutable and may be copied to any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"

namespace vexo {

struct SupervisorOutboundCampaignSummaryFields {
    QString outboundId = {};
    QString queueId = {};
    bool active = false;
    int agentsTotal = 0;
    int agentsPaused = 0;
    int agentsActive = 0;
    int agentsNoCalls = 0;
    int customersTotal = 0;
    int customersWaiting = 0;
    int customersCompleted = 0;
};

class SupervisorOutboundCampaignSummary {
public:
    // Trims both ids; "Must not be empty." naming "outboundId", then "queueId".
    explicit SupervisorOutboundCampaignSummary(SupervisorOutboundCampaignSummaryFields fields);

    const QString &outboundId() const { return fields_.outboundId; }
    const QString &queueId() const { return fields_.queueId; }
    bool active() const { return fields_.active; }
    int agentsTotal() const { return fields_.agentsTotal; }
    int agentsPaused() const { return fields_.agentsPaused; }
    int agentsActive() const { return fields_.agentsActive; }
    int agentsNoCalls() const { return fields_.agentsNoCalls; }
    int customersTotal() const { return fields_.customersTotal; }
    int customersWaiting() const { return fields_.customersWaiting; }
    int customersCompleted() const { return fields_.customersCompleted; }

private:
    SupervisorOutboundCampaignSummaryFields fields_;
};

class SupervisorOutboundCampaignsSnapshot {
public:
    // Sorts by the lower-cased id; ArgumentError("Duplicate outbound campaign id.", "campaigns")
    // for two ids equal when lower-cased. fetchedAt is kept in UTC.
    SupervisorOutboundCampaignsSnapshot(QList<SupervisorOutboundCampaignSummary> campaigns,
                                        DateTime fetchedAt);

    const QList<SupervisorOutboundCampaignSummary> &campaigns() const { return data_->campaigns; }
    // Keyed by the lower-cased campaign id.
    const QHash<QString, SupervisorOutboundCampaignSummary> &campaignsById() const { return data_->byId; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QList<SupervisorOutboundCampaignSummary> campaigns;
        QHash<QString, SupervisorOutboundCampaignSummary> byId;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

class SupervisorOutboundAgentsSnapshot {
public:
    // Trims the ids ("outboundId", then "queueId": "Must not be empty."), then sorts the agents by
    // the lower-cased user id, refusing two equal ones ("agents", "Duplicate user id."). The
    // activity is the campaign's as the server reports it.
    SupervisorOutboundAgentsSnapshot(QString outboundId, QString queueId,
                                     QList<SupervisorCampaignAgent> agents, bool active, DateTime fetchedAt);

    const QString &outboundId() const { return data_->outboundId; }
    const QString &queueId() const { return data_->queueId; }
    const QList<SupervisorCampaignAgent> &agents() const { return data_->agents; }
    bool active() const { return data_->active; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QString outboundId;
        QString queueId;
        QList<SupervisorCampaignAgent> agents;
        bool active = false;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

enum class SupervisorOutboundCustomerStatus { unspecified, waiting, failed, canceled, completed };

template <>
struct ClientEnumNames<SupervisorOutboundCustomerStatus> {
    static constexpr std::string_view type = "SupervisorOutboundCustomerStatus";
    static constexpr std::array<std::string_view, 5> values{"unspecified", "waiting", "failed", "canceled",
                                                            "completed"};
};

// The OutboundCustomerStatus wire number of each status, in declaration order.
inline constexpr std::array<int, 5> supervisorOutboundCustomerStatusWireNumbers{0, 1, 2, 3, 4};

// 0 and every number the table lacks read as unspecified.
SupervisorOutboundCustomerStatus supervisorOutboundCustomerStatusFromWire(int number);

struct SupervisorOutboundCustomerFields {
    QString customerId = {};
    QString phone = {};
    QString name = {};
    QString comment = {};
    SupervisorOutboundCustomerStatus status = SupervisorOutboundCustomerStatus::unspecified;
    std::optional<DateTime> changedAt = {};
    std::optional<DateTime> createdAt = {};
    QStringList phones = {};
};

class SupervisorOutboundCustomer {
public:
    // Trims the customer id ("customerId", "Must not be empty."); the times are kept in UTC.
    explicit SupervisorOutboundCustomer(SupervisorOutboundCustomerFields fields);

    const QString &customerId() const { return fields_.customerId; }
    const QString &phone() const { return fields_.phone; }
    const QString &name() const { return fields_.name; }
    const QString &comment() const { return fields_.comment; }
    SupervisorOutboundCustomerStatus status() const { return fields_.status; }
    const std::optional<DateTime> &changedAt() const { return fields_.changedAt; }
    const std::optional<DateTime> &createdAt() const { return fields_.createdAt; }
    const QStringList &phones() const { return fields_.phones; }

private:
    SupervisorOutboundCustomerFields fields_;
};

class SupervisorOutboundCustomersSnapshot {
public:
    // Trims the campaign id ("outboundId", "Must not be empty."); keeps the customers' order and
    // refuses two with the same id as written ("customers", "Duplicate customer id.").
    SupervisorOutboundCustomersSnapshot(QString outboundId, QList<SupervisorOutboundCustomer> customers,
                                        DateTime fetchedAt);

    const QString &outboundId() const { return data_->outboundId; }
    const QList<SupervisorOutboundCustomer> &customers() const { return data_->customers; }
    const DateTime &fetchedAt() const { return data_->fetchedAt; }

private:
    struct Data {
        QString outboundId;
        QList<SupervisorOutboundCustomer> customers;
        DateTime fetchedAt;
    };
    std::shared_ptr<const Data> data_;
};

struct SupervisorOutboundCustomerAddFields {
    QString customerId = {};
    QString phone = {};
    QString name = {};
    QString comment = {};
    std::optional<DateTime> createdAt = {};
    std::optional<DateTime> startedAt = {};
    QStringList otherPhones = {};
};

class SupervisorOutboundCustomerAdd {
public:
    // Trims the customer id and the phone ("customerId", then "phone": "Must not be empty."), keeps
    // name and comment as given and the times in UTC; trims each other phone, refusing a blank one
    // ("otherPhones", "Must not be empty.", the value as given) and a repeated one ("otherPhones",
    // "Duplicate phone.", the trimmed value).
    explicit SupervisorOutboundCustomerAdd(SupervisorOutboundCustomerAddFields fields);

    const QString &customerId() const { return fields_.customerId; }
    const QString &phone() const { return fields_.phone; }
    const QString &name() const { return fields_.name; }
    const QString &comment() const { return fields_.comment; }
    const std::optional<DateTime> &createdAt() const { return fields_.createdAt; }
    const std::optional<DateTime> &startedAt() const { return fields_.startedAt; }
    const QStringList &otherPhones() const { return fields_.otherPhones; }

private:
    SupervisorOutboundCustomerAddFields fields_;
};

// What the server does with customers that already exist in the campaign.
enum class SupervisorOutboundCustomerConflictPolicy { replace, ignore, clear };

template <>
struct ClientEnumNames<SupervisorOutboundCustomerConflictPolicy> {
    static constexpr std::string_view type = "SupervisorOutboundCustomerConflictPolicy";
    static constexpr std::array<std::string_view, 3> values{"replace", "ignore", "clear"};
};

// The OnConflict wire number of each policy, in declaration order; never the wire's 0.
inline constexpr std::array<int, 3> supervisorOutboundConflictPolicyWireNumbers{1, 2, 3};

int supervisorOutboundConflictPolicyWire(SupervisorOutboundCustomerConflictPolicy policy);

class SupervisorOutboundAddCustomersRequest {
public:
    // Refuses two customers with the same id as written ("customers", "Duplicate customer id.", the
    // id), then a blank campaign id ("outboundId", "Must not be empty."). The list may be empty.
    SupervisorOutboundAddCustomersRequest(QString outboundId, QList<SupervisorOutboundCustomerAdd> customers,
                                          SupervisorOutboundCustomerConflictPolicy conflictPolicy);

    const QString &outboundId() const { return outboundId_; }
    const QList<SupervisorOutboundCustomerAdd> &customers() const { return customers_; }
    SupervisorOutboundCustomerConflictPolicy conflictPolicy() const { return conflictPolicy_; }

private:
    QString outboundId_;
    QList<SupervisorOutboundCustomerAdd> customers_;
    SupervisorOutboundCustomerConflictPolicy conflictPolicy_;
};

class SupervisorOutboundRemoveCustomersRequest {
public:
    // Walks the ids trimming each: a blank one ("customerIds", "Must not be empty.", the id as
    // given) or one already met ("customerIds", "Duplicate customer id.", the trimmed id) is
    // refused; then an empty list ("customerIds", "Must not be empty."), last a blank campaign id.
    SupervisorOutboundRemoveCustomersRequest(QString outboundId, QStringList customerIds);

    const QString &outboundId() const { return outboundId_; }
    const QStringList &customerIds() const { return customerIds_; }

private:
    QString outboundId_;
    QStringList customerIds_;
};

}  // namespace vexo
