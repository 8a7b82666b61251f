#include "vexo_client_contracts/monitoring/client_calls_watch_selection.h"

#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

ClientCallsWatchSelection::ClientCallsWatchSelection() : ClientCallsWatchSelection(empty()) {}

ClientCallsWatchSelection::ClientCallsWatchSelection(const QStringList &userIds) {
    Data data;
    data.userIds = canonicalIdList(userIds);
    data.canonical.reserve(data.userIds.size());
    for (const QString &id : data.userIds) data.canonical.insert(canonicalId(id));
    data_ = std::make_shared<const Data>(std::move(data));
}

const ClientCallsWatchSelection &ClientCallsWatchSelection::empty() {
    static const ClientCallsWatchSelection selection{QStringList{}};
    return selection;
}

bool ClientCallsWatchSelection::contains(const QString &userId) const {
    return data_->canonical.contains(canonicalId(userId));
}

bool operator==(const ClientCallsWatchSelection &left, const ClientCallsWatchSelection &right) {
    return left.data_ == right.data_ || left.data_->canonical == right.data_->canonical;
}

}  // namespace vexo
