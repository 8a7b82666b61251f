#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_page.h"

#include <QVBoxLayout>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/shell/client_supervisor_placeholder_page.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString section = u"outbound-campaigns"_s;

// A campaign's detail page.
QWidget *detailPage(const ClientSupervisorOutboundCampaignsPage::Props &props, const QString &id,
                    std::function<void()> onEdit, QWidget *parent) {
    return new ClientSupervisorOutboundCampaignDetailPage({.outboundId = id,
                                                           .dependencies = props.dependencies,
                                                           .pageState = props.pageState,
                                                           .snapshotCache = props.snapshotCache,
                                                           .onNavigate = props.onNavigate,
                                                           .onEdit = std::move(onEdit),
                                                           .importFiles = props.localFiles,
                                                           .exportFiles = props.localFileSaver,
                                                           .onFailure = props.onFailure},
                                                          parent);
}

}  // namespace

ClientSupervisorOutboundCampaignsPage::ClientSupervisorOutboundCampaignsPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-outbound-campaigns-page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const ClientSupervisorRoute &route = props_.route;
    switch (route.kind()) {
        case ClientSupervisorRouteKind::root:
            content_ = new ClientSupervisorOutboundCampaignsListPage(
                {.dependencies = props_.dependencies,
                 .pageState = props_.pageState,
                 .snapshotCache = props_.snapshotCache,
                 .onOpen =
                     [this](const QString &id) {
                         navigate(ClientSupervisorRoute::outboundCampaignDetail(id));
                     },
                 .onCreate = [this] { navigate(ClientSupervisorRoute::outboundCampaignCreate()); },
                 .onFailure = props_.onFailure},
                this);
            break;
        case ClientSupervisorRouteKind::detail: {
            const QString id = route.id().value_or(QString());
            content_ = detailPage(
                props_, id, [this, id] { navigate(ClientSupervisorRoute::outboundCampaignEdit(id)); }, this);
            break;
        }
        case ClientSupervisorRouteKind::create:
        case ClientSupervisorRouteKind::edit:
            content_ = new ClientSupervisorOutboundCampaignEditorPage(
                {.dependencies = props_.dependencies,
                 .outboundId = route.kind() == ClientSupervisorRouteKind::edit ? route.id() : std::nullopt,
                 .onClose = props_.onBack,
                 .onSaved = [this](const QString &id) { handleSaved(id); },
                 .onArchived = [this] { handleArchived(); },
                 .onFailure = props_.onFailure},
                this);
            break;
        case ClientSupervisorRouteKind::userDetail:
            content_ = nullptr;
            break;
    }
    if (content_ != nullptr) {
        layout->addWidget(content_);
    } else {
        auto *empty = new QWidget(this);
        empty->setObjectName(emptyKey);
        layout->addWidget(empty);
    }
}

ClientSupervisorOutboundCampaignsPage::~ClientSupervisorOutboundCampaignsPage() = default;

void ClientSupervisorOutboundCampaignsPage::requestClose() {
    clientSupervisorRequestClose(content_.data());
}

bool ClientSupervisorOutboundCampaignsPage::answersCloseRequest() const {
    return clientSupervisorAnswersCloseRequest(content_.data());
}

void ClientSupervisorOutboundCampaignsPage::handleSaved(const QString &campaignId) {
    invalidate();
    navigate(ClientSupervisorRoute::outboundCampaignDetail(campaignId));
}

void ClientSupervisorOutboundCampaignsPage::handleArchived() {
    invalidate();
    navigate(ClientSupervisorRoute::root(section));
}

void ClientSupervisorOutboundCampaignsPage::invalidate() {
    if (props_.snapshotCache != nullptr)
        props_.snapshotCache->invalidatePage(int(props_.dependencies.sessionGeneration), section);
}

void ClientSupervisorOutboundCampaignsPage::navigate(const ClientSupervisorRoute &route) {
    if (auto onNavigate = props_.onNavigate) onNavigate(route.toApplicationRoute());
}

}  // namespace vexo
