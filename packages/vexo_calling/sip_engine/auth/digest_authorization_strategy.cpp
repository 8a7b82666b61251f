#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "platform/text/text.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {
namespace {

QString md5Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString quoted(const QString &name, QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return name + QLatin1String("=\"") + value + QLatin1Char('"');
}

bool sameHeaderName(const std::optional<QString> &cached, const QString &name) {
    return cached && text::toLowerCase(*cached) == text::toLowerCase(name);
}

template <class T, class F>
async::Future<T> settledNow(F &&operation) {
    try {
        return async::Future<T>::completed(operation());
    } catch (...) {
        return async::Future<T>::failed(std::current_exception());
    }
}

}  // namespace

QString secureSipCnonce() {
    QByteArray bytes(12, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

SipDigestAuthorizationStrategy::SipDigestAuthorizationStrategy(QString username, QString password,
                                                               std::optional<QString> realm,
                                                               CnonceSource cnonceSource)
    : password_(std::move(password)),
      cnonceSource_(cnonceSource ? std::move(cnonceSource) : secureSipCnonce) {
    requireSingleLineValue(username, QStringLiteral("username"));
    username_ = trimSipText(username).toString();
    if (username_.isEmpty())
        throw ArgumentError(QStringLiteral("Value must not be empty."), QStringLiteral("username"));
    if (realm) realm_ = trimSipText(*realm).toString();
}

SipDigestChallenge SipDigestAuthorizationStrategy::parseAndCheck(const QString &value) const {
    SipDigestChallenge challenge = SipDigestChallenge::parse(value);
    if (realm_ && challenge.realm() != *realm_) {
        throw SipAuthorizationException(QStringLiteral("Digest realm does not match the configured realm."));
    }
    if (text::toUpperCase(challenge.algorithm()) != QLatin1String("MD5")) {
        throw SipAuthorizationException(QStringLiteral("Unsupported Digest algorithm: ") +
                                        challenge.algorithm() + '.');
    }
    if (challenge.qop() && *challenge.qop() != QLatin1String("auth")) {
        throw SipAuthorizationException(QStringLiteral("Unsupported Digest qop: ") + *challenge.qop() + '.');
    }
    return challenge;
}

SipAuthorizationHeader SipDigestAuthorizationStrategy::header(const SipAuthorizationRequest &request,
                                                              const SipDigestChallenge &challenge,
                                                              const QString &headerName) {
    // The count advances and a cnonce is drawn even without qop, so the sequence a server sees does
    // not depend on which challenges came in between.
    ++nonceCount_;
    const QString nc = QStringLiteral("%1").arg(nonceCount_, 8, 16, QLatin1Char('0'));
    const QString cnonce = cnonceSource_();
    if (cnonce.isEmpty())
        throw ArgumentError(QStringLiteral("Value must not be empty."), QStringLiteral("cnonce"));

    const QString ha1 = md5Hex(username_ + ':' + challenge.realm() + ':' + password_);
    const QString ha2 = md5Hex(request.method() + ':' + request.requestUri());
    const QString response = challenge.qop() ? md5Hex(ha1 + ':' + challenge.nonce() + ':' + nc + ':' +
                                                      cnonce + ':' + *challenge.qop() + ':' + ha2)
                                             : md5Hex(ha1 + ':' + challenge.nonce() + ':' + ha2);

    QStringList items{QStringLiteral("algorithm=MD5"),
                      quoted(QStringLiteral("username"), username_),
                      quoted(QStringLiteral("realm"), challenge.realm()),
                      quoted(QStringLiteral("nonce"), challenge.nonce()),
                      quoted(QStringLiteral("uri"), request.requestUri()),
                      quoted(QStringLiteral("response"), response)};
    if (challenge.opaque()) items << quoted(QStringLiteral("opaque"), *challenge.opaque());
    if (challenge.qop()) {
        items << QStringLiteral("qop=auth") << quoted(QStringLiteral("cnonce"), cnonce)
              << QStringLiteral("nc=") + nc;
    }
    return SipAuthorizationHeader(headerName, QStringLiteral("Digest ") + items.join(QLatin1String(", ")));
}

std::optional<SipAuthorizationHeader> SipDigestAuthorizationStrategy::authorizeNow(
    const SipAuthorizationRequest &request) {
    if (!cachedChallenge_) return std::nullopt;
    return header(request, *cachedChallenge_, *cachedHeaderName_);
}

bool SipDigestAuthorizationStrategy::canRespondToChallengeNow(const SipAuthorizationRequest &request,
                                                              const std::optional<QString> &value) {
    if (!value) return false;
    const SipDigestChallenge challenge = parseAndCheck(*value);
    if (!cachedChallenge_) return true;
    // The server refused credentials computed for this very nonce: answering again cannot help.
    const bool refusedAgain = challenge.nonce() == cachedChallenge_->nonce() &&
                              sameHeaderName(cachedHeaderName_, request.authorizationHeaderName()) &&
                              challenge.stale() != true;
    return !refusedAgain;
}

SipAuthorizationHeader SipDigestAuthorizationStrategy::respondToChallengeNow(
    const SipAuthorizationRequest &request, const std::optional<QString> &value) {
    if (!value) throw SipAuthorizationException(QStringLiteral("SIP Digest challenge is missing."));
    SipDigestChallenge challenge = parseAndCheck(*value);
    const bool sameNonce = cachedChallenge_ && cachedChallenge_->nonce() == challenge.nonce() &&
                           sameHeaderName(cachedHeaderName_, request.authorizationHeaderName());
    if (!sameNonce) nonceCount_ = 0;
    cachedChallenge_ = std::move(challenge);
    cachedHeaderName_ = request.authorizationHeaderName();
    return header(request, *cachedChallenge_, *cachedHeaderName_);
}

async::Future<std::optional<SipAuthorizationHeader>> SipDigestAuthorizationStrategy::authorize(
    SipAuthorizationRequest request) {
    return settledNow<std::optional<SipAuthorizationHeader>>([&] { return authorizeNow(request); });
}

async::Future<bool> SipDigestAuthorizationStrategy::canRespondToChallenge(SipAuthorizationRequest request,
                                                                          std::optional<QString> challenge) {
    return settledNow<bool>([&] { return canRespondToChallengeNow(request, challenge); });
}

async::Future<SipAuthorizationHeader> SipDigestAuthorizationStrategy::respondToChallenge(
    SipAuthorizationRequest request, std::optional<QString> challenge) {
    return settledNow<SipAuthorizationHeader>([&] { return respondToChallengeNow(request, challenge); });
}

void SipDigestAuthorizationStrategy::reset() {
    cachedChallenge_.reset();
    cachedHeaderName_.reset();
    nonceCount_ = 0;
}

QString SipDigestAuthorizationStrategy::toString() const {
    return QStringLiteral("SipDigestAuthorizationStrategy(username: ") + username_ +
           QStringLiteral(", password: <redacted>, challenge: ") +
           (cachedChallenge_ ? QStringLiteral("cached") : QStringLiteral("none")) + ')';
}

}  // namespace vexo
