#pragma once

// The authorization strategy for the configured registration credentials: Digest for
// CallingCredentials, a fixed token that never answers a challenge for CallingTokenCredentials, and a
// dynamic token refreshed on a 401 for CallingDynamicTokenCredentials.
//
//     auto strategy = sipAuthorizationStrategyFor(configuration.authorization(), tokenProvider);
//     auto header = co_await strategy->authorize(request);
//
// Each call builds an independent strategy, so every requester keeps Digest state of its own.

#include <memory>

#include "vexo_calling/contracts/calling_credentials.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/auth/token_authorization.h"

namespace vexo {

// `tokenProvider` is used only for dynamic-token credentials, which need one (ArgumentError naming
// `tokenProvider` when it is missing).
std::unique_ptr<SipRegistrationAuthorizationStrategy> sipAuthorizationStrategyFor(
    const CallingRegistrationAuthorization &authorization, std::shared_ptr<SipTokenProvider> tokenProvider);

}  // namespace vexo
