#include "vexo_client_contracts/operator/call_recording_access_token.h"

#include <QUrlQuery>

namespace vexo {

namespace {

const QString tokenParameter = QStringLiteral("token");

}  // namespace

bool CallRecordingAccessToken::isValidAt(const DateTime &now, Duration safetyWindow) const {
    return expiresAt_ > now.toUtc().add(safetyWindow);
}

QString CallRecordingAccessToken::toString() const {
    return QStringLiteral("CallRecordingAccessToken(expiresAt: %1, value: <redacted>)")
        .arg(expiresAt_.toIso8601String());
}

QUrl withRecordingAccessToken(const QUrl &url, const CallRecordingAccessToken &token) {
    QUrlQuery query(url);
    query.removeAllQueryItems(tokenParameter);
    // Percent-encoded in full, so a "+", "&" or "=" in the token stays part of its value.
    query.addQueryItem(tokenParameter, QString::fromLatin1(QUrl::toPercentEncoding(token.value())));
    QUrl out = url;
    out.setQuery(query);
    return out;
}

}  // namespace vexo
