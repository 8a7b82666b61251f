#pragma once

// What the call session tests start from: an authorization strategy that the test scripts, and the
// decoding of what the session sent.

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/message/codec.h"

namespace vexo::testing {

using async::testing::outcomeText;

// Gives an up-front header when told to, answers challenges with numbered headers under the name
// asked for, and records every request it was asked about.
class ScriptedCallAuthorization : public SipRegistrationAuthorizationStrategy {
public:
    async::Future<std::optional<SipAuthorizationHeader>> authorize(SipAuthorizationRequest request) override {
        authorized.push_back(request);
        if (holdAuthorize) return held.emplace().future();
        if (!upFront) return async::Future<std::optional<SipAuthorizationHeader>>::completed(std::nullopt);
        return async::Future<std::optional<SipAuthorizationHeader>>::completed(
            SipAuthorizationHeader(request.authorizationHeaderName(), *upFront));
    }
    async::Future<bool> canRespondToChallenge(SipAuthorizationRequest request,
                                              std::optional<QString> challenge) override {
        asked.push_back(request);
        challenges.push_back(challenge);
        return async::Future<bool>::completed(answerable);
    }
    async::Future<SipAuthorizationHeader> respondToChallenge(SipAuthorizationRequest request,
                                                             std::optional<QString>) override {
        ++responses;
        if (refuseToRespond) {
            return async::Future<SipAuthorizationHeader>::failed(
                SipAuthorizationException(QStringLiteral("No credentials for this realm.")));
        }
        return async::Future<SipAuthorizationHeader>::completed(SipAuthorizationHeader(
            request.authorizationHeaderName(), QStringLiteral("Digest response=\"%1\"").arg(responses)));
    }
    void reset() override {}
    QString toString() const override { return QStringLiteral("ScriptedCallAuthorization"); }

    std::optional<QString> upFront;
    bool answerable = true;
    bool refuseToRespond = false;
    bool holdAuthorize = false;  // authorize waits for `held`, as one that fetches a token does
    std::optional<async::Completer<std::optional<SipAuthorizationHeader>>> held;
    std::vector<SipAuthorizationRequest> authorized;
    std::vector<SipAuthorizationRequest> asked;
    std::vector<std::optional<QString>> challenges;
    int responses = 0;
};

inline SipMessage decodeSent(const QByteArray &bytes) {
    SipMessageDecoder decoder;
    SipDecodeResult result = decoder.add(bytes);
    if (result.messages.size() != 1 || result.failure) {
        ADD_FAILURE() << "not one message: " << bytes.toStdString();
        return SipMessage(SipStatusLine(500, QStringLiteral("none")), {});
    }
    return result.messages.front();
}

}  // namespace vexo::testing
