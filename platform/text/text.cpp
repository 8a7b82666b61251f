#include "platform/text/text.h"

#include "platform/errors/errors.h"

namespace vexo::text {
namespace {

// Reads the code point at i (a pair, or a lone surrogate as itself) and moves i past it.
char32_t nextCodePoint(const QString &text, qsizetype &i) {
    const char16_t unit = text.at(i++).unicode();
    if (QChar::isHighSurrogate(unit) && i < text.size() && text.at(i).isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text.at(i++).unicode());
    }
    return unit;
}

void append(QString &out, char32_t codePoint) {
    if (QChar::requiresSurrogates(codePoint)) {
        out += QChar(QChar::highSurrogate(codePoint));
        out += QChar(QChar::lowSurrogate(codePoint));
    } else {
        out += QChar(char16_t(codePoint));
    }
}

// Qt leaves alone the characters whose full mapping differs from the simple one; these are
// their simple mappings.
char32_t simpleLower(char32_t c) {
    return c == 0x0130 ? U'i' : QChar::toLower(c);
}

char32_t simpleUpper(char32_t c) {
    if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) || (c >= 0x1FA0 && c <= 0x1FA7))
        return c + 8;
    if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3) return c + 9;
    return QChar::toUpper(c);
}

template <class Map>
QString mapCodePoints(const QString &text, Map map) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) append(out, map(nextCodePoint(text, i)));
    return out;
}

qsizetype firstNonWhiteSpace(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && isWhiteSpace(text.at(i).unicode())) ++i;
    return i;
}

qsizetype endBeforeWhiteSpace(const QString &text, qsizetype from) {
    qsizetype end = text.size();
    while (end > from && isWhiteSpace(text.at(end - 1).unicode())) --end;
    return end;
}

int digitValue(char16_t unit, int radix) {
    int value = 99;
    if (unit >= u'0' && unit <= u'9') value = unit - u'0';
    if (unit >= u'a' && unit <= u'f') value = unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') value = unit - u'A' + 10;
    return value < radix ? value : -1;
}

}  // namespace

bool isWhiteSpace(char32_t c) {
    // Every White_Space character is in the BMP.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

QString trim(const QString &text) {
    const qsizetype start = firstNonWhiteSpace(text);
    return text.mid(start, endBeforeWhiteSpace(text, start) - start);
}

std::optional<QString> trimToNull(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString trimLeft(const QString &text) {
    return text.mid(firstNonWhiteSpace(text));
}

QString trimRight(const QString &text) {
    return text.left(endBeforeWhiteSpace(text, 0));
}

QString toLowerCase(const QString &text) {
    return mapCodePoints(text, simpleLower);
}

QString toUpperCase(const QString &text) {
    return mapCodePoints(text, simpleUpper);
}

int compareCodeUnits(const QString &a, const QString &b) {
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return (order > 0) - (order < 0);
}

qsizetype codePointLength(const QString &text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++count) nextCodePoint(text, i);
    return count;
}

QString substring(const QString &text, qsizetype start, std::optional<qsizetype> end) {
    const qsizetype stop = end.value_or(text.size());
    RangeError::checkValidRange(start, stop, text.size());
    return text.mid(start, stop - start);
}

std::optional<qint64> readInteger(const QString &text) {
    qsizetype i = firstNonWhiteSpace(text);
    const qsizetype end = endBeforeWhiteSpace(text, i);
    bool negative = false;
    if (i < end && (text.at(i) == u'+' || text.at(i) == u'-')) negative = text.at(i++) == u'-';
    int radix = 10;
    if (end - i > 2 && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        radix = 16;
        i += 2;
    }
    if (i == end) return std::nullopt;
    // Accumulate the magnitude as unsigned; the most negative value has no positive twin.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (; i < end; ++i) {
        const int digit = digitValue(text.at(i).unicode(), radix);
        if (digit < 0 || magnitude > (limit - digit) / radix) return std::nullopt;
        magnitude = magnitude * radix + digit;
    }
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

}  // namespace vexo::text
