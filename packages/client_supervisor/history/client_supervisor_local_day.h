#pragma once

// The local calendar days the history searches run over: the midnight that begins the day of
// `moment` as local time reads it, `dayOffset` days on (rolling over month and year ends). A
// midnight the local clock skips is read with the offset before the change, as DateTime::local
// reads any missing local time, so a day of a clock change spans 23 or 25 hours.
//
//     clientSupervisorLocalMidnight(now, 1);   // the midnight that ends today
//
// Pure, safe from any thread.

#include "platform/time/date_time.h"

namespace vexo {

DateTime clientSupervisorLocalMidnight(const DateTime &moment, int dayOffset = 0);

}  // namespace vexo
