#include "vexo_calling/sip_engine/message/header_values.h"

#include "platform/text/text.h"

namespace vexo {

namespace {

[[noreturn]] void fail(const QString &message, QStringView source) {
    throw SipHeaderValueParseException(message, source.toString());
}

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

QStringView trimStart(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && isSipWhiteSpace(text[i].unicode())) ++i;
    return text.sliced(i);
}

// Unescapes the inside of a quoted string; false on a dangling backslash.
bool unescapeQuoted(QStringView inner, QString &out) {
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\') {
            if (++i == inner.size()) return false;
        }
        out.append(inner[i]);
    }
    return true;
}

struct ParsedAddress {
    std::optional<QString> displayName;
    std::optional<QString> uri;
    SipParameters parameters;
    bool isWildcard = false;
};

std::optional<QString> parseDisplayName(QStringView text) {
    text = trimSipText(text);
    if (text.isEmpty()) return std::nullopt;
    if (text[0] == u'"') {
        QString name;
        if (text.size() < 2 || text.back() != u'"' ||
            !unescapeQuoted(text.sliced(1, text.size() - 2), name)) {
            fail(QStringLiteral("Malformed quoted display name."), text);
        }
        return name;
    }
    if (text.contains(u'"')) fail(QStringLiteral("Malformed display name."), text);
    return text.toString();
}

ParsedAddress parseAddress(QStringView value, bool allowWildcard) {
    const QString text = requireSipHeaderValueText(value);
    ParsedAddress result;
    if (text == u"*") {
        if (!allowWildcard) fail(QStringLiteral("Wildcard is not valid for this address header."), text);
        result.isWildcard = true;
        return result;
    }
    const qsizetype open = indexOutsideQuotes(text, u'<');
    if (open < 0) {
        SipHeadAndParameters parts = splitHeadAndParameters(text);
        if (parts.head.isEmpty()) fail(QStringLiteral("Address URI is missing."), text);
        result.uri = std::move(parts.head);
        result.parameters = std::move(parts.parameters);
        return result;
    }
    const qsizetype close = indexOutsideQuotes(text, u'>', open + 1);
    if (close < 0) fail(QStringLiteral("Address closing angle bracket is missing."), text);
    const QStringView after = QStringView(text).sliced(close + 1);
    const QStringView rest = trimSipText(after);
    if (!rest.isEmpty() && rest[0] != u';') fail(QStringLiteral("Unexpected data after address URI."), text);
    const QStringView uri = trimSipText(QStringView(text).sliced(open + 1, close - open - 1));
    if (uri.isEmpty()) fail(QStringLiteral("Address URI is missing."), text);
    result.displayName = parseDisplayName(QStringView(text).first(open));
    result.uri = uri.toString();
    result.parameters = SipParameters::parse(after);
    return result;
}

}  // namespace

// ---- Shared splitting rules ----

QString requireSipHeaderValueText(QStringView value) {
    const QStringView text = trimSipText(value);
    bool valid = !text.isEmpty();
    for (QChar c : text) valid = valid && !isLineBreak(c);
    if (!valid) fail(QStringLiteral("SIP header value must be a non-empty single line."), value);
    return text.toString();
}

qsizetype indexOutsideQuotes(QStringView text, QChar ch, qsizetype start) {
    SipQuoteScanner quotes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (quotes.outside(text[i]) && text[i] == ch && i >= start) return i;
    }
    if (quotes.unterminated()) fail(QStringLiteral("Unterminated quoted value."), text);
    return -1;
}

QStringList splitSipHeaderList(QStringView text, QChar separator) {
    QStringList pieces;
    SipQuoteScanner quotes;
    int depth = 0;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quotes.outside(c)) continue;
        if (c == u'<') {
            ++depth;
        } else if (c == u'>') {
            if (depth == 0) fail(QStringLiteral("Unexpected closing angle bracket."), text);
            --depth;
        } else if (c == separator && depth == 0) {
            pieces.append(text.sliced(pieceStart, i - pieceStart).toString());
            pieceStart = i + 1;
        }
    }
    if (quotes.unterminated() || depth > 0)
        fail(QStringLiteral("Unterminated quoted or angle-bracket value."), text);
    pieces.append(text.sliced(pieceStart).toString());
    return pieces;
}

