#include "vexo_calling/sip_engine/sip_text.h"

namespace vexo {

SipHeaderValueParseException::SipHeaderValueParseException(QString message, QString source)
    : FormatError(std::move(message), std::nullopt, std::move(source)) {}

bool isSipWhiteSpace(char16_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
        case 0x3000: case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool isSipWhiteSpaceOrControl(char16_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    return isSipWhiteSpace(c);
}

QStringView trimSipText(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSipWhiteSpace(text[begin].unicode())) ++begin;
    while (end > begin && isSipWhiteSpace(text[end - 1].unicode())) --end;
    return text.sliced(begin, end - begin);
}

std::optional<qint64> readSipInteger(QStringView text) {
    text = trimSipText(text);
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        ++i;
    }
    int base = 10;
    if (text.size() - i > 2 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        if (magnitude > (limit - digit) / base) return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    if (negative) return magnitude == (quint64(1) << 63) ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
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
        case u'(': case u')': case u'<': case u'>': case u',': case u';': case u':': case u'\\':
        case u'/': case u'[': case u']': case u'?': case u'=': case u'{': case u'}': case u'"':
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
    if (result.contains(u':')) refuse(QStringLiteral("Header name must not contain :."), QStringLiteral("name"), name);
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
    const bool scheme = result.startsWith(u"sip:", Qt::CaseInsensitive) || result.startsWith(u"sips:", Qt::CaseInsensitive);
    bool valid = scheme;
    for (QChar c : result) valid = valid && !isSipWhiteSpace(c.unicode());
    if (!valid) refuse(QStringLiteral("A valid SIP URI is required."), QStringLiteral("targetUri"), value);
    return result;
}

QString requireSipToken(const QString &value, const QString &name) {
    QString result = trimmed(value);
    if (result.isEmpty() || hasWhiteSpaceOrControl(result)) refuse(QStringLiteral("A SIP token is required."), name, value);
    return result;
}

namespace {

// Full names of the one-letter compact forms, indexed by the lower-case letter.
QStringView compactHeaderName(char16_t letter) {
    switch (letter) {
        case u'v': return u"via";
        case u'f': return u"from";
        case u't': return u"to";
        case u'i': return u"call-id";
        case u'm': return u"contact";
        case u'l': return u"content-length";
        case u'c': return u"content-type";
        case u'e': return u"content-encoding";
        case u'k': return u"supported";
        case u's': return u"subject";
        case u'o': return u"event";
        case u'u': return u"allow-events";
        case u'r': return u"refer-to";
        case u'b': return u"referred-by";
        case u'x': return u"session-expires";
        default: return {};
    }
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

}  // namespace

QString canonicalSipHeaderName(QStringView name) {
    const QString lower = trimSipText(name).toString().toLower();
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

qsizetype invalidUtf8Offset(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + extra >= size) return i;
        if (p[i + 1] < low || p[i + 1] > high) return i;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
        }
        i += extra + 1;
    }
    return -1;
}

FormatError invalidUtf8Error(qsizetype offset) {
    return FormatError(QStringLiteral("Invalid UTF-8 byte"), offset);
}

QString decodeStrictUtf8(QByteArrayView bytes) {
    const qsizetype offset = invalidUtf8Offset(bytes);
    if (offset >= 0) throw invalidUtf8Error(offset);
    return QString::fromUtf8(bytes);
}

}  // namespace vexo
