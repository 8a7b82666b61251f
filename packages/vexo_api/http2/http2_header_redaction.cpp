#include "vexo_api/http2/http2_header_redaction.h"

#include <QStringList>
#include <array>

namespace vexo::api {

bool isSecretHeaderName(QByteArrayView name) {
    const QByteArray lower = name.toByteArray().toLower();
    static constexpr std::array<const char *, 5> exact{"authorization", "proxy-authorization", "cookie",
                                                       "set-cookie", "nats_password"};
    for (const char *candidate : exact) {
        if (lower == candidate) return true;
    }
    // Custom headers name their credentials freely ("x-api-token", "x-client-secret").
    static constexpr std::array<const char *, 4> parts{"password", "passwd", "token", "secret"};
    for (const char *part : parts) {
        if (lower.contains(part)) return true;
    }
    return false;
}

QString shownHeaderValue(const Http2Header &header) {
    if (isSecretHeaderName(header.name)) return QStringLiteral("<redacted>");
    return QString::fromUtf8(header.value);
}

QString redactedHeadersText(const Http2Headers &headers) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(headers.size()));
    for (const Http2Header &header : headers) {
        lines.append(QString::fromLatin1(header.name) + QStringLiteral(": ") + shownHeaderValue(header));
    }
    return lines.join(QStringLiteral(", "));
}

}  // namespace vexo::api
