#include "client_supervisor/history/client_supervisor_local_day.h"

namespace vexo {

DateTime clientSupervisorLocalMidnight(const DateTime &moment, int dayOffset) {
    const DateTime local = moment.toLocal();
    return DateTime::local(local.year(), local.month(), local.day() + dayOffset);
}

}  // namespace vexo
