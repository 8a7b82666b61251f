#pragma once

// ClientSupervisorInboundCampaignEditorPage: the full-page editor of an inbound campaign's
// settings, a view over its ClientSupervisorInboundCampaignEditorController, made and started with
// the page. Top to bottom: the header "Кампания:  " and the trimmed title (the id while the title is
// empty) with its one tab "Настройки"; the info bar of a refusal, a failure or a save the directory
// does not show yet; the form (title, dial-plan id, group number, description), filled once from
// the first draft; the footer with "Отмена" and "Сохранить".
//
// The page never leaves by itself: "Отмена" and a back request of the host (requestClose) ask
// "Закрыть редактор?" over unsaved changes, and call onBack once the user agrees or at once
// without changes. A successful save calls onSaved with the campaign id.
//
//     auto *page = new ClientSupervisorInboundCampaignEditorPage(
//         {.campaignId = id, .dependencies = deps, .onBack = back,
//          .onSaved = [=](const QString &id) { showDetail(id); }, .onFailure = report});
//
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_editor.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_pages_style.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_text_controller.h"

namespace vexo {

class ClientSupervisorTextBlock;
class VexoAutoSuggestBox;
class VexoButton;
class VexoFullPageEditorHeader;
class VexoInfoBar;
class VexoTextInput;

// One item of the group-number suggestions.
struct ClientSupervisorInboundQueueSuggestion {
    QString queueId;
    // What typing matches and what the box shows once it is chosen.
    QString text;
    // The row in the list: the title and " · " and the extension when there is one.
    QString display;
    friend bool operator==(const ClientSupervisorInboundQueueSuggestion &,
                           const ClientSupervisorInboundQueueSuggestion &) = default;
};

class ClientSupervisorInboundCampaignEditorPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    static inline const QString backgroundKey = QStringLiteral("client-supervisor-inbound-editor-background");
    static inline const QString headerKey = QStringLiteral("client-supervisor-inbound-editor-header");
    static inline const QString titleKey = QStringLiteral("client-supervisor-inbound-editor-title");
    static inline const QString tabKey = QStringLiteral("client-supervisor-inbound-editor-tab-settings");
    static inline const QString infoKey = QStringLiteral("client-supervisor-inbound-editor-info");
    static inline const QString ringKey = QStringLiteral("client-supervisor-inbound-editor-ring");
    static inline const QString retryKey = QStringLiteral("client-supervisor-inbound-editor-retry");
    static inline const QString formKey = QStringLiteral("client-supervisor-inbound-settings-form");
    static inline const QString contentKey = QStringLiteral("client-supervisor-inbound-settings-content");
    static inline const QString titleFieldKey = QStringLiteral("client-supervisor-inbound-title");
    static inline const QString slugFieldKey = QStringLiteral("client-supervisor-inbound-slug");
    static inline const QString queueFieldKey = QStringLiteral("client-supervisor-inbound-queue");
    static inline const QString descriptionFieldKey = QStringLiteral("client-supervisor-inbound-description");
    static inline const QString cancelKey = QStringLiteral("client-supervisor-inbound-editor-cancel");
    static inline const QString saveKey = QStringLiteral("client-supervisor-inbound-editor-save");
    // The question before unsaved changes are dropped; its "Закрыть" is this key + "-confirm".
    static inline const QString discardKey = QStringLiteral("client-supervisor-inbound-editor-discard");

    struct Props {
        QString campaignId;
        ClientSupervisorDependencies dependencies;
        std::function<void()> onBack = {};
        std::function<void(const QString &campaignId)> onSaved = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorInboundCampaignEditorPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorInboundCampaignEditorPage() override;

    // The leave flow: asks before unsaved changes are lost, then goes back.
    void requestClose() override;

    ClientSupervisorInboundCampaignEditorController &controller() const { return *controller_; }
    // "Кампания:  " and what follows it.
    QString titleText() const;
    // The group-number items for a state and what the user typed (empty: every item).
    static QList<ClientSupervisorInboundQueueSuggestion> queueSuggestions(
        const ClientSupervisorInboundCampaignEditorState &state, const QString &typed = {});
    const QList<ClientSupervisorInboundQueueSuggestion> &shownSuggestions() const { return suggestions_; }

private:
    enum class Area { none, ring, retry, form };

    void render();
    void renderArea(const ClientSupervisorInboundCampaignEditorState &state);
    QWidget *buildForm();
    void fillForm(const ClientSupervisorInboundCampaignEditorState &state);
    void renderForm(const ClientSupervisorInboundCampaignEditorState &state);
    void renderQueueBox(const ClientSupervisorInboundCampaignEditorState &state);
    void edit(ClientSupervisorInboundSettingsDraftChanges changes);
    void chooseQueue(int index);
    async::Future<void> save();
    async::Future<void> askToClose();

    Props props_;
    ClientSupervisorInboundCampaignEditorStyle style_;
    std::unique_ptr<ClientSupervisorInboundCampaignEditorController> controller_;
    VexoTextController title_;
    VexoTextController slug_;
    VexoTextController queue_;
    VexoTextController description_;
    QString queueFilter_;
    QList<ClientSupervisorInboundQueueSuggestion> suggestions_;
    bool filled_ = false;
    bool asking_ = false;
    VexoFullPageEditorHeader *header_ = nullptr;
    ClientSupervisorTextBlock *titleName_ = nullptr;
    VexoInfoBar *info_ = nullptr;
    QWidget *area_ = nullptr;
    QWidget *areaContent_ = nullptr;
    Area shownArea_ = Area::none;
    VexoButton *retry_ = nullptr;
    VexoTextInput *titleInput_ = nullptr;
    VexoTextInput *slugInput_ = nullptr;
    VexoAutoSuggestBox *queueBox_ = nullptr;
    VexoTextInput *descriptionInput_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *save_ = nullptr;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
