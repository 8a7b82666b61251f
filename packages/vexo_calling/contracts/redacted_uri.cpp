#include "vexo_calling/contracts/redacted_uri.h"

namespace vexo {

QString redactedUri(const QUrl &uri) {
    if (uri.host().isEmpty()) {
        const QString scheme = uri.scheme().isEmpty() ? QStringLiteral("uri") : uri.scheme();
        return scheme + QStringLiteral(":<redacted>");
    }
    return uri.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

}  // namespace vexo