SipHeadAndParameters splitHeadAndParameters(QStringView text) {
    const qsizetype semicolon = indexOutsideQuotes(text, u';');
    if (semicolon < 0) return {trimSipText(text).toString(), SipParameters()};
    return {trimSipText(text.first(semicolon)).toString(), SipParameters::parse(text.sliced(semicolon))};
}

QString unquoteSipParameterValue(QStringView text) {
    if (text.isEmpty() || text[0] != u'"') return text.toString();
    QString value;
    if (text.size() < 2 || text.back() != u'"' || !unescapeQuoted(text.sliced(1, text.size() - 2), value)) {
        fail(QStringLiteral("Malformed quoted parameter value."), text);
    }
    return value;
}

// ---- Parameters ----

SipParameter::SipParameter(const QString &name, std::optional<QString> value)
    : name_(validateStrictSipToken(name, QStringLiteral("parameter name"))), value_(std::move(value)) {
    if (value_ && (value_->contains(u'\r') || value_->contains(u'\n'))) {
        throw ArgumentError(QStringLiteral("Value must be a single line."), QStringLiteral("value"),
                            ArgumentError::quoted(*value_));
    }
}

SipParameters SipParameters::parse(QStringView text) {
    const QStringView trimmedText = trimSipText(text);
    if (trimmedText.isEmpty()) return {};
    if (trimmedText[0] != u';') fail(QStringLiteral("Expected SIP parameters."), text);
    QList<SipParameter> items;
    for (const QString &piece : splitSipHeaderList(trimmedText.sliced(1), u';')) {
        const QStringView parameter = trimSipText(piece);
        if (parameter.isEmpty()) fail(QStringLiteral("Empty SIP parameter."), text);
        const qsizetype equals = indexOutsideQuotes(parameter, u'=');
        QString name;
        std::optional<QString> value;
        if (equals < 0) {
            name = parameter.toString();
        } else {
            name = trimSipText(parameter.first(equals)).toString();
            value = unquoteSipParameterValue(trimSipText(parameter.sliced(equals + 1)));
        }
        try {
            items.append(SipParameter(name, std::move(value)));
        } catch (const ArgumentError &error) {
            throw SipHeaderValueParseException(QStringLiteral("Malformed SIP parameter."), error.toString());
        }
    }
    return SipParameters(std::move(items));
}

std::optional<QString> SipParameters::valueOf(QStringView name) const {
    const QString wanted = text::toLowerCase(trimSipText(name).toString());
    for (const SipParameter &parameter : items_) {
        if (text::toLowerCase(parameter.name()) == wanted) {
            return parameter.value();
        }
    }
    return std::nullopt;
}

bool SipParameters::hasLooseRouting() const {
    for (const SipParameter &parameter : items_) {
        if (text::toLowerCase(parameter.name()) == u"lr") return true;
    }
    return false;
}

// ---- Addresses ----

SipNameAddressValue SipNameAddressValue::parse(QStringView value) {
    ParsedAddress address = parseAddress(value, false);
    return SipNameAddressValue(std::move(address.displayName), std::move(*address.uri),
                               std::move(address.parameters));
}

SipContactValue SipContactValue::parse(QStringView value) {
    ParsedAddress address = parseAddress(value, true);
    return SipContactValue(std::move(address.uri), std::move(address.parameters), address.isWildcard);
}

QList<SipContactValue> SipContactValue::parseList(QStringView value) {
    QList<SipContactValue> contacts;
    for (const QString &piece : splitSipHeaderList(value, u',')) contacts.append(parse(piece));
    return contacts;
}

// ---- CSeq ----

