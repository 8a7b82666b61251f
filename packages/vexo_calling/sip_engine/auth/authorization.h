#pragma once

// The request-side view of SIP authorization shared by every requester (registration, calls,
// MESSAGE): what is being authorized, the header that answers it, and the strategy interface.
//
// A requester builds a SipAuthorizationRequest, sends the header from authorize() when there is one,
// and on 401/407 asks canRespondToChallenge() before retrying with respondToChallenge():
//
//     SipAuthorizationRequest request("REGISTER", "sip:example.org", false, "Authorization");
//     auto header = co_await strategy.authorize(request);          // none on a first Digest attempt
//     if (co_await strategy.canRespondToChallenge(retry, challenge)) header = co_await
//     strategy.respondToChallenge(retry, challenge);
//
// Strategies live on the SIP worker's event loop; none of them is thread-safe. Their futures may
// already be complete when returned. No text form here shows a header value, password or token.

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "platform/errors/errors.h"

namespace vexo {

// What is being authorized. `forced` travels with a forced REGISTER into its challenge retry and is
// not consulted by the strategies.
class SipAuthorizationRequest {
public:
    SipAuthorizationRequest(QString method, QString requestUri, bool forced, QString authorizationHeaderName);

    const QString &method() const { return method_; }
    const QString &requestUri() const { return requestUri_; }
    bool forced() const { return forced_; }
    // "Authorization" or "Proxy-Authorization".
    const QString &authorizationHeaderName() const { return authorizationHeaderName_; }

    friend bool operator==(const SipAuthorizationRequest &, const SipAuthorizationRequest &) = default;

private:
    QString method_;
    QString requestUri_;
    bool forced_;
    QString authorizationHeaderName_;
};

// A header to put on the request. Both parts are single lines; the value (credentials) never shows
// in the text form.
class SipAuthorizationHeader {
public:
    // ArgumentError "Value must be a single line." naming `name` or `value` (the value is never
    // carried by the error).
    SipAuthorizationHeader(QString name, QString value);

    const QString &name() const { return name_; }
    const QString &value() const { return value_; }
    QString toString() const;  // "SipAuthorizationHeader(name: <name>, value: <redacted>)"

    friend bool operator==(const SipAuthorizationHeader &, const SipAuthorizationHeader &) = default;

private:
    QString name_;
    QString value_;
};

class SipAuthorizationException : public Error {
public:
    explicit SipAuthorizationException(QString message);
    QString toString() const override;  // "SipAuthorizationException: <message>"
};

// How a requester obtains credentials. `challenge` is the first WWW-Authenticate of a 401 or the
// first Proxy-Authenticate of a 407, or none when the response carried none. Failures arrive as
// failed futures (SipAuthorizationException, or the argument errors of value checks).
class SipRegistrationAuthorizationStrategy {
public:
    virtual ~SipRegistrationAuthorizationStrategy() = default;

    virtual async::Future<std::optional<SipAuthorizationHeader>> authorize(
        SipAuthorizationRequest request) = 0;
    virtual async::Future<bool> canRespondToChallenge(SipAuthorizationRequest request,
                                                      std::optional<QString> challenge) = 0;
    virtual async::Future<SipAuthorizationHeader> respondToChallenge(SipAuthorizationRequest request,
                                                                     std::optional<QString> challenge) = 0;
    // Forgets what earlier challenges taught the strategy.
    virtual void reset() = 0;
    virtual QString toString() const = 0;
};

// Throws ArgumentError "Value must be a single line." naming `name` when `value` holds a CR or LF;
// the value itself is never put into the error because it may be a secret.
const QString &requireSingleLineValue(const QString &value, const QString &name);

}  // namespace vexo
