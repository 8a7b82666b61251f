#pragma once

// HTTP Digest (MD5, qop "auth" or none) for SIP requests.
//
// The first request of a strategy goes out without credentials; after answering a challenge the
// strategy caches it and pre-emptively authorizes later requests with an increasing nonce count,
// until a new nonce or header name restarts the count at 1 or reset() forgets the challenge:
//
//     SipDigestAuthorizationStrategy digest("alice", password, std::nullopt);
//     auto header = co_await digest.respondToChallenge(request, wwwAuthenticate);   // nc=00000001
//     auto next = co_await digest.authorize(request);                               // nc=00000002
//
// Every operation answers at once (the returned future is already complete). One strategy serves
// one owner on the SIP worker's loop; interleaved requests of that owner draw consecutive counts.

#include <functional>

#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/auth/digest_challenge.h"

namespace vexo {

class SipDigestAuthorizationStrategy : public SipRegistrationAuthorizationStrategy {
public:
    // A fresh client nonce per computed header; the default draws 12 secure random bytes as hex.
    using CnonceSource = std::function<QString()>;

    // ArgumentError naming `username` when it is not a single line or is empty after trimming.
    SipDigestAuthorizationStrategy(QString username, QString password, std::optional<QString> realm,
                                   CnonceSource cnonceSource = {});

    async::Future<std::optional<SipAuthorizationHeader>> authorize(SipAuthorizationRequest request) override;
    async::Future<bool> canRespondToChallenge(SipAuthorizationRequest request,
                                              std::optional<QString> challenge) override;
    async::Future<SipAuthorizationHeader> respondToChallenge(SipAuthorizationRequest request,
                                                             std::optional<QString> challenge) override;
    void reset() override;
    // "SipDigestAuthorizationStrategy(username: <username>, password: <redacted>, challenge: none|cached)"
    QString toString() const override;

    const QString &username() const { return username_; }
    const std::optional<QString> &realm() const { return realm_; }

    // The synchronous forms of the operations above, for callers that need no future.
    std::optional<SipAuthorizationHeader> authorizeNow(const SipAuthorizationRequest &request);
    bool canRespondToChallengeNow(const SipAuthorizationRequest &request,
                                  const std::optional<QString> &challenge);
    SipAuthorizationHeader respondToChallengeNow(const SipAuthorizationRequest &request,
                                                 const std::optional<QString> &challenge);

private:
    SipDigestChallenge parseAndCheck(const QString &challenge) const;
    SipAuthorizationHeader header(const SipAuthorizationRequest &request, const SipDigestChallenge &challenge,
                                  const QString &headerName);

    QString username_;
    QString password_;
    std::optional<QString> realm_;
    CnonceSource cnonceSource_;
    std::optional<SipDigestChallenge> cachedChallenge_;
    std::optional<QString> cachedHeaderName_;
    quint32 nonceCount_ = 0;
};

// n = 12: 24 lower-case hexadecimal digits from the system's secure random source.
QString secureSipCnonce();

}  // namespace vexo
