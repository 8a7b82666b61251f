#pragma once

// What the screens show about a call. Every text is optional; the campaign direction is never
// absent and the source, the label of where the data came from, is always set.
//
//     auto info = VexoCallDisplayInfo::fromParty(party, VexoCallDisplaySource::signaling);
//     auto shown = VexoCallDisplayInfo::merge(info, directoryInfo);   // the directory's texts win

#include <QString>
#include <optional>

#include "vexo_calling_integration/context/vexo_party_reference.h"

namespace vexo {

enum class VexoCampaignDirection { inbound, outbound, unknown };

namespace VexoCallDisplaySource {
inline const QString manual = QStringLiteral("manual");
inline const QString signaling = QStringLiteral("signaling");
inline const QString directory = QStringLiteral("directory");
inline const QString outgoingIntent = QStringLiteral("outgoing-intent");
inline const QString queueIntent = QStringLiteral("queue-intent");
inline const QString applicationDirectory = QStringLiteral("application-directory");
inline const QString supervisorSpy = QStringLiteral("supervisor-spy");
inline const QString attendedTransferMessage = QStringLiteral("attended-transfer-message");
inline const QString offeringAgent = QStringLiteral("offering-agent");
}  // namespace VexoCallDisplaySource

struct VexoCallDisplayInfo {
    std::optional<QString> displayName = {};
    std::optional<QString> phone = {};
    std::optional<QString> userId = {};
    std::optional<QString> queueId = {};
    std::optional<QString> queueName = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> campaignName = {};
    VexoCampaignDirection campaignDirection = VexoCampaignDirection::unknown;
    std::optional<QString> campaignLid = {};
    std::optional<QString> customerId = {};
    std::optional<QString> outboundId = {};
    std::optional<QString> inboundId = {};
    std::optional<QString> sipId = {};
    std::optional<QString> transferredById = {};
    std::optional<QString> transferredByName = {};
    QString source = VexoCallDisplaySource::manual;

    static VexoCallDisplayInfo fromParty(const VexoPartyReference &party, const QString &source);
    // Field by field the update's trimmed text when not blank, else the base's; the update's
    // direction unless unknown; always the update's source.
    static VexoCallDisplayInfo merge(const VexoCallDisplayInfo &base, const VexoCallDisplayInfo &update);

    // True when every text but the source is absent or blank.
    bool isEmpty() const;

    friend bool operator==(const VexoCallDisplayInfo &, const VexoCallDisplayInfo &) = default;
};

}  // namespace vexo
