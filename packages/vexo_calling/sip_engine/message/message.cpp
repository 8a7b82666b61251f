#include "vexo_calling/sip_engine/message/message.h"

#include "platform/text/text.h"
#include "platform/text/utf8.h"

namespace vexo {

namespace {

[[noreturn]] void refuse(const QString &message, const QString &name, const QString &value) {
    throw ArgumentError(message, name, value);
}

}  // namespace

// ---- Start lines ----

const QString &SipRequestLine::sipVersion() {
    static const QString version = QStringLiteral("SIP/2.0");
    return version;
}

static void requireSipVersion(const QString &version) {
    if (version != SipRequestLine::sipVersion()) {
        refuse(QStringLiteral("Only SIP/2.0 is supported."), QStringLiteral("version"),
               ArgumentError::quoted(version));
    }
}

SipRequestLine::SipRequestLine(const QString &method, const QString &requestUri, const QString &version)
    : method_(validateSipToken(method, QStringLiteral("method"))),
      requestUri_(requireNonEmptySipValue(requestUri, QStringLiteral("requestUri"))),
      version_(version) {
    requireSipVersion(version);
}

SipStatusLine::SipStatusLine(qint64 statusCode, const QString &reasonPhrase, const QString &version)
    : version_(version), reasonPhrase_(requireNoLineBreak(reasonPhrase, QStringLiteral("reasonPhrase"))) {
    requireSipVersion(version);
    if (statusCode < 100 || statusCode > 699) {
        refuse(QStringLiteral("SIP status code must be between 100 and 699."), QStringLiteral("statusCode"),
               QString::number(statusCode));
    }
    statusCode_ = int(statusCode);
}

// ---- Headers ----

SipHeader::SipHeader(const QString &name, const QString &value)
    : name_(validateSipHeaderName(name)), value_(requireNoLineBreak(value, QStringLiteral("value"))) {}

// ---- Message ----

SipMessage::SipMessage(SipStartLine startLine, QList<SipHeader> headers, QByteArray body)
    : startLine_(std::move(startLine)), headers_(std::move(headers)), body_(std::move(body)) {}

void SipHeadersNamed::Iterator::skip() {
    while (at_ != end_ && !sipHeaderNameIs(at_->name(), *canonical_)) ++at_;
}

SipHeadersNamed SipMessage::headersNamed(QStringView name) const {
    return SipHeadersNamed(headers_, canonicalSipHeaderName(name));
}

std::optional<QString> SipMessage::headerValue(QStringView name) const {
    const QString canonical = canonicalSipHeaderName(name);
    for (const SipHeader &header : headers_) {
        if (sipHeaderNameIs(header.name(), canonical)) return header.value();
    }
    return std::nullopt;
}

QString SipMessage::requireSingleHeaderValue(const QString &name) const {
    const QString canonical = canonicalSipHeaderName(name);
    const SipHeader *found = nullptr;
    for (const SipHeader &header : headers_) {
        if (!sipHeaderNameIs(header.name(), canonical)) continue;
        if (canonical == u"via") return header.value();
        if (found)
            throw SipHeaderValueParseException(QStringLiteral("More than one ") + name +
                                               QStringLiteral(" header found."));
        found = &header;
    }
    if (!found)
        throw SipHeaderValueParseException(QStringLiteral("Required ") + name +
                                           QStringLiteral(" header is missing."));
    return found->value();
}

QString SipMessage::callId() const {
    const QString value = requireSingleHeaderValue(QStringLiteral("Call-ID"));
    const QStringView trimmed = trimSipText(value);
    bool valid = !trimmed.isEmpty();
    for (QChar c : trimmed) valid = valid && !isSipWhiteSpaceOrControl(c.unicode());
    if (!valid)
        throw SipHeaderValueParseException(QStringLiteral("Malformed Call-ID header."), trimmed.toString());
    return trimmed.size() == value.size() ? value : trimmed.toString();
}

SipCSeqValue SipMessage::cseq() const {
    return SipCSeqValue::parse(requireSingleHeaderValue(QStringLiteral("CSeq")));
}

SipViaValue SipMessage::topVia() const {
    return SipViaValue::parse(requireSingleHeaderValue(QStringLiteral("Via")));
}

SipNameAddressValue SipMessage::to() const {
    return SipNameAddressValue::parse(requireSingleHeaderValue(QStringLiteral("To")));
}

SipNameAddressValue SipMessage::from() const {
    return SipNameAddressValue::parse(requireSingleHeaderValue(QStringLiteral("From")));
}

QList<SipContactValue> SipMessage::contacts() const {
    QList<SipContactValue> result;
    for (const SipHeader &header : headers_) {
        if (sipHeaderNameIs(header.name(), u"contact"))
            result.append(SipContactValue::parseList(header.value()));
    }
    return result;
}

std::optional<QString> SipMessage::firstContactUri(std::optional<QString> fallback) const {
    for (const SipContactValue &contact : contacts()) {
        if (!contact.isWildcard() && contact.uri()) return contact.uri();
    }
    return fallback;
}

QString SipMessage::contactOrFromUri() const {
    if (std::optional<QString> uri = firstContactUri()) return *uri;
    return from().uri();
}

std::optional<SessionDescription> SipMessage::sdpAnswer() const {
    if (body_.isEmpty()) return std::nullopt;
    const std::optional<QString> contentType = headerValue(u"Content-Type");
    if (!contentType) return std::nullopt;
    const qsizetype semicolon = contentType->indexOf(u';');
    const QStringView mediaType =
        trimSipText(QStringView(*contentType).first(semicolon < 0 ? contentType->size() : semicolon));
    if (text::toLowerCase(mediaType.toString()) != u"application/sdp") return std::nullopt;
    QString sdp = text::decodeUtf8(body_);
    // A blank body carries no answer; a peer's stray white space must not surface as an argument error.
    if (trimSipText(sdp).isEmpty()) return std::nullopt;
    return SessionDescription(SessionDescriptionType::answer, std::move(sdp));
}

QList<SipHeader> SipMessage::headersIn(std::initializer_list<QStringView> canonicalNames) const {
    QList<SipHeader> result;
    for (const SipHeader &header : headers_) {
        for (QStringView name : canonicalNames) {
            if (sipHeaderNameIs(header.name(), name)) {
                result.append(header);
                break;
            }
        }
    }
    return result;
}

QList<SipHeader> SipMessage::headersIn(const QList<QString> &canonicalNames) const {
    QList<SipHeader> result;
    for (const SipHeader &header : headers_) {
        for (const QString &name : canonicalNames) {
            if (sipHeaderNameIs(header.name(), name)) {
                result.append(header);
                break;
            }
        }
    }
    return result;
}

SipFailureDetails SipMessage::failureDetails(const QString &callId, const QString &targetUri) const {
    SipFailureDetails details;
    details.append({QStringLiteral("callId"), callId});
    details.append({QStringLiteral("targetUri"), targetUri});
    static const std::pair<QStringView, QStringView> copied[] = {
        {u"Reason", u"reasonHeader"}, {u"Warning", u"warning"}, {u"Server", u"server"}};
    for (const auto &[header, key] : copied) {
        if (std::optional<QString> value = headerValue(header)) {
            const QStringView trimmed = trimSipText(*value);
            if (!trimmed.isEmpty()) details.append({key.toString(), trimmed.toString()});
        }
    }
    if (!body_.isEmpty()) {
        const QString decoded = text::decodeUtf8Replacing(body_);
        const QStringView trimmed = trimSipText(decoded);
        if (!trimmed.isEmpty()) {
            constexpr qsizetype limit = 512;
            details.append({QStringLiteral("responseBody"),
                            trimmed.size() > limit ? trimmed.first(limit).toString() + QStringLiteral("...")
                                                   : trimmed.toString()});
        }
    }
    return details;
}

}  // namespace vexo
