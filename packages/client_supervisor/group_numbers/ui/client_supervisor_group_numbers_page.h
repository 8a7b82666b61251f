#pragma once

// The page of the supervisor's "group-numbers" section, as the workspace host builds it: the list
// at the section's root, a group number's detail for its detail route (keyed
// "client-supervisor-group-number-detail-" and the id, so another id gets a new page and a new
// controller), an empty box for any other route. Told a new route, it builds its content again
// only when the screen or the id changes.
//
//     auto *page = new ClientSupervisorGroupNumbersPage({.route = route, .dependencies = supervisor,
//         .store = &pageState, .cache = &cache, .onNavigate = navigate, .localFiles = saver,
//         .onFailure = notify});
//
// The repositories, the store, the cache and the saver must outlive the page. UI thread only.

#include <QWidget>
#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"

namespace vexo {

class ClientSupervisorGroupNumbersPage : public QWidget, public ClientSupervisorRouteAware {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorRoute route =
            ClientSupervisorRoute::root(QString(ClientSupervisorSection::groupNumbers));
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *store = nullptr;
        ClientPageSnapshotCache *cache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // Where exports are saved; asked for at the first export.
        std::function<VexoLocalFileSaver &()> localFiles = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorGroupNumbersPage(Props props, QWidget *parent = nullptr);

    void setRoute(const ClientSupervisorRoute &route) override;
    // The list, the detail or the empty box.
    QWidget *content() const { return content_; }

private:
    void build();

    Props props_;
    QWidget *content_ = nullptr;
};

}  // namespace vexo
