#include "vexo_client_contracts/directory/directory_models.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

DirectoryCustomerKey DirectoryCustomerKey::of(const QString &customerId, const QString &outboundCampaignId) {
    QString customer = text::trim(customerId);
    QString campaign = text::trim(outboundCampaignId);
    if (customer.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("customerId"));
    if (campaign.isEmpty()) {
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("outboundCampaignId"));
    }
    return DirectoryCustomerKey(std::move(customer), std::move(campaign));
}

}  // namespace vexo
