#include "client_operator/spy/ui/client_operator_spy_format.h"

#include <chrono>

namespace vexo {

namespace {

QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

QString formatSpyDuration(Duration duration) {
    // Duration::min() has no positive counterpart; a second less changes nothing that is shown.
    const qint64 micros =
        duration.count() == Duration::min().count() ? Duration::max().count() : std::abs(duration.count());
    const qint64 seconds = micros / 1'000'000;
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

QString formatSpyClock(const DateTime &time) {
    const DateTime local = time.toLocal();
    return twoDigits(local.hour()) + u':' + twoDigits(local.minute()) + u':' + twoDigits(local.second());
}

QString formatSpyDateTime(const DateTime &time) {
    const DateTime local = time.toLocal();
    return twoDigits(local.day()) + u'.' + twoDigits(local.month()) + u'.' + QString::number(local.year()) +
           u' ' + formatSpyClock(local);
}

}  // namespace vexo
