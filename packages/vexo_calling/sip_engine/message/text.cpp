#include "vexo_calling/sip_engine/message/text.h"

#include "platform/text/text.h"

namespace vexo {

SipHeaderValueParseException::SipHeaderValueParseException(QString message, QString source)
    : FormatError(std::move(message), std::nullopt, std::move(source)) {}

bool isSipWhiteSpace(char16_t c) {
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return text::isWhiteSpace(c);
}

bool isSipWhiteSpaceOrControl(char16_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    return isSipWhiteSpace(c);
}

std::optional<qint64> readSipInteger(QStringView digits) {
    return text::readInteger(digits.toString());
}

QStringView trimSipText(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSipWhiteSpace(text[begin].unicode())) ++begin;
    while (end > begin && isSipWhiteSpace(text[end - 1].unicode())) --end;
    return text.sliced(begin, end - begin);
}

namespace {

bool hasLineBreak(QStringView text) {
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') return true;
    }
    return false;
}

bool hasWhiteSpaceOrControl(QStringView text) {
    for (QChar c : text) {
        if (isSipWhiteSpaceOrControl(c.unicode())) return true;
    }
    return false;
}

bool isSeparator(char16_t c) {
    switch (c) {
        case u'(':
        case u')':
        case u'<':
        case u'>':
        case u',':
        case u';':
        case u':':
        case u'\\':
        case u'/':
        case u'[':
        case u']':
        case u'?':
        case u'=':
        case u'{':
        case u'}':
        case u'"':
        case u'@':
            return true;
        default:
            return false;
    }
}

// Returns `value` itself (sharing its data) when trimming changes nothing.
QString trimmed(const QString &value) {
    const QStringView view = trimSipText(value);
    return view.size() == value.size() ? value : view.toString();
}

[[noreturn]] void refuse(const QString &message, const QString &name, const QString &value) {
    throw ArgumentError(message, name, ArgumentError::quoted(value));
}

}  // namespace

QString requireNoLineBreak(const QString &value, const QString &name) {
    if (hasLineBreak(value)) refuse(QStringLiteral("Value must not contain a line break."), name, value);
    return value;
}

QString requireNonEmptySipValue(const QString &value, const QString &name) {
    QString result = trimmed(value);
    if (result.isEmpty()) refuse(QStringLiteral("Value must not be empty."), name, value);
    if (hasLineBreak(result)) refuse(QStringLiteral("Value must not contain a line break."), name, value);
    return result;
}

QString validateSipToken(const QString &value, const QString &name) {
    QString result = requireNonEmptySipValue(value, name);
    if (hasWhiteSpaceOrControl(result)) refuse(QStringLiteral("Value must be one token."), name, value);
    return result;
}

QString validateSipHeaderName(const QString &name) {
    QString result = validateSipToken(name, QStringLiteral("name"));
    if (result.contains(u':'))
        refuse(QStringLiteral("Header name must not contain :."), QStringLiteral("name"), name);
    return result;
}

QString validateStrictSipToken(const QString &value, const QString &name) {
    QString result = trimmed(value);
    bool valid = !result.isEmpty();
    for (QChar c : result) {
        if (!valid) break;
        valid = !isSipWhiteSpaceOrControl(c.unicode()) && !isSeparator(c.unicode());
    }
    if (!valid) refuse(QStringLiteral("Value must be a SIP token."), name, value);
    return result;
}

QString validateSipTransportToken(const QString &value) {
    const QString name = QStringLiteral("transport");
    if (hasLineBreak(value)) refuse(QStringLiteral("Value must be a single line."), name, value);
    if (trimSipText(value).isEmpty()) refuse(QStringLiteral("Value must not be empty."), name, value);
    return validateStrictSipToken(value, name);
}

QString requireSipUri(const QString &value) {
    QString result = trimmed(value);
    const bool scheme =
        result.startsWith(u"sip:", Qt::CaseInsensitive) || result.startsWith(u"sips:", Qt::CaseInsensitive);
    bool valid = scheme;
    for (QChar c : result) valid = valid && !isSipWhiteSpace(c.unicode());
    if (!valid) refuse(QStringLiteral("A valid SIP URI is required."), QStringLiteral("targetUri"), value);
    return result;
}

QString requireSipToken(const QString &value, const QString &name) {
    QString result = trimmed(value);
    if (result.isEmpty() || hasWhiteSpaceOrControl(result))
        refuse(QStringLiteral("A SIP token is required."), name, value);
    return result;
}

namespace {

// Full names of the one-letter compact forms, indexed by the lower-case letter.
QStringView compactHeaderName(char16_t letter) {
    switch (letter) {
        case u'v':
            return u"via";
        case u'f':
            return u"from";
        case u't':
            return u"to";
        case u'i':
            return u"call-id";
        case u'm':
            return u"contact";
        case u'l':
            return u"content-length";
        case u'c':
            return u"content-type";
        case u'e':
            return u"content-encoding";
        case u'k':
            return u"supported";
        case u's':
            return u"subject";
        case u'o':
            return u"event";
        case u'u':
            return u"allow-events";
        case u'r':
            return u"refer-to";
        case u'b':
            return u"referred-by";
        case u'x':
            return u"session-expires";
        default:
            return {};
    }
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

}  // namespace

QString canonicalSipHeaderName(QStringView name) {
    const QString lower = text::toLowerCase(trimSipText(name).toString());
    if (lower.size() == 1) {
        const QStringView full = compactHeaderName(lower[0].unicode());
        if (!full.isEmpty()) return full.toString();
    }
    return lower;
}

bool sipHeaderNameIs(QStringView name, QStringView canonical) {
    name = trimSipText(name);
    if (!isAscii(name)) return canonicalSipHeaderName(name) == canonical;
    if (name.size() == 1) {
        const QStringView full = compactHeaderName(asciiLower(name[0].unicode()));
        if (!full.isEmpty()) return full == canonical;
    }
    if (name.size() != canonical.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i].unicode()) != canonical[i].unicode()) return false;
    }
    return true;
}

}  // namespace vexo
