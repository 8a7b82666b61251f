#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_editor_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

// A line across the page in the theme's divider colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().divider);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

InboundCampaignCreationUnavailablePage::InboundCampaignCreationUnavailablePage(std::function<void()> onBack,
                                                                               QWidget *parent)
    : QWidget(parent) {
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);
    auto *title = new ClientSupervisorTextBlock(
        {.text = u"Создание входящей кампании"_s, .size = style_.titleSize, .weight = style_.titleWeight});
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title->setFixedHeight(style_.titleHeight);
    column->addWidget(title);
    column->addStretch(1);
    auto *notice =
        new VexoInfoBar({.title = u"Создание пока недоступно"_s,
                         .content = u"Текущий InboundService поддерживает список и редактирование "
                                    u"существующих кампаний, но не предоставляет операцию создания."_s,
                         .severity = VexoInfoBarSeverity::information,
                         .key = noticeKey});
    notice->setMaximumWidth(style_.noticeMaxWidth);
    // Centred, at most that wide, as tall as its text needs at the width it gets.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addStretch(1);
    middle->addWidget(notice, 100);
    middle->addStretch(1);
    column->addLayout(middle);
    column->addStretch(1);
    column->addWidget(new Divider);
    column->addSpacing(style_.footerGap);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    footer->addWidget(new VexoButton({.text = u"Закрыть"_s,
                                      .onPressed =
                                          [onBack = std::move(onBack)] {
                                              if (onBack) onBack();
                                          },
                                      .key = closeKey}));
    column->addLayout(footer);
}

ClientSupervisorInboundCampaignsPage::ClientSupervisorInboundCampaignsPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-inbound-campaigns-page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = build();
    content_->setParent(this);
    layout->addWidget(content_);
}

QWidget *ClientSupervisorInboundCampaignsPage::build() {
    const ClientSupervisorRoute &route = props_.route;
    const QString id = route.id().value_or(QString());
    const bool withStores = props_.pageState != nullptr && props_.snapshotCache != nullptr;
    switch (route.kind()) {
        case ClientSupervisorRouteKind::root:
            if (!withStores) break;
            return new ClientSupervisorInboundCampaignsListPage(
                {.dependencies = props_.dependencies,
                 .pageState = props_.pageState,
                 .snapshotCache = props_.snapshotCache,
                 .onOpen =
                     [this](const QString &campaignId) {
                         navigate(ClientSupervisorRoute::inboundCampaignDetail(campaignId));
                     },
                 .onFailure = props_.onFailure});
        case ClientSupervisorRouteKind::detail:
            if (!withStores || id.isEmpty()) break;
            return new ClientSupervisorInboundCampaignDetailPage(
                {.campaignId = id,
                 .dependencies = props_.dependencies,
                 .pageState = props_.pageState,
                 .snapshotCache = props_.snapshotCache,
                 .onNavigate = props_.onNavigate,
                 .onEdit = [this, id] { navigate(ClientSupervisorRoute::inboundCampaignEdit(id)); },
                 .fileSaver = props_.fileSaver,
                 .onFailure = props_.onFailure});
        case ClientSupervisorRouteKind::create:
            return new InboundCampaignCreationUnavailablePage([this] {
                if (props_.onBack) props_.onBack();
            });
        case ClientSupervisorRouteKind::edit:
            if (id.isEmpty()) break;
            return new ClientSupervisorInboundCampaignEditorPage(
                {.campaignId = id,
                 .dependencies = props_.dependencies,
                 .onBack = props_.onBack,
                 .onSaved = [this](const QString &campaignId) { handleSaved(campaignId); },
                 .onFailure = props_.onFailure});
        case ClientSupervisorRouteKind::userDetail:
            break;
    }
    return new QWidget;
}

void ClientSupervisorInboundCampaignsPage::requestClose() {
    if (auto *editor = dynamic_cast<ClientSupervisorCloseRequest *>(content_)) {
        editor->requestClose();
        return;
    }
    if (props_.onBack) props_.onBack();
}

void ClientSupervisorInboundCampaignsPage::navigate(const ClientSupervisorRoute &route) {
    if (props_.onNavigate) props_.onNavigate(route.toApplicationRoute());
}

void ClientSupervisorInboundCampaignsPage::handleSaved(const QString &campaignId) {
    if (props_.snapshotCache != nullptr)
        props_.snapshotCache->invalidatePage(int(props_.dependencies.sessionGeneration), section);
    navigate(ClientSupervisorRoute::inboundCampaignDetail(campaignId));
}

}  // namespace vexo
