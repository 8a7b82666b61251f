#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"

#include <QSet>
#include <algorithm>
#include <cstddef>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_id.h"

namespace vexo {

namespace {

const QString mustNotBeEmpty = QStringLiteral("Must not be empty.");

bool lowerCasedBefore(const QString &left, const QString &right) {
    return text::compareCodeUnits(text::toLowerCase(left), text::toLowerCase(right)) < 0;
}

}  // namespace

SupervisorOutboundCampaignSummary::SupervisorOutboundCampaignSummary(
    SupervisorOutboundCampaignSummaryFields fields)
    : fields_(std::move(fields)) {
    fields_.outboundId = requireOutboundText(fields_.outboundId, QStringLiteral("outboundId"));
    fields_.queueId = requireOutboundText(fields_.queueId, QStringLiteral("queueId"));
}

SupervisorOutboundCampaignsSnapshot::SupervisorOutboundCampaignsSnapshot(
    QList<SupervisorOutboundCampaignSummary> campaigns, DateTime fetchedAt) {
    auto data = std::make_shared<Data>();
    std::stable_sort(
        campaigns.begin(), campaigns.end(),
        [](const SupervisorOutboundCampaignSummary &left, const SupervisorOutboundCampaignSummary &right) {
            return lowerCasedBefore(left.outboundId(), right.outboundId());
        });
    data->byId.reserve(campaigns.size());
    for (const SupervisorOutboundCampaignSummary &campaign : campaigns) {
        const QString key = text::toLowerCase(campaign.outboundId());
        if (data->byId.contains(key)) {
            throw ArgumentError(QStringLiteral("Duplicate outbound campaign id."),
                                QStringLiteral("campaigns"));
        }
        data->byId.insert(key, campaign);
    }
    data->campaigns = std::move(campaigns);
    data->fetchedAt = fetchedAt.toUtc();
    data_ = std::move(data);
}

SupervisorOutboundAgentsSnapshot::SupervisorOutboundAgentsSnapshot(QString outboundId, QString queueId,
                                                                   QList<SupervisorCampaignAgent> agents,
                                                                   bool active, DateTime fetchedAt) {
    auto data = std::make_shared<Data>();
    data->outboundId = requireOutboundText(outboundId, QStringLiteral("outboundId"));
    data->queueId = requireOutboundText(queueId, QStringLiteral("queueId"));
    std::stable_sort(agents.begin(), agents.end(),
                     [](const SupervisorCampaignAgent &left, const SupervisorCampaignAgent &right) {
                         return lowerCasedBefore(left.userId(), right.userId());
                     });
    // Sorted, so two ids equal when lower-cased lie side by side.
    for (qsizetype i = 1; i < agents.size(); ++i) {
        if (text::toLowerCase(agents[i - 1].userId()) == text::toLowerCase(agents[i].userId())) {
            throw ArgumentError(QStringLiteral("Duplicate user id."), QStringLiteral("agents"));
        }
    }
    data->agents = std::move(agents);
    data->active = active;
    data->fetchedAt = fetchedAt.toUtc();
    data_ = std::move(data);
}

SupervisorOutboundCustomerStatus supervisorOutboundCustomerStatusFromWire(int number) {
    for (std::size_t i = 1; i < supervisorOutboundCustomerStatusWireNumbers.size(); ++i) {
        if (supervisorOutboundCustomerStatusWireNumbers[i] == number) {
            return static_cast<SupervisorOutboundCustomerStatus>(i);
        }
    }
    return SupervisorOutboundCustomerStatus::unspecified;
}

SupervisorOutboundCustomer::SupervisorOutboundCustomer(SupervisorOutboundCustomerFields fields)
    : fields_(std::move(fields)) {
    fields_.customerId = requireOutboundText(fields_.customerId, QStringLiteral("customerId"));
    if (fields_.changedAt) fields_.changedAt = fields_.changedAt->toUtc();
    if (fields_.createdAt) fields_.createdAt = fields_.createdAt->toUtc();
}

SupervisorOutboundCustomersSnapshot::SupervisorOutboundCustomersSnapshot(
    QString outboundId, QList<SupervisorOutboundCustomer> customers, DateTime fetchedAt) {
    auto data = std::make_shared<Data>();
    data->outboundId = requireOutboundText(outboundId, QStringLiteral("outboundId"));
    QSet<QString> seen;
    seen.reserve(customers.size());
    for (const SupervisorOutboundCustomer &customer : customers) {
        if (seen.contains(customer.customerId())) {
            throw ArgumentError(QStringLiteral("Duplicate customer id."), QStringLiteral("customers"));
        }
        seen.insert(customer.customerId());
    }
    data->customers = std::move(customers);
    data->fetchedAt = fetchedAt.toUtc();
    data_ = std::move(data);
}

SupervisorOutboundCustomerAdd::SupervisorOutboundCustomerAdd(SupervisorOutboundCustomerAddFields fields)
    : fields_(std::move(fields)) {
    fields_.customerId = requireOutboundText(fields_.customerId, QStringLiteral("customerId"));
    fields_.phone = requireOutboundText(fields_.phone, QStringLiteral("phone"));
    if (fields_.createdAt) fields_.createdAt = fields_.createdAt->toUtc();
    if (fields_.startedAt) fields_.startedAt = fields_.startedAt->toUtc();
    QStringList phones;
    phones.reserve(fields_.otherPhones.size());
    for (const QString &given : fields_.otherPhones) {
        QString phone = text::trim(given);
        if (phone.isEmpty()) throw ArgumentError(mustNotBeEmpty, QStringLiteral("otherPhones"), given);
        if (phones.contains(phone)) {
            throw ArgumentError(QStringLiteral("Duplicate phone."), QStringLiteral("otherPhones"), phone);
        }
        phones.append(std::move(phone));
    }
    fields_.otherPhones = std::move(phones);
}

int supervisorOutboundConflictPolicyWire(SupervisorOutboundCustomerConflictPolicy policy) {
    return supervisorOutboundConflictPolicyWireNumbers[static_cast<std::size_t>(policy)];
}

SupervisorOutboundAddCustomersRequest::SupervisorOutboundAddCustomersRequest(
    QString outboundId, QList<SupervisorOutboundCustomerAdd> customers,
    SupervisorOutboundCustomerConflictPolicy conflictPolicy)
    : customers_(std::move(customers)), conflictPolicy_(conflictPolicy) {
    QSet<QString> seen;
    seen.reserve(customers_.size());
    for (const SupervisorOutboundCustomerAdd &customer : customers_) {
        if (seen.contains(customer.customerId())) {
            throw ArgumentError(QStringLiteral("Duplicate customer id."), QStringLiteral("customers"),
                                customer.customerId());
        }
        seen.insert(customer.customerId());
    }
    outboundId_ = requireOutboundText(outboundId, QStringLiteral("outboundId"));
}

SupervisorOutboundRemoveCustomersRequest::SupervisorOutboundRemoveCustomersRequest(QString outboundId,
                                                                                   QStringList customerIds) {
    QSet<QString> seen;
    for (const QString &given : customerIds) {
        QString id = text::trim(given);
        if (id.isEmpty()) throw ArgumentError(mustNotBeEmpty, QStringLiteral("customerIds"), given);
        if (seen.contains(id)) {
            throw ArgumentError(QStringLiteral("Duplicate customer id."), QStringLiteral("customerIds"), id);
        }
        seen.insert(id);
        customerIds_.append(std::move(id));
    }
    if (customerIds_.isEmpty()) throw ArgumentError(mustNotBeEmpty, QStringLiteral("customerIds"));
    outboundId_ = requireOutboundText(outboundId, QStringLiteral("outboundId"));
}

}  // namespace vexo
