#pragma once

// The time texts of the listen-in views, written from the local fields of the time:
//   - formatSpyDuration: whole hours, minutes and seconds of the absolute duration, each at least
//     two digits, joined by colons; the hours are not bounded by a day;
//   - formatSpyClock: the local hour, minute and second the same way;
//   - formatSpyDateTime: the local day and month in two digits and the year in full, joined by full
//     stops, a blank, then the clock time.
//
//     formatSpyDuration(100h);                                  // "100:00:00"
//     formatSpyDateTime(DateTime::local(2026, 3, 4, 5, 6, 7)); // "04.03.2026 05:06:07"
//
// Pure functions, safe from any thread.

#include <QString>

#include "platform/time/date_time.h"

namespace vexo {

QString formatSpyDuration(Duration duration);
QString formatSpyClock(const DateTime &time);
QString formatSpyDateTime(const DateTime &time);

}  // namespace vexo
