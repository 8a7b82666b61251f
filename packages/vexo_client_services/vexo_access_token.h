#pragma once

// VexoAccessToken: the credential put on every request, "Basic" with the value made at sign-in;
// a Basic token has no expiry. Its text form never shows the value:
// "VexoAccessToken(scheme: Basic, expiresAt: null, value: <redacted>)".
// VexoAccessTokenSource: where the session reads the token, afresh for every request; any caching
// is the source's own. A source answers a failure result when it has no token to give.
//
//     const VexoAccessToken token(basicValue);     // ArgumentError (value) "Must not be empty." for ""
//     class FixedTokenSource : public VexoAccessTokenSource {
//         async::Future<VexoClientResult<VexoAccessToken>> read() override { ... }
//     };
//
// Tokens are immutable and may be copied to any thread; a source is used on the session's thread.

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class VexoAccessToken {
public:
    explicit VexoAccessToken(QString value);

    const QString &value() const { return value_; }
    const QString &scheme() const { return scheme_; }
    const std::optional<DateTime> &expiresAt() const { return expiresAt_; }

    // "VexoAccessToken(scheme: <scheme>, expiresAt: <ISO time or null>, value: <redacted>)"
    QString toString() const;

private:
    QString value_;
    QString scheme_ = QStringLiteral("Basic");
    std::optional<DateTime> expiresAt_;
};

class VexoAccessTokenSource {
public:
    virtual ~VexoAccessTokenSource() = default;
    virtual async::Future<VexoClientResult<VexoAccessToken>> read() = 0;
};

}  // namespace vexo
