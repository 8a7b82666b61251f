#pragma once

// What the calling controller asks of the host's directory: who stands behind a user, a queue, a
// campaign or a customer, and the outgoing call intent of a dial text. Each resolver gives the
// record, or none when the directory does not know it.

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "vexo_calling_integration/context/vexo_call_display_info.h"
#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"

namespace vexo {

struct VexoUserLookup {
    std::optional<QString> id = {};
    std::optional<QString> phone = {};
    std::optional<QString> sipId = {};
    friend bool operator==(const VexoUserLookup &, const VexoUserLookup &) = default;
};

struct VexoQueueLookup {
    std::optional<QString> id = {};
    std::optional<QString> phone = {};
    friend bool operator==(const VexoQueueLookup &, const VexoQueueLookup &) = default;
};

struct VexoCampaignLookup {
    std::optional<QString> campaignId = {};
    friend bool operator==(const VexoCampaignLookup &, const VexoCampaignLookup &) = default;
};

struct VexoCustomerLookup {
    std::optional<QString> customerId = {};
    std::optional<QString> phone = {};
    friend bool operator==(const VexoCustomerLookup &, const VexoCustomerLookup &) = default;
};

struct VexoResolvedUser {
    QString userId = {};
    std::optional<QString> displayName = {};
    std::optional<QString> phone = {};
    std::optional<QString> sipId = {};
    std::optional<QString> agentId = {};
    friend bool operator==(const VexoResolvedUser &, const VexoResolvedUser &) = default;
};

struct VexoResolvedQueue {
    QString queueId = {};
    std::optional<QString> name = {};
    std::optional<QString> phone = {};
    friend bool operator==(const VexoResolvedQueue &, const VexoResolvedQueue &) = default;
};

struct VexoResolvedCampaign {
    QString campaignId = {};
    std::optional<QString> name = {};
    VexoCampaignDirection direction = VexoCampaignDirection::unknown;
    friend bool operator==(const VexoResolvedCampaign &, const VexoResolvedCampaign &) = default;
};

// The customer record; this system's directory never returns one.
struct VexoResolvedCustomer {
    QString customerId = {};
    std::optional<QString> displayName = {};
    std::optional<QString> phone = {};
    friend bool operator==(const VexoResolvedCustomer &, const VexoResolvedCustomer &) = default;
};

class VexoCallingDirectory {
public:
    virtual ~VexoCallingDirectory() = default;

    virtual async::Future<std::optional<VexoResolvedUser>> resolveUser(VexoUserLookup lookup) = 0;
    virtual async::Future<std::optional<VexoResolvedQueue>> resolveQueue(VexoQueueLookup lookup) = 0;
    virtual async::Future<std::optional<VexoResolvedCampaign>> resolveCampaign(VexoCampaignLookup lookup) = 0;
    virtual async::Future<std::optional<VexoResolvedCustomer>> resolveCustomer(VexoCustomerLookup lookup) = 0;
    // The intent of a dial text; fails as the intent's constructor does for a text it cannot dial.
    virtual async::Future<VexoOutgoingCallIntent> buildOutgoingIntent(QString dialText) = 0;
};

}  // namespace vexo
