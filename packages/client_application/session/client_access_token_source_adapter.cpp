#include "client_application/session/client_access_token_source_adapter.h"

namespace vexo {
namespace {

VexoClientFailure tokenFailure(QString code, QString message, VexoClientFailureOptions options = {}) {
    options.retryability = VexoClientFailureRetryability::afterReconnect;
    return VexoClientFailure(std::move(code), std::move(message),
                             QStringLiteral("authentication.read_access_token"),
                             QStringLiteral("authentication"), std::move(options));
}

async::Future<VexoClientResult<VexoAccessToken>> readThrough(
    std::shared_ptr<SingleFlightClientAccessTokenProvider> provider) {
    std::optional<ClientAccessToken> token;
    std::exception_ptr error;
    try {
        token = co_await provider->token();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        VexoClientFailureOptions options;
        options.cause = error;
        if (const QString stack = async::stackTraceOf(error); !stack.isEmpty()) options.stackTrace = stack;
        co_return VexoClientFailureResult(tokenFailure(QStringLiteral("authentication.token_read_failed"),
                                                       QStringLiteral("Unable to read an API access token."),
                                                       std::move(options)));
    }
    if (!token || token->value.isEmpty()) {
        co_return VexoClientFailureResult(
            tokenFailure(QStringLiteral("authentication.token_unavailable"),
                         QStringLiteral("No access token is available for the API "
                                        "session.")));
    }
    co_return VexoClientSuccess(VexoAccessToken(token->value));
}

}  // namespace

async::Future<VexoClientResult<VexoAccessToken>> ClientAccessTokenSourceAdapter::read() {
    return readThrough(provider_);
}

}  // namespace vexo
