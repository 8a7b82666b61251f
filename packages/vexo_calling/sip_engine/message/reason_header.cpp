#include "vexo_calling/sip_engine/message/reason_header.h"

#include <QHash>

#include "platform/text/text.h"

namespace vexo {

namespace {

// Splits at `separator` outside quoted strings; none when the text ends inside a quoted string or
// after an escaping backslash.
std::optional<QList<QStringView>> splitOutsideQuotes(QStringView text, QChar separator) {
    QList<QStringView> pieces;
    SipQuoteScanner quotes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (quotes.outside(text[i]) && text[i] == separator) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (quotes.unterminated()) return std::nullopt;
    pieces.append(text.sliced(start));
    return pieces;
}

bool isReasonToken(QStringView text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (isSipWhiteSpaceOrControl(c.unicode())) return false;
    }
    return true;
}

std::optional<SipReasonHeaderValue> parseEntry(QStringView entry) {
    const std::optional<QList<QStringView>> parts = splitOutsideQuotes(entry, u';');
    if (!parts) return std::nullopt;
    const QStringView protocol = trimSipText(parts->front());
    if (!isReasonToken(protocol)) return std::nullopt;
    SipReasonParameters params;
    // A hostile entry may carry thousands of names; a repeated one is found by hash, not by a scan.
    QHash<QString, qsizetype> positions;
    for (qsizetype p = 1; p < parts->size(); ++p) {
        const QStringView part = trimSipText((*parts)[p]);
        if (part.isEmpty()) return std::nullopt;
        QStringView name = part;
        std::optional<QString> value;
        const std::optional<QList<QStringView>> halves = splitOutsideQuotes(part, u'=');
        if (!halves) return std::nullopt;
        if (halves->size() > 1) {
            name = trimSipText(halves->front());
            try {
                value = unquoteSipParameterValue(trimSipText(part.sliced(halves->front().size() + 1)));
            } catch (const SipHeaderValueParseException &) {
                return std::nullopt;
            }
        }
        if (!isReasonToken(name)) return std::nullopt;
        QString key = text::toLowerCase(name.toString());
        if (const auto existing = positions.constFind(key); existing != positions.cend()) {
            params[*existing].second = std::move(value);
        } else {
            positions.insert(key, params.size());
            params.append({std::move(key), std::move(value)});
        }
    }
    return SipReasonHeaderValue(false, entry.toString(), protocol.toString(), std::move(params));
}

}  // namespace

std::optional<QString> SipReasonHeaderValue::parameter(QStringView name) const {
    const QString key = text::toLowerCase(trimSipText(name).toString());
    for (const auto &[parameterName, value] : params_) {
        if (parameterName == key) return value;
    }
    return std::nullopt;
}

std::optional<qint64> SipReasonHeaderValue::cause() const {
    const std::optional<QString> value = parameter(u"cause");
    return value ? text::readInteger(*value) : std::nullopt;
}

QList<SipReasonHeaderValue> SipReasonHeaderParser::parse(QStringView value) const {
    const std::optional<QList<QStringView>> pieces = splitOutsideQuotes(value, u',');
    if (!pieces) return {SipReasonHeaderValue::malformed(value.toString())};
    QList<SipReasonHeaderValue> entries;
    for (QStringView piece : *pieces) {
        const QStringView entry = trimSipText(piece);
        if (entry.isEmpty()) {
            entries.append(SipReasonHeaderValue::malformed(piece.toString()));
            continue;
        }
        std::optional<SipReasonHeaderValue> parsed = parseEntry(entry);
        entries.append(parsed ? std::move(*parsed) : SipReasonHeaderValue::malformed(entry.toString()));
    }
    return entries;
}

QList<SipReasonHeaderValue> SipReasonHeaderParser::reasonsOf(const SipMessage &message) const {
    QList<SipReasonHeaderValue> entries;
    for (const SipHeader &header : message.headers()) {
        if (sipHeaderNameIs(header.name(), u"reason")) entries.append(parse(header.value()));
    }
    return entries;
}

}  // namespace vexo
