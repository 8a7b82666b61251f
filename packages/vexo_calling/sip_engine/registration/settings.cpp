#include "vexo_calling/sip_engine/registration/settings.h"

#include <cmath>

#include "platform/errors/errors.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

bool hasLineBreak(const QString &text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

void requireSingleLine(const QString &value, const QString &name) {
    if (hasLineBreak(value)) throw ArgumentError(QStringLiteral("Value must be a single line."), name);
}

void requireSingleLineName(const QString &value, const QString &name) {
    requireSingleLine(value, name);
    if (trimSipText(value).isEmpty()) throw ArgumentError(QStringLiteral("Value must not be empty."), name);
}

// A real number as error texts show it.
QString numberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(value, 'g', 17);
}

void checkDurations(const SipRegistrationSettings::Fields &f) {
    const Duration zero{0};
    const bool valid = f.registrationExpires > zero && f.connectTimeout > zero && f.reconnectDelay >= zero &&
                       f.reconnectMaxDelay >= f.reconnectDelay && f.keepAliveInterval > zero &&
                       f.keepAliveTimeout > zero;
    if (!valid) throw ArgumentError(QStringLiteral("Registration durations are invalid."));
}

void checkWebSocketHeaders(const TextMap &headers) {
    for (const auto &[name, value] : headers) {
        requireSingleLineName(name, QStringLiteral("WebSocket header name"));
        for (QChar c : trimSipText(name)) {
            if (c == u':' || isSipWhiteSpaceOrControl(c.unicode())) {
                throw ArgumentError(QStringLiteral("WebSocket header name is invalid."),
                                    QStringLiteral("webSocketHeaders"));
            }
        }
        requireSingleLine(value, QStringLiteral("WebSocket header value"));
    }
}

void checkAdditionalHeaders(const TextMap &headers) {
    static const QStringList owned{QStringLiteral("via"),
                                   QStringLiteral("max-forwards"),
                                   QStringLiteral("to"),
                                   QStringLiteral("from"),
                                   QStringLiteral("call-id"),
                                   QStringLiteral("cseq"),
                                   QStringLiteral("authorization"),
                                   QStringLiteral("proxy-authorization"),
                                   QStringLiteral("x-force"),
                                   QStringLiteral("contact"),
                                   QStringLiteral("expires"),
                                   QStringLiteral("content-length")};
    for (const auto &[name, value] : headers) {
        if (owned.contains(canonicalSipHeaderName(name))) {
            throw ArgumentError(QStringLiteral("Registration header is owned by the SIP engine."),
                                QStringLiteral("additionalHeaders"));
        }
        requireSingleLineName(name, QStringLiteral("header name"));
        requireSingleLine(value, QStringLiteral("header value"));
        (void)SipHeader(name, value);
    }
}

SipRegistrationSettings::Fields checked(SipRegistrationSettings::Fields f) {
    checkDurations(f);
    if (!std::isfinite(f.reconnectBackoffMultiplier) || f.reconnectBackoffMultiplier < 1) {
        throw ArgumentError(QString(), QStringLiteral("reconnectBackoffMultiplier"),
                            numberText(f.reconnectBackoffMultiplier));
    }
    if (!std::isfinite(f.reconnectJitterRatio) || f.reconnectJitterRatio < 0 || f.reconnectJitterRatio > 1) {
        throw ArgumentError(QString(), QStringLiteral("reconnectJitterRatio"),
                            numberText(f.reconnectJitterRatio));
    }
    f.transport = validateStrictSipToken(f.transport, QStringLiteral("transport"));
    requireSingleLine(f.userAgent, QStringLiteral("userAgent"));
    checkWebSocketHeaders(f.webSocketHeaders);
    checkAdditionalHeaders(f.additionalHeaders);
    return f;
}

}  // namespace

SipRegistrationSettings::SipRegistrationSettings(Fields fields) : f_(checked(std::move(fields))) {}

}  // namespace vexo
