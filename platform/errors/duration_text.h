#pragma once

// The text form of a duration that messages embed: hours, then two-digit minutes and seconds,
// then six digits of microseconds; a negative duration carries one leading minus.
//
//     durationText(32s);           // "0:00:32.000000"
//     durationText(-1500ms);       // "-0:00:01.500000"
//     durationText(100h + 1us);    // "100:00:00.000001"
//
// Reached through platform/time/date_time.h; it lives here because time-out errors embed it.

#include <QString>
#include <chrono>

namespace vexo {

QString durationText(std::chrono::microseconds duration);

}  // namespace vexo
