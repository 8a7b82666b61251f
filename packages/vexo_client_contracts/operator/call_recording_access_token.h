#pragma once

// A short-lived token for downloading call recordings (CallRecordingAccessToken), what hands it
// out (CallRecordingAccessTokenProvider), and putting it into a recording address.
//   - isValidAt(now, safetyWindow): the token expires after now (in UTC) plus the window.
//   - Tokens compare by identity and have no text form that shows their value: toString() names
//     only the expiry, so a token may be logged without leaking it.
//   - The provider answers a cached token while it stays valid for its safety window, shares a
//     request in flight among all callers (forceRefresh too), and with forceRefresh drops the
//     cached token before fetching. Failures have source "recordings".
//   - withRecordingAccessToken(url, token): the address with the query parameter "token" set to
//     the token's value, an earlier "token" replaced and every other parameter kept.
//
//     auto token = co_await provider->accessToken();
//     QUrl address = withRecordingAccessToken(recording.url, token.value());
//
// Tokens are immutable and may be copied to any thread; use providers on the scheduler's thread.

#include <QString>
#include <QUrl>

#include "platform/async/future.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class CallRecordingAccessToken {
public:
    CallRecordingAccessToken(QString value, DateTime expiresAt)
        : value_(std::move(value)), expiresAt_(expiresAt.toUtc()) {}

    const QString &value() const { return value_; }
    const DateTime &expiresAt() const { return expiresAt_; }
    bool isValidAt(const DateTime &now, Duration safetyWindow = Duration::zero()) const;

    // "CallRecordingAccessToken(expiresAt: <ISO 8601>, value: <redacted>)"
    QString toString() const;

private:
    QString value_;
    DateTime expiresAt_;
};

class CallRecordingAccessTokenProvider : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<CallRecordingAccessToken>> accessToken(
        bool forceRefresh = false) = 0;
};

QUrl withRecordingAccessToken(const QUrl &url, const CallRecordingAccessToken &token);

}  // namespace vexo
