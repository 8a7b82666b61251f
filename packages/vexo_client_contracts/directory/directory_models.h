#pragma once

// The directory's entities as the client sees them: users, departments, queues, inbound and
// outbound campaigns. Ids are trimmed; an optional text is absent when the server sent nothing or
// only white space (the gateway normalises that, the models keep what they are given). Equal when
// every field is equal.
//
//     DirectoryUser{.id = "u1", .name = "Анна", .extension = "101"};
//     DirectoryCustomerKey::of(" c1 ", "o1");        // customer c1 of outbound campaign o1
//
// A customer of an outbound campaign (DirectoryCustomer) is part of the contract but nothing fills
// it: customer look-ups find nothing. Values, safe from any thread.

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace vexo {

struct DirectoryUser {
    QString id = {};
    QString name = {};
    std::optional<QString> extension = {};
    std::optional<QString> departmentId = {};
    bool blocked = false;
    friend bool operator==(const DirectoryUser &, const DirectoryUser &) = default;
};

struct DirectoryDepartment {
    QString id = {};
    QString title = {};
    std::optional<QString> parentId = {};
    friend bool operator==(const DirectoryDepartment &, const DirectoryDepartment &) = default;
};

struct DirectoryQueue {
    QString id = {};
    QString title = {};
    std::optional<QString> extension = {};
    bool blocked = false;
    friend bool operator==(const DirectoryQueue &, const DirectoryQueue &) = default;
};

struct DirectoryInboundCampaign {
    QString id = {};
    QString title = {};
    std::optional<QString> description = {};
    bool archived = false;
    friend bool operator==(const DirectoryInboundCampaign &, const DirectoryInboundCampaign &) = default;
};

struct DirectoryOutboundCampaign {
    QString id = {};
    QString title = {};
    std::optional<QString> description = {};
    bool archived = false;
    friend bool operator==(const DirectoryOutboundCampaign &, const DirectoryOutboundCampaign &) = default;
};

struct DirectoryCustomer {
    QString id = {};
    QString outboundCampaignId = {};
    friend bool operator==(const DirectoryCustomer &, const DirectoryCustomer &) = default;
};

class DirectoryCustomerKey {
public:
    // Both ids trimmed; ArgumentError("Must not be empty.") naming "customerId" or
    // "outboundCampaignId" on a blank one.
    static DirectoryCustomerKey of(const QString &customerId, const QString &outboundCampaignId);

    const QString &customerId() const { return customerId_; }
    const QString &outboundCampaignId() const { return outboundCampaignId_; }

    // The campaign id first: keys of one campaign differ in it far less often than in the customer.
    friend bool operator==(const DirectoryCustomerKey &left, const DirectoryCustomerKey &right) {
        return left.outboundCampaignId_ == right.outboundCampaignId_ && left.customerId_ == right.customerId_;
    }

private:
    DirectoryCustomerKey(QString customerId, QString outboundCampaignId)
        : customerId_(std::move(customerId)), outboundCampaignId_(std::move(outboundCampaignId)) {}

    QString customerId_;
    QString outboundCampaignId_;
};

inline size_t qHash(const DirectoryCustomerKey &key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.outboundCampaignId(), key.customerId());
}

}  // namespace vexo
