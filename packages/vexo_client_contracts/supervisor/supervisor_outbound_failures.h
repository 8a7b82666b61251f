#pragma once

// The failures the outbound campaign pages raise themselves (the repository never answers them):
//   - outboundCampaignIdentityMismatchFailure: a result named another campaign than the one asked
//     for; code "outbound_campaign_identity_mismatch", source "supervisor_outbound_campaigns", the
//     page's operation text, details "expected_outbound_id" and "actual_outbound_id";
//   - outboundSettingsMissingFailure: a settings load succeeded without settings; code
//     "missing_settings", source "supervisor.outbound_campaigns".
// Both are never retryable.
//
//     outboundCampaignIdentityMismatchFailure(snapshot.outboundId(), requested, "outbound.list_agents");
//
// Pure; safe from any thread.

#include <QString>

#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

VexoClientFailure outboundCampaignIdentityMismatchFailure(const QString &actualOutboundId,
                                                          const QString &expectedOutboundId,
                                                          const QString &operation);

VexoClientFailure outboundSettingsMissingFailure();

}  // namespace vexo
