#include "vexo_calling/contracts/calling_configuration.h"

#include <cmath>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/redacted_uri.h"
#include "vexo_calling/contracts/runtime_fields.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {
namespace {

using value::Value;

QString numberText(double number) {
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(number) && !text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

void requirePositive(Duration duration, const char *name, const char *message) {
    if (duration > Duration::zero()) return;
    throw ArgumentError(QString::fromLatin1(message), QString::fromLatin1(name), durationText(duration));
}

void checkHeaders(const TextMap &headers, const char *name) {
    for (const auto &[header, text] : headers) {
        if (contracts_text::trimmed(header).isEmpty() || contracts_text::hasLineBreak(header) ||
            contracts_text::hasLineBreak(text)) {
            throw ArgumentError(QStringLiteral("Header names and values must be non-empty single lines."),
                                QString::fromLatin1(name));
        }
    }
}

QString headerNames(const TextMap &headers) {
    QStringList names;
    for (const auto &entry : headers) names.append(entry.first);
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

}  // namespace

CallingConfiguration::CallingConfiguration(Fields fields) : f_(std::move(fields)) {
    const QString signalingScheme = f_.signalingUri.scheme().toLower();
    if (signalingScheme != QLatin1StringView("ws") && signalingScheme != QLatin1StringView("wss")) {
        throw ArgumentError(QStringLiteral("Signaling URI must use ws or wss."),
                            QStringLiteral("signalingUri"),
                            ArgumentError::quoted(redactedUri(f_.signalingUri)));
    }
    const QString recordScheme = f_.addressOfRecord.scheme().toLower();
    if (recordScheme != QLatin1StringView("sip") && recordScheme != QLatin1StringView("sips")) {
        throw ArgumentError(QStringLiteral("Address of record must use sip or sips."),
                            QStringLiteral("addressOfRecord"),
                            ArgumentError::quoted(redactedUri(f_.addressOfRecord)));
    }
    const QString instanceId = contracts_text::trimmed(f_.instanceId);
    if (instanceId.isEmpty()) {
        throw ArgumentError(QStringLiteral("Instance ID must not be empty."), QStringLiteral("instanceId"),
                            ArgumentError::quoted(f_.instanceId));
    }
    f_.instanceId = instanceId;
    f_.userAgent = contracts_text::trimmed(f_.userAgent);
    requirePositive(f_.registrationExpires, "registrationExpires", "Registration expiry must be positive.");
    requirePositive(f_.signalingConnectTimeout, "signalingConnectTimeout",
                    "Signaling connection timeout must be positive.");
    if (f_.signalingReconnectDelay < Duration::zero()) {
        throw ArgumentError(QStringLiteral("Signaling reconnect delay must not be negative."),
                            QStringLiteral("signalingReconnectDelay"),
                            durationText(f_.signalingReconnectDelay));
    }
    if (f_.signalingReconnectMaxDelay < f_.signalingReconnectDelay) {
        throw ArgumentError(QStringLiteral("Maximum reconnect delay must not be shorter than initial delay."),
                            QStringLiteral("signalingReconnectMaxDelay"),
                            durationText(f_.signalingReconnectMaxDelay));
    }
    const double multiplier = f_.signalingReconnectBackoffMultiplier;
    if (!std::isfinite(multiplier) || multiplier < 1) {
        throw ArgumentError(QStringLiteral("Reconnect backoff multiplier must be finite and at least 1."),
                            QStringLiteral("signalingReconnectBackoffMultiplier"), numberText(multiplier));
    }
    const double jitter = f_.signalingReconnectJitterRatio;
    if (!std::isfinite(jitter) || jitter < 0 || jitter > 1) {
        throw ArgumentError(QStringLiteral("Reconnect jitter ratio must be from 0 to 1."),
                            QStringLiteral("signalingReconnectJitterRatio"), numberText(jitter));
    }
    requirePositive(f_.signalingKeepAliveInterval, "signalingKeepAliveInterval",
                    "Signaling keepalive interval must be positive.");
    requirePositive(f_.signalingKeepAliveTimeout, "signalingKeepAliveTimeout",
                    "Signaling keepalive timeout must be positive.");
    checkHeaders(f_.webSocketHeaders, "webSocketHeaders");
    checkHeaders(f_.registrationHeaders, "registrationHeaders");
}

QString CallingConfiguration::toString() const {
    const QStringList parts = {
        QStringLiteral("signalingUri: ") + redactedUri(f_.signalingUri),
        QStringLiteral("addressOfRecord: ") + redactedUri(f_.addressOfRecord),
        QStringLiteral("credentials: ") + vexo::toString(f_.authorization),
        QStringLiteral("instanceId: ") + f_.instanceId,
        QStringLiteral("userAgent: ") + f_.userAgent,
        QStringLiteral("registrationExpires: ") + durationText(f_.registrationExpires),
        QStringLiteral("signalingConnectTimeout: ") + durationText(f_.signalingConnectTimeout),
        QStringLiteral("signalingReconnectDelay: ") + durationText(f_.signalingReconnectDelay),
        QStringLiteral("signalingReconnectMaxDelay: ") + durationText(f_.signalingReconnectMaxDelay),
        QStringLiteral("signalingReconnectBackoffMultiplier: ") +
            numberText(f_.signalingReconnectBackoffMultiplier),
        QStringLiteral("signalingReconnectJitterRatio: ") + numberText(f_.signalingReconnectJitterRatio),
        QStringLiteral("signalingKeepAliveInterval: ") + durationText(f_.signalingKeepAliveInterval),
        QStringLiteral("signalingKeepAliveTimeout: ") + durationText(f_.signalingKeepAliveTimeout),
        QStringLiteral("activeCallSignalingLossPolicy: ") + wireName(f_.activeCallSignalingLossPolicy),
        QStringLiteral("newOutgoingCallPolicy: ") + wireName(f_.newOutgoingCallPolicy),
        QStringLiteral("microphoneControlPolicy: ") + wireName(f_.microphoneControlPolicy),
        QStringLiteral("incomingCallAdmissionPolicy: ") +
            (f_.incomingCallAdmissionPolicy.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")),
        QStringLiteral("allowBadCertificate: ") +
            (f_.allowBadCertificate ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("webSocketHeaders: ") + headerNames(f_.webSocketHeaders),
        QStringLiteral("registrationHeaders: ") + headerNames(f_.registrationHeaders),
    };
    return QStringLiteral("CallingConfiguration(") + parts.join(QStringLiteral(", ")) + u')';
}

namespace {

Value encodeAuthorization(const CallingRegistrationAuthorization &authorization) {
    if (const auto *digest = std::get_if<CallingCredentials>(&authorization)) {
        return Value::map({{QStringLiteral("type"), "digest"},
                           {QStringLiteral("authorizationUser"), digest->authorizationUser()},
                           {QStringLiteral("password"), digest->password()},
                           {QStringLiteral("realm"), digest->realm()}});
    }
    if (const auto *token = std::get_if<CallingTokenCredentials>(&authorization)) {
        return Value::map({{QStringLiteral("type"), "token"},
                           {QStringLiteral("authorizationUser"), token->authorizationUser()},
                           {QStringLiteral("token"), token->token()},
                           {QStringLiteral("headerName"), token->headerName()},
                           {QStringLiteral("scheme"), token->scheme()}});
    }
    const auto &dynamic = std::get<CallingDynamicTokenCredentials>(authorization);
    return Value::map({{QStringLiteral("type"), "dynamicToken"},
                       {QStringLiteral("authorizationUser"), dynamic.authorizationUser()}});
}

CallingRegistrationAuthorization decodeAuthorization(const Value &map) {
    const QString &type = requireRuntimeString(map, QStringLiteral("type"));
    if (type == QLatin1StringView("digest")) {
        const QString &user = requireRuntimeString(map, QStringLiteral("authorizationUser"));
        const QString &password = requireRuntimeString(map, QStringLiteral("password"));
        return CallingCredentials(user, password, optionalRuntimeString(map, QStringLiteral("realm")));
    }
    if (type == QLatin1StringView("token")) {
        const QString &user = requireRuntimeString(map, QStringLiteral("authorizationUser"));
        const QString &token = requireRuntimeString(map, QStringLiteral("token"));
        const QString &headerName = requireRuntimeString(map, QStringLiteral("headerName"));
        const QString &scheme = requireRuntimeString(map, QStringLiteral("scheme"));
        return CallingTokenCredentials(user, token, headerName, scheme);
    }
    if (type == QLatin1StringView("dynamicToken")) {
        return CallingDynamicTokenCredentials(requireRuntimeString(map, QStringLiteral("authorizationUser")));
    }
    throw FormatError(QStringLiteral("Unknown registration authorization type."));
}

QUrl parseUri(const QString &text) {
    QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid()) {
        // The parser's explanation names the whole text after a semicolon; the text may hold user
        // information, so only the explanation is kept.
        throw FormatError(uri.errorString().section(u';', 0, 0));
    }
    return uri;
}

qint64 micros(Duration duration) {
    return duration.count();
}

}  // namespace

Value encodeCallingConfiguration(const CallingConfiguration &configuration) {
    const auto &f = configuration.fields();
    return Value::map({
        {QStringLiteral("signalingUri"), f.signalingUri.toString(QUrl::FullyEncoded)},
        {QStringLiteral("addressOfRecord"), f.addressOfRecord.toString(QUrl::FullyEncoded)},
        {QStringLiteral("authorization"), encodeAuthorization(f.authorization)},
        {QStringLiteral("instanceId"), f.instanceId},
        {QStringLiteral("userAgent"), f.userAgent},
        {QStringLiteral("registrationExpiresMicros"), micros(f.registrationExpires)},
        {QStringLiteral("signalingConnectTimeoutMicros"), micros(f.signalingConnectTimeout)},
        {QStringLiteral("signalingReconnectDelayMicros"), micros(f.signalingReconnectDelay)},
        {QStringLiteral("signalingReconnectMaxDelayMicros"), micros(f.signalingReconnectMaxDelay)},
        {QStringLiteral("signalingReconnectBackoffMultiplier"), f.signalingReconnectBackoffMultiplier},
        {QStringLiteral("signalingReconnectJitterRatio"), f.signalingReconnectJitterRatio},
        {QStringLiteral("signalingKeepAliveIntervalMicros"), micros(f.signalingKeepAliveInterval)},
        {QStringLiteral("signalingKeepAliveTimeoutMicros"), micros(f.signalingKeepAliveTimeout)},
        {QStringLiteral("activeCallSignalingLossPolicy"), wireName(f.activeCallSignalingLossPolicy)},
        {QStringLiteral("newOutgoingCallPolicy"), wireName(f.newOutgoingCallPolicy)},
        {QStringLiteral("microphoneControlPolicy"), wireName(f.microphoneControlPolicy)},
        {QStringLiteral("incomingCallAdmissionPolicy"),
         encodeIncomingCallAdmissionPolicy(f.incomingCallAdmissionPolicy)},
        {QStringLiteral("allowBadCertificate"), f.allowBadCertificate},
        {QStringLiteral("webSocketHeaders"), encodeTextMap(f.webSocketHeaders)},
        {QStringLiteral("registrationHeaders"), encodeTextMap(f.registrationHeaders)},
    });
}

CallingConfiguration decodeCallingConfiguration(const Value &map) {
    CallingRegistrationAuthorization authorization =
        decodeAuthorization(requireRuntimeMap(map, QStringLiteral("authorization")));
    const QUrl signalingUri = parseUri(requireRuntimeString(map, QStringLiteral("signalingUri")));
    const QUrl addressOfRecord = parseUri(requireRuntimeString(map, QStringLiteral("addressOfRecord")));
    const QString instanceId = requireRuntimeString(map, QStringLiteral("instanceId"));
    const QString userAgent = requireRuntimeString(map, QStringLiteral("userAgent"));
    const qint64 expires = requireRuntimeInt(map, QStringLiteral("registrationExpiresMicros"));
    const qint64 connectTimeout = requireRuntimeInt(map, QStringLiteral("signalingConnectTimeoutMicros"));
    const qint64 reconnectDelay = requireRuntimeInt(map, QStringLiteral("signalingReconnectDelayMicros"));
    const qint64 reconnectMaxDelay =
        optionalRuntimeInt(map, QStringLiteral("signalingReconnectMaxDelayMicros")).value_or(reconnectDelay);
    const double multiplier =
        optionalRuntimeNumber(map, QStringLiteral("signalingReconnectBackoffMultiplier")).value_or(1.0);
    const double jitter =
        optionalRuntimeNumber(map, QStringLiteral("signalingReconnectJitterRatio")).value_or(0.0);
    const qint64 keepAliveInterval =
        requireRuntimeInt(map, QStringLiteral("signalingKeepAliveIntervalMicros"));
    const qint64 keepAliveTimeout = requireRuntimeInt(map, QStringLiteral("signalingKeepAliveTimeoutMicros"));
    const auto lossPolicy = parseEnum<ActiveCallSignalingLossPolicy>(
        requireRuntimeString(map, QStringLiteral("activeCallSignalingLossPolicy")));
    const auto outgoingPolicy =
        parseEnum<NewOutgoingCallPolicy>(requireRuntimeString(map, QStringLiteral("newOutgoingCallPolicy")));
    const auto microphonePolicy = parseEnum<MicrophoneControlPolicy>(
        requireRuntimeString(map, QStringLiteral("microphoneControlPolicy")));
    const IncomingCallAdmissionPolicy admission = decodeIncomingCallAdmissionPolicy(
        requireRuntimeMap(map, QStringLiteral("incomingCallAdmissionPolicy")));
    const bool allowBadCertificate = runtimeFlag(map, QStringLiteral("allowBadCertificate"));
    TextMap webSocketHeaders = readRuntimeTextMap(map.find(QStringLiteral("webSocketHeaders")));
    TextMap registrationHeaders = readRuntimeTextMap(map.find(QStringLiteral("registrationHeaders")));

    return CallingConfiguration({
        .signalingUri = signalingUri,
        .addressOfRecord = addressOfRecord,
        .authorization = std::move(authorization),
        .instanceId = instanceId,
        .userAgent = userAgent,
        .registrationExpires = Duration(expires),
        .signalingConnectTimeout = Duration(connectTimeout),
        .signalingReconnectDelay = Duration(reconnectDelay),
        .signalingReconnectMaxDelay = Duration(reconnectMaxDelay),
        .signalingReconnectBackoffMultiplier = multiplier,
        .signalingReconnectJitterRatio = jitter,
        .signalingKeepAliveInterval = Duration(keepAliveInterval),
        .signalingKeepAliveTimeout = Duration(keepAliveTimeout),
        .activeCallSignalingLossPolicy = lossPolicy,
        .newOutgoingCallPolicy = outgoingPolicy,
        .microphoneControlPolicy = microphonePolicy,
        .incomingCallAdmissionPolicy = admission,
        .allowBadCertificate = allowBadCertificate,
        .webSocketHeaders = std::move(webSocketHeaders),
        .registrationHeaders = std::move(registrationHeaders),
    });
}

}  // namespace vexo
