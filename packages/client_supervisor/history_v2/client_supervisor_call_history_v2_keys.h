#pragma once

// Where the call-history search keeps what outlives its screen in the signed-in user's page
// memory: the route page's form and view (ClientSupervisorCallHistoryV2Memento under "supervisor",
// "call-history-v2", "search-single-source"; an agent view keeps none) and the last complete
// result of the session's generation (query "latest-explicit-single-source-query", in the host's
// cache for history pages).
//
//     store.write(callHistoryV2MementoKey(), std::optional(memento));
//     cache.read(callHistoryV2SnapshotKey(dependencies.generation()));
//
// Values and pure functions, safe from any thread.

#include <QtGlobal>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "vexo_client_contracts/filters/client_filter_data.h"

namespace vexo {

struct ClientSupervisorCallHistoryV2Memento {
    ClientFilterData draft = {};
    bool oldestFirst = false;
    bool filtersExpanded = false;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    friend bool operator==(const ClientSupervisorCallHistoryV2Memento &,
                           const ClientSupervisorCallHistoryV2Memento &) = default;
};

ClientPageStateKey<ClientSupervisorCallHistoryV2Memento> callHistoryV2MementoKey();
ClientPageSnapshotKey callHistoryV2SnapshotKey(qint64 sessionGeneration);

}  // namespace vexo
