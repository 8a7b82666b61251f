#pragma once

// ClientAccessTokenSourceAdapter: the signed-in user's token as the server interface reads it for
// every request. A missing or empty token and a read that raises never raise here: both become a
// failure result ("authentication.token_unavailable", "authentication.token_read_failed", to be
// retried only after a reconnect), which the request's authorization turns into an
// unauthenticated error of that request.
//
//     auto source = std::make_shared<ClientAccessTokenSourceAdapter>(sharedProvider);
//     auto session = co_await VexoClientServicesSession::open(scheduler, source, options, validate);
//
// Use on the session's thread.

#include <memory>

#include "client_application/session/client_access_token.h"
#include "vexo_client_services/vexo_access_token.h"

namespace vexo {

class ClientAccessTokenSourceAdapter : public VexoAccessTokenSource {
public:
    explicit ClientAccessTokenSourceAdapter(std::shared_ptr<SingleFlightClientAccessTokenProvider> provider)
        : provider_(std::move(provider)) {}

    async::Future<VexoClientResult<VexoAccessToken>> read() override;

private:
    std::shared_ptr<SingleFlightClientAccessTokenProvider> provider_;
};

}  // namespace vexo
