#pragma once

// One presence watch for a directory page: the lease opened at construction (the page built last
// owns the watch), pointed at exactly the entries the page shows, and one value holder per
// canonical id that every row showing that id listens to. A new selection first sets every holder
// to unspecified; the lease's next snapshot brings the fresh values. Snapshots of another selection
// never reach the holders, and each failure code is reported once until the watch delivers again.
//
//     ClientOperatorPresenceController presence(dependencies.presenceMonitor, notify);
//     presence.watchEntries(index.searchUsers(query));
//     auto dot = presence.notifierFor(*entry);   // dot->changes().listen(...)
//
// Holders stay until dispose(), which closes them and the lease. Use on the scheduler's thread only.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "client_operator/directory/client_operator_directory_entry.h"
#include "client_operator/directory/client_operator_directory_index.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

using ClientOperatorPresenceNotifier = async::ValueNotifier<VexoPresenceValue>;

class ClientOperatorPresenceController {
public:
    ClientOperatorPresenceController(std::shared_ptr<PresenceMonitor> monitor,
                                     std::function<void(const VexoClientFailure &)> onFailure);
    ~ClientOperatorPresenceController();
    ClientOperatorPresenceController(const ClientOperatorPresenceController &) = delete;
    ClientOperatorPresenceController &operator=(const ClientOperatorPresenceController &) = delete;

    // Placeholders and blank ids are left out; the same selection again touches nothing.
    void watchEntries(const ClientOperatorDirectoryEntries &entries);
    // The same holder for the same canonical id until dispose().
    std::shared_ptr<ClientOperatorPresenceNotifier> notifierFor(const ClientOperatorDirectoryEntry &entry);
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
