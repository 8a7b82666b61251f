#include "client_supervisor/files/import_integer.h"

#include <QRegularExpression>

namespace vexo {
namespace {

// \d is ASCII here (no Unicode properties), and \z, unlike $, does not match before a final newline.
const QRegularExpression &decimalPattern() {
    thread_local static const QRegularExpression pattern(
        QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\z"));
    return pattern;
}
const QRegularExpression &leadingZeroesPattern() {
    thread_local static const QRegularExpression pattern(QStringLiteral("^0+"));
    return pattern;
}
const QRegularExpression &nonZeroDigitPattern() {
    thread_local static const QRegularExpression pattern(QStringLiteral("[1-9]"));
    return pattern;
}

std::optional<qint64> exponentOf(QStringView text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> parseImportInteger(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QRegularExpressionMatch match = decimalPattern().match(*text);
    if (!match.hasMatch()) return std::nullopt;
    const QString fraction = match.captured(3);
    QString digits = match.captured(2) + fraction;
    digits.remove(leadingZeroesPattern());
    if (digits.isEmpty()) return 0;
    if (match.captured(1) == u"-") return std::nullopt;

    qint64 exponent = 0;
    if (match.hasCaptured(4) && !match.capturedView(4).isEmpty()) {
        const auto read = exponentOf(match.capturedView(4));
        if (!read) return std::nullopt;
        exponent = *read;
    }
    const qint64 fractionLength = fraction.size();
    const qint64 significant = digits.size();
    if (exponent > fractionLength + 10 || exponent < -significant) return std::nullopt;
    const qint64 shift = exponent - fractionLength;
    const qint64 beforePoint = significant + shift;
    QString whole;
    if (shift < 0) {
        if (beforePoint <= 0) return std::nullopt;
        if (digits.sliced(beforePoint).contains(nonZeroDigitPattern())) return std::nullopt;
        whole = digits.first(beforePoint);
    } else {
        if (beforePoint > 10) return std::nullopt;
        whole = digits + QString(shift, QLatin1Char('0'));
    }
    if (whole.size() > 10) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : whole) value = value * 10 + (c.unicode() - u'0');
    if (value > 2147483647) return std::nullopt;
    return int(value);
}

}  // namespace vexo
