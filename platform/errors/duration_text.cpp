#include "platform/errors/duration_text.h"

namespace vexo {

QString durationText(std::chrono::microseconds duration) {
    constexpr qint64 perSecond = 1'000'000;
    constexpr qint64 perMinute = 60 * perSecond;
    constexpr qint64 perHour = 60 * perMinute;
    const qint64 micros = duration.count();
    // Division truncates toward zero, so both parts carry the sign and negate without overflow,
    // even for the most negative count.
    qint64 hours = micros / perHour;
    qint64 rest = micros % perHour;
    QString sign;
    if (micros < 0) {
        hours = -hours;
        rest = -rest;
        sign = QStringLiteral("-");
    }
    const auto twoDigits = [](qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    return sign + QString::number(hours) + QLatin1Char(':') + twoDigits(rest / perMinute) + QLatin1Char(':') +
           twoDigits(rest % perMinute / perSecond) + QLatin1Char('.') +
           QString::number(rest % perSecond).rightJustified(6, QLatin1Char('0'));
}

}  // namespace vexo
