#include "vexo_calling/sip_engine/auth/authorization.h"

namespace vexo {

const QString &requireSingleLineValue(const QString &value, const QString &name) {
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
        throw ArgumentError(QStringLiteral("Value must be a single line."), name);
    }
    return value;
}

SipAuthorizationRequest::SipAuthorizationRequest(QString method, QString requestUri, bool forced,
                                                 QString authorizationHeaderName)
    : method_(std::move(method)),
      requestUri_(std::move(requestUri)),
      forced_(forced),
      authorizationHeaderName_(std::move(authorizationHeaderName)) {}

SipAuthorizationHeader::SipAuthorizationHeader(QString name, QString value)
    : name_(requireSingleLineValue(name, QStringLiteral("name"))),
      value_(requireSingleLineValue(value, QStringLiteral("value"))) {}

QString SipAuthorizationHeader::toString() const {
    return QStringLiteral("SipAuthorizationHeader(name: %1, value: <redacted>)").arg(name_);
}

SipAuthorizationException::SipAuthorizationException(QString message) : Error(std::move(message)) {}

QString SipAuthorizationException::toString() const {
    return QStringLiteral("SipAuthorizationException: ") + message();
}

}  // namespace vexo
