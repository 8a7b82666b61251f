#pragma once

// ClientSupervisorOutboundCampaignEditorPage: the full-page editor of one outbound campaign, a view
// over its ClientSupervisorOutboundCampaignEditorController, made and loaded with the page. Top to
// bottom: the header ("Кампания:  " and the campaign's title, the tabs "Настройки" / "Расписание",
// a busy bar), the info bar of problems and partial results, the tab's body (the settings form or
// the schedule editor) and the action bar ("Архивировать" or "Обновить справочник", "Отмена",
// "Сохранить").
//
// Numbers are checked as they are typed: what is not a number never reaches the controller, shows
// in the info bar and blocks "Сохранить". The form is filled from the first settings draft only;
// later drafts never overwrite what was typed.
//
// The page never leaves by itself: requestClose() ("Отмена", or a back request of the host) asks
// "Закрыть редактор?" while anything is unsaved and calls onClose once the user agrees; a complete
// save calls onSaved with the campaign's id, a complete archive onArchived.
//
//     auto *page = new ClientSupervisorOutboundCampaignEditorPage(
//         {.dependencies = deps, .outboundId = u"c1"_s, .onClose = back,
//          .onSaved = [](const QString &id) { openDetail(id); }, .onArchived = openList,
//          .onFailure = report});
//
// UI thread only.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_editor.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_text_controller.h"

class QStackedLayout;

namespace vexo {

class ClientSupervisorOutboundScheduleEditor;
class VexoButton;
class VexoCheckBox;
class VexoComboBox;
class VexoContentDialog;
class VexoFullPageEditorHeader;
class VexoInfoBar;
class VexoTextInput;

class ClientSupervisorOutboundCampaignEditorPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    static inline const QString backgroundKey =
        QStringLiteral("client-supervisor-outbound-editor-background");
    static inline const QString headerKey = QStringLiteral("client-supervisor-outbound-editor-header");
    static inline const QString titleKey = QStringLiteral("client-supervisor-outbound-editor-title");
    static inline const QString settingsTabKey =
        QStringLiteral("client-supervisor-outbound-editor-tab-settings");
    static inline const QString scheduleTabKey =
        QStringLiteral("client-supervisor-outbound-editor-tab-schedule");
    static inline const QString infoKey = QStringLiteral("client-supervisor-outbound-editor-info");
    static inline const QString retryKey = QStringLiteral("client-supervisor-outbound-editor-retry");
    static inline const QString formKey = QStringLiteral("client-supervisor-outbound-settings-form");
    static inline const QString formContentKey =
        QStringLiteral("client-supervisor-outbound-settings-content");
    static inline const QString titleInputKey = QStringLiteral("client-supervisor-outbound-title");
    static inline const QString coefficientKey = QStringLiteral("client-supervisor-outbound-coefficient");
    static inline const QString linesKey = QStringLiteral("client-supervisor-outbound-lines");
    static inline const QString delayKey = QStringLiteral("client-supervisor-outbound-delay");
    static inline const QString attemptsKey = QStringLiteral("client-supervisor-outbound-attempts");
    static inline const QString minimumTalkKey = QStringLiteral("client-supervisor-outbound-minimum-talk");
    static inline const QString gatewayKey = QStringLiteral("client-supervisor-outbound-gateway");
    static inline const QString queueKey = QStringLiteral("client-supervisor-outbound-queue");
    static inline const QString newestFirstKey = QStringLiteral("client-supervisor-outbound-newest-first");
    static inline const QString descriptionKey = QStringLiteral("client-supervisor-outbound-description");
    static inline const QString archiveKey = QStringLiteral("client-supervisor-outbound-editor-archive");
    static inline const QString cancelKey = QStringLiteral("client-supervisor-outbound-editor-cancel");
    static inline const QString saveKey = QStringLiteral("client-supervisor-outbound-editor-save");
    static inline const QString discardDialogKey =
        QStringLiteral("client-supervisor-outbound-editor-discard-dialog");
    static inline const QString discardConfirmKey =
        QStringLiteral("client-supervisor-outbound-editor-discard-confirm");
    static inline const QString archiveDialogKey =
        QStringLiteral("client-supervisor-outbound-editor-archive-dialog");
    static inline const QString archiveConfirmKey =
        QStringLiteral("client-supervisor-outbound-editor-archive-confirm");

    struct Props {
        ClientSupervisorDependencies dependencies;
        // None: a new campaign.
        std::optional<QString> outboundId = {};
        std::function<void()> onClose = {};
        std::function<void(const QString &outboundId)> onSaved = {};
        std::function<void()> onArchived = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorOutboundCampaignEditorPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundCampaignEditorPage() override;

    // With unsaved changes asks first; calls onClose once the user agrees, or at once.
    void requestClose() override;

    ClientSupervisorOutboundCampaignEditorController &controller() const { return *controller_; }
    // "Новая кампания", the trimmed title, else the page's id.
    QString campaignTitle() const;
    // The title the info bar shows now; none while it is hidden.
    std::optional<QString> infoTitle() const;
    // The errors of the number fields, in the order they arose.
    const QList<QPair<QString, QString>> &fieldErrors() const { return fieldErrors_; }
    ClientSupervisorOutboundScheduleEditor *scheduleEditor() const { return schedule_; }
    // The question shown now, if any.
    VexoContentDialog *dialog() const;

    // "1", "1.5", "0.3333": four decimals, then trailing zeros and point dropped.
    static QString formatCoefficient(double value);

private:
    class Title;
    enum class Body { none, ring, retry, settings, schedule };

    void buildForm();
    void render(const ClientSupervisorOutboundCampaignEditorState &state);
    void renderActions(const ClientSupervisorOutboundCampaignEditorState &state);
    void showBody(Body body);
    void applySettingsToFields(const ClientSupervisorOutboundSettingsDraft &settings);
    void updateDraft(ClientSupervisorOutboundSettingsDraftChanges changes);
    void handleIntegerChanged(const QString &key, const QString &label, const QString &text,
                              const std::function<void(int)> &forward);
    void handleCoefficientChanged(const QString &text);
    void setFieldError(const QString &key, std::optional<QString> message);
    void save();
    void confirmArchive();
    void retryArchiveRefresh();
    VexoContentDialog *ask(const QString &key, const QString &title, const QString &text,
                           const QString &cancelText, const QString &confirmText, const QString &confirmKey,
                           bool danger);
    bool shown() const;

    Props props_;
    std::unique_ptr<ClientSupervisorOutboundCampaignEditorController> controller_;
    VexoTextController title_;
    VexoTextController coefficient_;
    VexoTextController lines_;
    VexoTextController delay_;
    VexoTextController attempts_;
    VexoTextController minimumTalk_;
    VexoTextController gateway_;
    VexoTextController description_;
    QList<QPair<QString, QString>> fieldErrors_;
    bool fieldsApplied_ = false;

    Title *titleView_ = nullptr;
    VexoFullPageEditorHeader *header_ = nullptr;
    VexoInfoBar *info_ = nullptr;
    QStackedLayout *body_ = nullptr;
    QWidget *ring_ = nullptr;
    QWidget *retry_ = nullptr;
    VexoButton *retryButton_ = nullptr;
    QWidget *form_ = nullptr;
    QList<QWidget *> formControls_;
    VexoComboBox *queue_ = nullptr;
    VexoCheckBox *newestFirst_ = nullptr;
    ClientSupervisorOutboundScheduleEditor *schedule_ = nullptr;
    VexoButton *archive_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *save_ = nullptr;
    Body shownBody_ = Body::none;
    QPointer<VexoContentDialog> dialog_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
