#pragma once

// A call that a client calls watch or the active-calls query reports for a monitored user.
//
// ClientMonitoredParty: the other side of the call, a phone number or a colleague (user id);
// ClientMonitoredCampaign: the inbound or outbound campaign the call belongs to. Both keep their
// value trimmed and refuse an empty one (ArgumentError "Must not be empty." named after the wire
// field: "phone", "userId", "inboundCampaignId", "outboundCampaignId").
//
// ClientMonitoredCall: the call id (trimmed; ArgumentError "Must not be empty." named "callId"),
// the direction, the optional party, queue, campaign, customer, and the UTC times it was created
// and answered. A queue or customer id that is blank after trimming is absent.
//
//     ClientMonitoredCall call({.callId = " c1 ", .inbound = true,
//                               .party = ClientMonitoredParty::phone("+100")});
//     call.callId();     // "c1"
//
// Immutable values; copies may be read from any thread.

#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class ClientMonitoredPartyKind { phone, user };

template <>
struct ClientEnumNames<ClientMonitoredPartyKind> {
    static constexpr std::string_view type = "ClientMonitoredPartyKind";
    static constexpr std::array<std::string_view, 2> values{"phone", "user"};
};

enum class ClientMonitoredCampaignKind { inbound, outbound };

template <>
struct ClientEnumNames<ClientMonitoredCampaignKind> {
    static constexpr std::string_view type = "ClientMonitoredCampaignKind";
    static constexpr std::array<std::string_view, 2> values{"inbound", "outbound"};
};

class ClientMonitoredParty {
public:
    static ClientMonitoredParty phone(const QString &phone);
    static ClientMonitoredParty user(const QString &userId);

    ClientMonitoredPartyKind kind() const { return kind_; }
    const QString &value() const { return value_; }

    friend bool operator==(const ClientMonitoredParty &, const ClientMonitoredParty &) = default;

private:
    ClientMonitoredParty(ClientMonitoredPartyKind kind, QString value)
        : kind_(kind), value_(std::move(value)) {}

    ClientMonitoredPartyKind kind_;
    QString value_;
};

class ClientMonitoredCampaign {
public:
    static ClientMonitoredCampaign inbound(const QString &campaignId);
    static ClientMonitoredCampaign outbound(const QString &campaignId);

    ClientMonitoredCampaignKind kind() const { return kind_; }
    const QString &campaignId() const { return campaignId_; }

    friend bool operator==(const ClientMonitoredCampaign &, const ClientMonitoredCampaign &) = default;

private:
    ClientMonitoredCampaign(ClientMonitoredCampaignKind kind, QString campaignId)
        : kind_(kind), campaignId_(std::move(campaignId)) {}

    ClientMonitoredCampaignKind kind_;
    QString campaignId_;
};

struct ClientMonitoredCallFields {
    QString callId = {};
    bool inbound = false;
    std::optional<ClientMonitoredParty> party = {};
    std::optional<QString> queueId = {};
    std::optional<ClientMonitoredCampaign> campaign = {};
    std::optional<QString> customerId = {};
    std::optional<DateTime> createdAt = {};
    std::optional<DateTime> answeredAt = {};
};

class ClientMonitoredCall {
public:
    explicit ClientMonitoredCall(ClientMonitoredCallFields fields);

    const QString &callId() const { return callId_; }
    bool inbound() const { return inbound_; }
    const std::optional<ClientMonitoredParty> &party() const { return party_; }
    const std::optional<QString> &queueId() const { return queueId_; }
    const std::optional<ClientMonitoredCampaign> &campaign() const { return campaign_; }
    const std::optional<QString> &customerId() const { return customerId_; }
    const std::optional<DateTime> &createdAt() const { return createdAt_; }
    const std::optional<DateTime> &answeredAt() const { return answeredAt_; }

    friend bool operator==(const ClientMonitoredCall &, const ClientMonitoredCall &) = default;

private:
    QString callId_;
    bool inbound_;
    std::optional<ClientMonitoredParty> party_;
    std::optional<QString> queueId_;
    std::optional<ClientMonitoredCampaign> campaign_;
    std::optional<QString> customerId_;
    std::optional<DateTime> createdAt_;
    std::optional<DateTime> answeredAt_;
};

}  // namespace vexo
