#pragma once

// The duration format of the calling view's timers: whole minutes, at least two digits and never
// wrapped at an hour, a colon, and the seconds in two digits. A negative duration reads as zero.
//
//     formatCallDuration(std::chrono::seconds(65));     // "01:05"
//     formatCallDuration(std::chrono::seconds(7507));   // "125:07"

#include <QString>

#include "platform/time/date_time.h"

namespace vexo {

QString formatCallDuration(Duration duration);

}  // namespace vexo
