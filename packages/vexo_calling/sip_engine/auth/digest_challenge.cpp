#include "vexo_calling/sip_engine/auth/digest_challenge.h"

#include <QHash>

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

[[noreturn]] void fail(const QString &message) {
    throw SipAuthorizationException(message);
}

// The comma-separated name=value list after the scheme, names lower-cased. Quoted values keep
// backslash-escaped characters literally; unquoted values run to the next comma.
QHash<QString, QString> readParameters(const QString &input) {
    QHash<QString, QString> parameters;
    const qsizetype length = input.size();
    qsizetype i = 0;
    for (;;) {
        while (i < length && (isBlank(input[i]) || input[i] == QLatin1Char(','))) ++i;
        if (i >= length) break;

        const qsizetype nameStart = i;
        while (i < length && input[i] != QLatin1Char('=') && input[i] != QLatin1Char(',') &&
               !isBlank(input[i]))
            ++i;
        const QString name = text::toLowerCase(input.mid(nameStart, i - nameStart));
        while (i < length && isBlank(input[i])) ++i;
        if (name.isEmpty() || i >= length || input[i] != QLatin1Char('=')) {
            fail(QStringLiteral("Malformed authorization challenge parameter."));
        }
        ++i;
        while (i < length && isBlank(input[i])) ++i;

        QString value;
        if (i < length && input[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < length) {
                const QChar c = input[i++];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\')) {
                    if (i >= length) break;
                    value += input[i++];
                } else {
                    value += c;
                }
            }
            if (!closed) fail(QStringLiteral("Unterminated quoted authorization parameter."));
        } else {
            const qsizetype valueStart = i;
            while (i < length && input[i] != QLatin1Char(',')) ++i;
            value = trimSipText(input.mid(valueStart, i - valueStart)).toString();
        }

        if (parameters.contains(name))
            fail(QStringLiteral("Duplicate authorization parameter: ") + name + '.');
        parameters.insert(name, value);

        while (i < length && isBlank(input[i])) ++i;
        if (i < length && input[i] != QLatin1Char(',')) {
            fail(QStringLiteral("Expected comma between authorization parameters."));
        }
    }
    return parameters;
}

QString orNull(const std::optional<QString> &value) {
    return value ? *value : QStringLiteral("null");
}

}  // namespace

SipDigestChallenge SipDigestChallenge::parse(const QString &value) {
    requireSingleLineValue(value, QStringLiteral("challenge"));
    const QString trimmed = trimSipText(value).toString();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Value must not be empty."), QStringLiteral("challenge"));

    qsizetype blank = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (isBlank(trimmed[i])) {
            blank = i;
            break;
        }
    }
    if (blank <= 0 || text::toLowerCase(trimmed.left(blank)) != QLatin1String("digest")) {
        fail(QStringLiteral("Only SIP Digest challenges are supported."));
    }

    const QHash<QString, QString> parameters = readParameters(trimSipText(trimmed.mid(blank)).toString());

    SipDigestChallenge challenge;
    challenge.realm_ = parameters.value(QStringLiteral("realm"));
    challenge.nonce_ = parameters.value(QStringLiteral("nonce"));
    if (challenge.realm_.isEmpty() || challenge.nonce_.isEmpty()) {
        fail(QStringLiteral("Digest challenge must contain realm and nonce."));
    }

    if (const auto qop = parameters.constFind(QStringLiteral("qop")); qop != parameters.cend()) {
        bool offersAuth = false;
        for (const QString &item : qop->split(QLatin1Char(','))) {
            if (text::toLowerCase(trimSipText(item).toString()) == QLatin1String("auth")) offersAuth = true;
        }
        if (!offersAuth) fail(QStringLiteral("Digest challenge does not support qop=auth: ") + *qop + '.');
        challenge.qop_ = QStringLiteral("auth");
    }

    if (const auto stale = parameters.constFind(QStringLiteral("stale")); stale != parameters.cend()) {
        const QString lowered = text::toLowerCase(*stale);
        if (lowered == QLatin1String("true")) {
            challenge.stale_ = true;
        } else if (lowered == QLatin1String("false")) {
            challenge.stale_ = false;
        } else {
            fail(QStringLiteral("Digest stale parameter must be true or false."));
        }
    }

    challenge.algorithm_ = parameters.value(QStringLiteral("algorithm"), QStringLiteral("MD5"));
    if (const auto opaque = parameters.constFind(QStringLiteral("opaque")); opaque != parameters.cend()) {
        challenge.opaque_ = *opaque;
    }
    return challenge;
}

QString SipDigestChallenge::toString() const {
    return QStringLiteral("SipDigestChallenge(realm: ") + realm_ +
           QStringLiteral(", nonce: <redacted>, algorithm: ") + algorithm_ + QStringLiteral(", qop: ") +
           orNull(qop_) + QStringLiteral(", opaque: <redacted>, stale: ") +
           (stale_ ? (*stale_ ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null")) +
           ')';
}

}  // namespace vexo
