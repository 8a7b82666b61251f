#include "client_supervisor/history_v2/client_supervisor_call_history_v2_keys.h"

#include "client_supervisor/history_v2/client_supervisor_call_history_v2_filter.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"

namespace vexo {

ClientPageStateKey<ClientSupervisorCallHistoryV2Memento> callHistoryV2MementoKey() {
    return clientSupervisorPageStateKey<ClientSupervisorCallHistoryV2Memento>(
        callHistoryV2Page, clientSupervisorSearchSingleSourceName);
}

ClientPageSnapshotKey callHistoryV2SnapshotKey(qint64 sessionGeneration) {
    return clientSupervisorSnapshotKey(callHistoryV2Page, std::nullopt, callHistoryV2LatestQueryKey,
                                       sessionGeneration);
}

}  // namespace vexo
