#pragma once

// The services session's default factories of the operator's history, statistics, favourites,
// password and recording-token services. Each builds its service, open, over the session's
// transport: statistics and favourites with the slot's time-out (15 s), the call history with the
// API endpoint and no time-out, the password repository and the token provider with their own.
//
//     factories[std::size_t(VexoClientServicesSlot::operatorStatisticsRepository)] =
//         operatorStatisticsRepositoryFactory();
//
// Use on the scheduler's thread only.

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

VexoClientResourceFactory operatorStatisticsRepositoryFactory();
VexoClientResourceFactory operatorCallHistoryRepositoryFactory();
VexoClientResourceFactory operatorFavoritesRepositoryFactory();
// The password repository keeps its own fixed time-out; the slot's is not passed on.
VexoClientResourceFactory passwordRepositoryFactory();
VexoClientResourceFactory callRecordingAccessTokenProviderFactory();

}  // namespace vexo
