#pragma once

// Token authorization of SIP requests: a credential from a SipTokenProvider sent in a header of the
// credential's own choosing.
//
// A fixed token never answers a challenge; a dynamic one is fetched again (forceRefresh) for a 401
// and refused for a 407:
//
//     SipTokenAuthorizationStrategy strategy(provider, /*refreshOnChallenge=*/true);
//     auto header = co_await strategy.authorize(request);   // asks SipTokenRequest(registration, false)
//     co_await strategy.respondToChallenge(retry, challenge);  // asks SipTokenRequest(registration, true)
//
// Used on the SIP worker's loop only. No text form shows a token.

#include <memory>

#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/sip_engine/auth/authorization.h"

namespace vexo {

enum class SipTokenRequestReason { registration, call, message };

template <>
struct EnumNames<SipTokenRequestReason> {
    static constexpr std::string_view type = "SipTokenRequestReason";
    static constexpr std::array<std::string_view, 3> values{"registration", "call", "message"};
};

// The reason for a request method: REGISTER -> registration, MESSAGE -> message, anything else call.
SipTokenRequestReason sipTokenRequestReasonFor(const QString &method);

class SipTokenRequest {
public:
    SipTokenRequest(SipTokenRequestReason reason, bool forceRefresh)
        : reason_(reason), forceRefresh_(forceRefresh) {}

    SipTokenRequestReason reason() const { return reason_; }
    bool forceRefresh() const { return forceRefresh_; }
    QString toString() const;  // "SipTokenRequest(reason: registration, forceRefresh: false)"

    friend bool operator==(const SipTokenRequest &, const SipTokenRequest &) = default;

private:
    SipTokenRequestReason reason_;
    bool forceRefresh_;
};

class SipTokenCredential {
public:
    // Each part must be a single line (ArgumentError naming it); the trimmed header name and the token
    // must be non-empty ("Token header name and token must not be empty."). Values are kept as given.
    SipTokenCredential(QString scheme, QString token, QString headerName = QStringLiteral("Authorization"));

    const QString &headerName() const { return headerName_; }
    const QString &scheme() const { return scheme_; }
    const QString &token() const { return token_; }
    // "<scheme> <token>", or the token alone when the scheme is blank.
    QString headerValue() const;
    QString toString()
        const;  // "SipTokenCredential(headerName: <headerName>, scheme: <scheme>, token: <redacted>)"

    friend bool operator==(const SipTokenCredential &, const SipTokenCredential &) = default;

private:
    QString headerName_;
    QString scheme_;
    QString token_;
};

class SipTokenProvider {
public:
    virtual ~SipTokenProvider() = default;
    virtual async::Future<SipTokenCredential> token(SipTokenRequest request) = 0;
};

class SipTokenAuthorizationStrategy : public SipRegistrationAuthorizationStrategy {
public:
    SipTokenAuthorizationStrategy(std::shared_ptr<SipTokenProvider> provider, bool refreshOnChallenge);

    async::Future<std::optional<SipAuthorizationHeader>> authorize(SipAuthorizationRequest request) override;
    // True only with refresh-on-challenge and a 401 (header "Authorization"); the challenge is not read.
    async::Future<bool> canRespondToChallenge(SipAuthorizationRequest request,
                                              std::optional<QString> challenge) override;
    async::Future<SipAuthorizationHeader> respondToChallenge(SipAuthorizationRequest request,
                                                             std::optional<QString> challenge) override;
    void reset() override {}
    QString toString() const override {
        return QStringLiteral("SipTokenAuthorizationStrategy(token: <external>)");
    }

    bool refreshOnChallenge() const { return refreshOnChallenge_; }

private:
    bool canRespond(const SipAuthorizationRequest &request) const;

    std::shared_ptr<SipTokenProvider> provider_;
    bool refreshOnChallenge_;
};

}  // namespace vexo
