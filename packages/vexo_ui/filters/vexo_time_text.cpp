#include "vexo_ui/filters/vexo_time_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace vexo {
namespace {

const QRegularExpression &completeTimePattern() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    return pattern;
}

const QRegularExpression &partialTimePattern() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})(?::(\\d{0,2}))?$"));
    return pattern;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool validTime(int hours, int minutes, bool allowEndOfDay) {
    if (minutes > 59) return false;
    if (hours == 24) return allowEndOfDay && minutes == 0;
    return hours <= 23;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<int> VexoTimeText::parseMinutes(const QString &text, bool allowEndOfDay) {
    const auto match = completeTimePattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const int hours = match.capturedView(1).toInt();
    const int minutes = match.capturedView(2).toInt();
    if (!validTime(hours, minutes, allowEndOfDay)) return std::nullopt;
    return hours * 60 + minutes;
}

std::optional<QString> VexoTimeText::normalize(const QString &text, bool allowEndOfDay) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto match = partialTimePattern().match(trimmed);
    if (!match.hasMatch()) return std::nullopt;
    const int hours = match.capturedView(1).toInt();
    const int minutes = match.capturedView(2).isEmpty() ? 0 : match.capturedView(2).toInt();
    if (!validTime(hours, minutes, allowEndOfDay)) return std::nullopt;
    return twoDigits(hours) + u':' + twoDigits(minutes);
}

void VexoTimeText::normalizeController(VexoTextController &controller, bool allowEndOfDay) {
    const auto normalized = normalize(controller.text(), allowEndOfDay);
    if (!normalized || *normalized == controller.text()) return;
    controller.setText(*normalized);
}

VexoTextValue VexoTimeInputFormatter::operator()(const VexoTextValue &oldValue,
                                                 const VexoTextValue &newValue) const {
    QString digits;
    for (const QChar c : newValue.text)
        if (isAsciiDigit(c)) digits.append(c);

    // Backspace over the colon: one key takes the colon and the hour digit before it.
    const bool colonErased = oldValue.text.endsWith(u':') && newValue.text == oldValue.text.chopped(1);
    if (colonErased && !digits.isEmpty()) digits.chop(1);
    if (digits.size() > 4) digits.truncate(4);

    // A first digit that cannot start an hour is the hour itself: 7 is 07.
    const bool zeroPrefixed = digits.size() == 1 && digits[0] > u'2';
    if (zeroPrefixed) digits.prepend(u'0');

    const auto valid = [&] {
        if (digits.isEmpty()) return true;
        if (digits[0] > u'2') return false;
        if (digits.size() == 1) return true;
        const int hours = QStringView(digits).left(2).toInt();
        if (hours > 23 && !(hours == 24 && allowEndOfDay)) return false;
        if (digits.size() == 2) return true;
        if (hours == 24)
            return std::all_of(digits.begin() + 2, digits.end(), [](QChar c) { return c == u'0'; });
        return digits[2] <= u'5';
    };
    if (!valid()) return oldValue;

    QString text = digits;
    if (digits.size() == 2) text.append(u':');
    if (digits.size() > 2) text.insert(2, u':');

    const auto map = [&](int offset) {
        const int upTo = std::min(std::max(offset, 0), int(newValue.text.size()));
        int count = 0;
        for (int i = 0; i < upTo; ++i)
            if (isAsciiDigit(newValue.text[i])) ++count;
        if (zeroPrefixed && count > 0) ++count;
        count = std::clamp(count, 0, int(digits.size()));
        if (count >= 2 && digits.size() >= 2) ++count;
        return count;
    };
    const VexoTextSelection &selection = newValue.selection;
    if (selection.base < 0 || selection.extent < 0 || colonErased) {
        const int end = int(text.size());
        return {text, {end, end}};
    }
    return {text, {map(selection.base), map(selection.extent)}};
}

DateTime dateOnly(const DateTime &value) {
    return DateTime::local(value.year(), value.month(), value.day());
}

std::optional<DateTime> dateOnly(const std::optional<DateTime> &value) {
    if (!value) return std::nullopt;
    return dateOnly(*value);
}

}  // namespace vexo