SipCSeqValue::SipCSeqValue(qint64 sequence, const QString &method)
    : sequence_(sequence),
      method_(text::toUpperCase(validateStrictSipToken(method, QStringLiteral("CSeq method")))) {
    if (sequence < 0 || sequence > 2147483647) {
        throw ArgumentError(QStringLiteral("CSeq must be between 0 and 2147483647."),
                            QStringLiteral("sequence"), QString::number(sequence));
    }
}

SipCSeqValue SipCSeqValue::parse(QStringView value) {
    const QString text = requireSipHeaderValueText(value);
    const QString malformed = QStringLiteral("Malformed CSeq header.");
    qsizetype blank = 0;
    while (blank < text.size() && text[blank] != u' ' && text[blank] != u'\t') ++blank;
    if (blank == 0 || blank == text.size()) fail(malformed, value);
    const std::optional<qint64> sequence = readSipInteger(QStringView(text).first(blank));
    const QStringView method = trimSipText(QStringView(text).sliced(blank));
    if (!sequence || *sequence < 0 || method.isEmpty()) fail(malformed, value);
    try {
        return SipCSeqValue(*sequence, method.toString());
    } catch (const ArgumentError &error) {
        throw SipHeaderValueParseException(malformed, error.toString());
    }
}

// ---- Via ----

namespace {

SipViaValue parseOneVia(QStringView value) {
    const QString text = requireSipHeaderValueText(value);
    qsizetype blank = 0;
    while (blank < text.size() && text[blank] != u' ' && text[blank] != u'\t') ++blank;
    if (blank < 1 || blank == text.size()) fail(QStringLiteral("Malformed Via header."), value);
    const QStringView protocol = QStringView(text).first(blank);
    const auto parts = protocol.split(u'/');
    if (parts.size() != 3 || parts[0].compare(u"SIP", Qt::CaseInsensitive) != 0 || parts[1] != u"2.0" ||
        parts[2].isEmpty()) {
        fail(QStringLiteral("Unsupported Via sent protocol: ") + protocol.toString(), value);
    }
    SipHeadAndParameters sentBy = splitHeadAndParameters(trimStart(QStringView(text).sliced(blank)));
    if (sentBy.head.isEmpty()) fail(QStringLiteral("Via sent-by is missing."), value);
    return SipViaValue(std::move(sentBy.parameters));
}

}  // namespace

SipViaValue SipViaValue::parse(QStringView value) {
    const QString text = requireSipHeaderValueText(value);
    if (!text.contains(u',')) return parseOneVia(text);
    return parseOneVia(splitSipHeaderList(text, u',').front());
}

QList<SipViaValue> SipViaValue::parseList(QStringView value) {
    QList<SipViaValue> values;
    for (const QString &piece : splitSipHeaderList(requireSipHeaderValueText(value), u',')) {
        values.append(parseOneVia(piece));
    }
    return values;
}

// ---- Delta-seconds and Retry-After ----

std::optional<qint64> readSipDeltaSeconds(QStringView text) {
    const QStringView trimmed = trimSipText(text);
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok) {
        if (value < 0) return std::nullopt;
        return std::min(value, maxSipDeltaSeconds);
    }
    // Digits beyond what an integer holds are still a count of seconds, only a long one.
    const QStringView digits = trimmed.startsWith(u'+') ? trimmed.sliced(1) : trimmed;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    return maxSipDeltaSeconds;
}

std::optional<QString> retryAfterDeltaSeconds(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    const QStringView text = trimSipText(*value);
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    if (digits == 0) return std::nullopt;
    QStringView rest = trimStart(text.sliced(digits));
    if (!rest.isEmpty() && rest[0] == u'(') {
        int depth = 0;
        qsizetype i = 0;
        for (; i < rest.size(); ++i) {
            const QChar c = rest[i];
            if (c == u'\\') {
                ++i;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0) {
                break;
            }
        }
        if (i >= rest.size()) return std::nullopt;
        rest = trimStart(rest.sliced(i + 1));
    }
    if (rest.isEmpty() || rest[0] == u';') return text.first(digits).toString();
    return std::nullopt;
}

}  // namespace vexo
