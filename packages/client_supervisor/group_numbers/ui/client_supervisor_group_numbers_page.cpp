#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_page.h"

#include <QVBoxLayout>
#include <utility>

#include "client_supervisor/group_numbers/ui/client_supervisor_group_number_detail_page.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_list_page.h"

namespace vexo {

ClientSupervisorGroupNumbersPage::ClientSupervisorGroupNumbersPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void ClientSupervisorGroupNumbersPage::setRoute(const ClientSupervisorRoute &route) {
    const bool same = route.kind() == props_.route.kind() && route.id() == props_.route.id();
    props_.route = route;
    if (!same) build();
}

void ClientSupervisorGroupNumbersPage::build() {
    // The old content goes first: its controller saves its memento before the new one reads it.
    delete content_;
    content_ = nullptr;
    const ClientSupervisorRoute &route = props_.route;
    if (route.kind() == ClientSupervisorRouteKind::root) {
        const auto navigate = props_.onNavigate;
        content_ = new ClientSupervisorGroupNumbersListPage(
            {.dependencies = props_.dependencies,
             .store = props_.store,
             .cache = props_.cache,
             .onOpen =
                 [navigate](const QString &queueId) {
                     if (navigate)
                         navigate(ClientSupervisorRoute::groupNumberDetail(queueId).toApplicationRoute());
                 },
             .onFailure = props_.onFailure},
            this);
    } else if (route.kind() == ClientSupervisorRouteKind::detail && route.id()) {
        content_ = new ClientSupervisorGroupNumberDetailPage({.queueId = *route.id(),
                                                              .dependencies = props_.dependencies,
                                                              .store = props_.store,
                                                              .cache = props_.cache,
                                                              .onNavigate = props_.onNavigate,
                                                              .localFiles = props_.localFiles,
                                                              .onFailure = props_.onFailure},
                                                             this);
        content_->setObjectName(QStringLiteral("client-supervisor-group-number-detail-") + *route.id());
    } else {
        content_ = new QWidget(this);
    }
    layout()->addWidget(content_);
}

}  // namespace vexo
