#include "vexo_calling/sip_engine/auth/authorization_strategy_for.h"

#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"

namespace vexo {
namespace {

// A fixed token: the same credential for every request, refreshed or not.
class StaticTokenProvider : public SipTokenProvider {
public:
    explicit StaticTokenProvider(CallingTokenCredentials credentials)
        : credentials_(std::move(credentials)) {}

    async::Future<SipTokenCredential> token(SipTokenRequest) override {
        try {
            return async::Future<SipTokenCredential>::completed(
                SipTokenCredential(credentials_.scheme(), credentials_.token(), credentials_.headerName()));
        } catch (...) {
            return async::Future<SipTokenCredential>::failed(std::current_exception());
        }
    }

private:
    CallingTokenCredentials credentials_;
};

}  // namespace

std::unique_ptr<SipRegistrationAuthorizationStrategy> sipAuthorizationStrategyFor(
    const CallingRegistrationAuthorization &authorization, std::shared_ptr<SipTokenProvider> tokenProvider) {
    if (const auto *digest = std::get_if<CallingCredentials>(&authorization)) {
        return std::make_unique<SipDigestAuthorizationStrategy>(digest->authorizationUser(),
                                                                digest->password(), digest->realm());
    }
    if (const auto *token = std::get_if<CallingTokenCredentials>(&authorization)) {
        return std::make_unique<SipTokenAuthorizationStrategy>(std::make_shared<StaticTokenProvider>(*token),
                                                               false);
    }
    if (!tokenProvider) {
        throw ArgumentError(QStringLiteral("Dynamic token credentials need a token provider."),
                            QStringLiteral("tokenProvider"));
    }
    return std::make_unique<SipTokenAuthorizationStrategy>(std::move(tokenProvider), true);
}

}  // namespace vexo
