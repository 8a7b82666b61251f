#include "vexo_client_contracts/supervisor/supervisor_outbound_failures.h"

namespace vexo {

VexoClientFailure outboundCampaignIdentityMismatchFailure(const QString &actualOutboundId,
                                                          const QString &expectedOutboundId,
                                                          const QString &operation) {
    return VexoClientFailure(QStringLiteral("outbound_campaign_identity_mismatch"),
                             QStringLiteral("Сервер вернул данные другой исходящей кампании."), operation,
                             QStringLiteral("supervisor_outbound_campaigns"),
                             {.details = value::ValueMap({
                                  {QStringLiteral("expected_outbound_id"), value::Value(expectedOutboundId)},
                                  {QStringLiteral("actual_outbound_id"), value::Value(actualOutboundId)},
                              })});
}

VexoClientFailure outboundSettingsMissingFailure() {
    return VexoClientFailure(QStringLiteral("missing_settings"),
                             QStringLiteral("Сервер не вернул настройки исходящей кампании."),
                             QStringLiteral("supervisor.outbound_campaigns.get_settings"),
                             QStringLiteral("supervisor.outbound_campaigns"));
}

}  // namespace vexo
