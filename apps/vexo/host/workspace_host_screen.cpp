#include "apps/vexo/host/workspace_host_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "apps/vexo/calling_pane/application_calling_pane.h"
#include "apps/vexo/calling_pane/application_sip_status_segment.h"
#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "apps/vexo/host/application_authenticated_client_host.h"
#include "apps/vexo/host/workspace_host_supervisor.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"
#include "apps/vexo/session/application_api_session.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/application_password_change_gateway.h"
#include "apps/vexo/session/microphone_test_calling_source.h"
#include "apps/vexo/settings/application_settings_dialog_opener.h"
#include "apps/vexo/workspace_pages/operator_api_page.h"
#include "apps/vexo/workspace_pages/preview_workspace_shell.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/failures/client_failure.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "client_application/views/client_inactivity_guard.h"
#include "client_application/views/client_workspace_update_boundary.h"
#include "client_operator/directory/ui/client_operator_contacts_page.h"
#include "client_operator/directory/ui/client_operator_favorites_page.h"
#include "client_operator/directory/ui/client_operator_group_numbers_page.h"
#include "client_operator/history/ui/client_operator_call_history_page.h"
#include "client_operator/shell/client_operator_shell.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/sos/ui/client_operator_sos_page.h"
#include "client_operator/statistics/ui/client_operator_statistics_page.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/ui/client_operator_restricted_status_view.h"
#include "client_operator/tasks/ui/client_operator_tasks_page.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "platform/errors/errors.h"
#include "platform/os/keyboard_lock_state.h"
#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/views/vexo_notification_button.h"
#include "vexo_notifications/views/vexo_notification_panel_controller.h"
#include "vexo_operator_hotkeys/presentation/operator_hotkey_focus_listener.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/controls/vexo_user_status_menu.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

struct WorkspaceHostScreenStyle {
    int versionFontSize = 10;
    int versionDividerHeight = 16;
    int versionSpacing = 8;
    int sosMaximumWidth = 368;
    int ringSize = 32;
};

const QString noProfile = u"No authenticated operator profile."_s;

// Takes a widget out of the screen now and deletes it once the event that led here has ended: it
// may be the one whose button was pressed.
void discard(QWidget *widget) {
    if (widget == nullptr) return;
    widget->hide();
    widget->deleteLater();
}

QWidget *centredRing(QWidget *parent) {
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->addStretch(1);
    layout->addWidget(new VexoProgressRing({.size = WorkspaceHostScreenStyle{}.ringSize}, frame), 0,
                      Qt::AlignHCenter);
    layout->addStretch(1);
    return frame;
}

std::optional<OperatorManualStatus> manualStatusNamed(const QString &name) {
    if (name == u"available"_s) return OperatorManualStatus::available;
    if (name == u"onBreak"_s) return OperatorManualStatus::onBreak;
    if (name == u"notDisturb"_s) return OperatorManualStatus::notDisturb;
    return std::nullopt;
}

std::optional<ClientUpdateWorkspace> updateWorkspaceOf(const QString &workspace) {
    if (workspace == u"operator"_s) return ClientUpdateWorkspace::operator_;
    if (workspace == u"supervisor"_s) return ClientUpdateWorkspace::supervisor;
    if (workspace == u"reports"_s) return ClientUpdateWorkspace::reports;
    return std::nullopt;
}

QSet<QString> spyDepartments(const OperatorProfile &profile) {
    return QSet<QString>(profile.spyDepartmentIds().begin(), profile.spyDepartmentIds().end());
}

}  // namespace

VexoNotificationDraft updateDownloadUnavailableDraft() {
    return VexoNotificationDraft(u"application.update_download_unavailable"_s,
                                 u"Не удалось запустить обновление. Обратитесь в поддержку."_s,
                                 u"application.update.download"_s, VexoNotificationSeverity::warning,
                                 VexoNotificationSource::other,
                                 {.fallbackTitle = u"Обновление недоступно"_s});
}

ClientApplicationRoute workspaceHostDefaultRoute(const QString &workspace) {
    if (workspace == u"supervisor"_s) return supervisorDefaultRoute();
    if (workspace == u"reports"_s) return reportsDefaultRoute();
    return operatorDefaultRoute();
}

WorkspaceHostScreen::WorkspaceHostScreen(ApplicationAuthenticatedClientHost &host, QWidget *parent)
    : QWidget(parent), host_(host) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    root_ = new QWidget(this);
    stack_ = new QStackedLayout(root_);
    stack_->setStackingMode(QStackedLayout::StackAll);
    content_ = new QWidget(root_);
    auto *contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    stack_->addWidget(content_);
}

WorkspaceHostScreen::~WorkspaceHostScreen() {
    statusListeners_.end();
    callingListeners_.end();
    // The pages write into the page memory as they go, so they go before it.
    delete std::exchange(root_, nullptr);
    delete std::exchange(guard_, nullptr);
    delete std::exchange(hotkeyListener_, nullptr);
}

void WorkspaceHostScreen::setServices(Services services) {
    services_ = std::move(services);
    if (!built_) return;
    followStatus();
    rebuild();
}

void WorkspaceHostScreen::refresh() {
    if (host_.disposed() || !built_) return;
    rebuild();
}

void WorkspaceHostScreen::showEvent(QShowEvent *event) {
    // A host that is never shown (one replaced before it was) builds no pages at all.
    if (!built_ && !host_.disposed()) {
        built_ = true;
        followStatus();
        rebuild();
    }
    QWidget::showEvent(event);
}

bool WorkspaceHostScreen::event(QEvent *event) {
    if (theme_.refreshOn(event) && body_ != nullptr) syncBody();
    return QWidget::event(event);
}

void WorkspaceHostScreen::rebuild() {
    if (callWorkflow() != followedWorkflow_) followStatus();
    rebuildGuard();
    syncPane();
    syncBody();
    syncFrame();
    syncCover();
    syncDiagnostics();
}

void WorkspaceHostScreen::rebuildGuard() {
    auto *controller = host_.inactivityController();
    const auto hotkeys = attachedHotkeyController();
    const auto locks = hotkeys ? keyboardLocks() : nullptr;
    const auto &inputs = host_.inputs();
    if (wrapped_ && controller == guardedController_ && hotkeys == listenedHotkeys_ &&
        locks == listenedLocks_) {
        if (hotkeyListener_ != nullptr)
            hotkeyListener_->setConfiguration(*inputs.hotkeyPlatform, *inputs.hotkeyProfile,
                                              inputs.hotkeysEnabled);
        return;
    }
    // The old guard watches a controller that may be gone already: it must not see one more
    // event, and what it holds moves on to the new one.
    root_->setParent(this);
    delete std::exchange(guard_, nullptr);
    delete std::exchange(hotkeyListener_, nullptr);
    wrapped_ = true;
    guardedController_ = controller;
    listenedHotkeys_ = hotkeys;
    listenedLocks_ = locks;
    QWidget *outer = root_;
    if (controller != nullptr) {
        guard_ = new ClientInactivityGuard(*controller, root_, this);
        outer = guard_;
    }
    if (hotkeys) {
        hotkeyListener_ =
            new OperatorHotkeyFocusListener(hotkeys, locks, *inputs.hotkeyPlatform, *inputs.hotkeyProfile,
                                            inputs.hotkeysEnabled, outer, this);
        outer = hotkeyListener_;
    }
    layout()->addWidget(outer);
    outer->show();
    if (guard_ != nullptr) guard_->show();
    root_->show();
}

std::shared_ptr<OperatorHotkeyController> WorkspaceHostScreen::attachedHotkeyController() const {
    const auto &inputs = host_.inputs();
    if (!host_.hotkeyRuntimeAttached() || !inputs.hotkeyPlatform || !inputs.hotkeyProfile) return nullptr;
    auto *port = dynamic_cast<ApplicationOperatorHotkeyController *>(inputs.hotkeyController);
    return port != nullptr ? port->controller() : nullptr;
}

std::shared_ptr<const KeyboardLockState> WorkspaceHostScreen::keyboardLocks() {
    if (services_.keyboardLocks) return services_.keyboardLocks;
    if (!systemLocks_) systemLocks_ = std::make_shared<SystemKeyboardLockState>();
    return systemLocks_;
}

void WorkspaceHostScreen::syncPane() {
    auto controller = std::dynamic_pointer_cast<ApplicationCallingSessionController>(
        host_.inputs().callingSessionController);
    const auto workflow = callWorkflow();
    if (controller == paneController_ && workflow == paneWorkflow_ && spyController() == paneSpy_ &&
        directory() == paneDirectory_)
        return;
    callingListeners_.end();
    delete std::exchange(paneScope_, nullptr);
    pane_ = nullptr;
    paneController_ = controller;
    paneWorkflow_ = workflow;
    paneSpy_ = spyController();
    paneDirectory_ = directory();
    if (!controller) return;
    std::function<void()> onSos;
    // A controller without a recipient can never send: its pane offers no SOS at all.
    if (sosController() != nullptr && sosController()->canSend())
        onSos = alive_.guard([this] { openSosDialog().ignore(); });
    pane_ = new ApplicationCallingPane({.sessionController = controller,
                                        .callWorkflow = workflow,
                                        .spyController = paneSpy_,
                                        .directory = paneDirectory_,
                                        .onSos = std::move(onSos)});
    paneScope_ = new VexoThemeScope(VexoThemeData::defaultSoftphoneDark(), pane_, content_);
    paneScope_->hide();
    // The diagnostics button and window follow whether a session exists.
    controller->sessions().listen(callingListeners_,
                                  alive_.guard([this](const std::shared_ptr<CallingSession> &) {
                                      if (host_.disposed()) return;
                                      syncFrame();
                                      syncDiagnostics();
                                  }));
}

void WorkspaceHostScreen::syncBody() {
    const QString shown = workspace();
    const auto select = [this](const QString &target) {
        return alive_.guard(
            [this, target](const QString &id) { navigate(ClientApplicationRoute(target, id)); });
    };
    const auto supervisorProps = [this] {
        return WorkspaceSupervisorWorkspace::ShellProps{
            .route = host_.inputs().route,
            .onNavigate = alive_.guard([this](const ClientApplicationRoute &route) { navigate(route); }),
            .onOpenDestination = alive_.guard([this](const QString &id) { openSupervisorDestination(id); }),
            .actions = navigationActions(),
            .buildPage = [this](const ClientApplicationRoute &route, QWidget *parent) {
                return buildSupervisorPage(route, parent);
            }};
    };
    if (body_ != nullptr && shown == bodyWorkspace_ && services_.supervisor == bodySupervisor_) {
        if (bodySupervisor_ && shown == u"supervisor"_s) {
            bodySupervisor_->updateShell(*body_, supervisorProps());
            syncUpdateBoundary();
            return;
        }
        if (auto *shell = operatorShell()) {
            shell->setProps({.destinations = operatorDestinations(),
                             .selectedDestinationId = section(),
                             .onDestinationSelected = select(u"operator"_s),
                             .actions = navigationActions()});
        } else if (auto *reports = reportsShell()) {
            reports->setProps(
                PreviewWorkspaceShell::reports(section(), select(u"reports"_s), navigationActions()));
        }
        syncUpdateBoundary();
        return;
    }
    discard(std::exchange(body_, nullptr));
    bodyWorkspace_ = shown;
    bodySupervisor_ = services_.supervisor;
    if (shown == u"operator"_s) {
        body_ = new ClientOperatorShell({.destinations = operatorDestinations(),
                                         .selectedDestinationId = section(),
                                         .onDestinationSelected = select(u"operator"_s),
                                         .actions = navigationActions()},
                                        operatorPageState_, content_);
    } else if (shown == u"reports"_s) {
        body_ = new PreviewWorkspaceShell(
            PreviewWorkspaceShell::reports(section(), select(u"reports"_s), navigationActions()), content_);
    } else if (shown == u"supervisor"_s && bodySupervisor_) {
        body_ = bodySupervisor_->createShell(supervisorProps(), content_);
    } else {
        // Without the supervisor's shell its route shows this, and so does any workspace the host
        // does not know.
        body_ = new QWidget(content_);
        body_->setObjectName(emptyBodyKey);
    }
    syncUpdateBoundary();
}

std::optional<ClientUpdateDecision> WorkspaceHostScreen::updateDecision() const {
    const auto workspace = updateWorkspaceOf(this->workspace());
    if (!workspace) return std::nullopt;
    const auto &decisions = host_.inputs().updateAccessPolicy.decisions;
    const auto found = decisions.find(*workspace);
    if (found == decisions.end()) return std::nullopt;
    return found->second;
}

void WorkspaceHostScreen::syncUpdateBoundary() {
    const auto decision = updateDecision();
    const qint64 revision = host_.inputs().updateAccessPolicy.configurationRevision;
    if (boundary_ != nullptr && boundaryBody_ == body_) {
        if (decision) {
            boundary_->setDecision(*decision, revision);
            return;
        }
        // The body leaves the boundary before the boundary goes.
        body_->setParent(content_);
        discard(std::exchange(boundary_, nullptr));
        boundaryBody_ = nullptr;
        return;
    }
    discard(std::exchange(boundary_, nullptr));
    boundaryBody_ = nullptr;
    if (!decision) return;
    boundaryBody_ = body_;
    boundary_ = new ClientWorkspaceUpdateBoundary(
        {.decision = *decision,
         .configurationRevision = revision,
         .launcher = host_.inputs().updateLauncher,
         .workspace = body_,
         .prepareUpdate = [this, alive = alive_.token()]() -> async::Future<bool> {
             if (!alive || host_.disposed()) return async::Future<bool>::completed(false);
             return host_.prepareUpdate();
         },
         .onSignOut = alive_.guard([this] { host_.signOut().ignore(); }),
         .onDownloadUnavailable = alive_.guard([this] {
             if (auto *center = host_.inputs().notificationCenter)
                 center->add(updateDownloadUnavailableDraft());
         })},
        content_);
}

QWidget *WorkspaceHostScreen::shownBody() const {
    return boundary_ != nullptr ? static_cast<QWidget *>(boundary_) : body_;
}

void WorkspaceHostScreen::syncFrame() {
    QWidget *previous = std::exchange(frame_, nullptr);
    shell_ = nullptr;
    statusMenu_ = nullptr;
    statusArea_ = nullptr;
    const bool onOperator = workspace() == u"operator"_s;
    if (isEditorRoute()) {
        // An editor fills the window; the pane stays alive, unseen, and its calls go on.
        frame_ = new QWidget(content_);
        auto *layout = new QVBoxLayout(frame_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(shownBody());
        shownBody()->show();
        if (paneScope_ != nullptr) {
            paneScope_->setParent(frame_);
            paneScope_->hide();
        }
    } else {
        const auto &inputs = host_.inputs();
        QWidget *notifications = nullptr;
        if (inputs.notificationCenter != nullptr) {
            auto *panel = inputs.notificationPanel;
            notifications = new VexoNotificationButton(*inputs.notificationCenter, [panel] {
                if (panel != nullptr) panel->toggle();
            });
        }
        auto *settings = new VexoIconButton({.glyph = VexoIcon::settings,
                                             .tooltip = u"Настройки"_s,
                                             .onPressed = alive_.guard([this] { openSettings().ignore(); }),
                                             .key = settingsKey});
        statusArea_ = buildStatusArea();
        QWidget *segment = nullptr;
        std::optional<QColor> footerColor;
        if (onOperator) {
            const VexoThemeData &dark = VexoThemeData::defaultDark();
            footerColor = dark.colorScheme().background;
            if (paneController_)
                segment = new VexoThemeScope(
                    dark, new ApplicationSipStatusSegment(host_.profile()->userId(), paneController_));
        }
        shell_ = new ClientApplicationWorkspaceShell(
            {.destinations = host_.workspaces(),
             .currentWorkspace = workspace(),
             .onWorkspaceSelected = alive_.guard([this](const QString &id) { switchWorkspace(id); }),
             .body = shownBody(),
             .notificationButton = notifications,
             .leadingAction = settings,
             .actions = {buildFooter()},
             .userStatus = statusArea_,
             .rightPane = paneScope_,
             .rightPaneVisible = onOperator && paneScope_ != nullptr,
             .statusSegment = segment,
             .footerColor = footerColor,
             .rightPaneWidth = rightPaneWidth_,
             .onRightPaneWidthChanged = alive_.guard([this](double width) {
                 if (width == rightPaneWidth_) return;
                 rightPaneWidth_ = width;
                 if (shell_ != nullptr) shell_->setRightPaneWidth(width);
             })},
            content_);
        frame_ = shell_;
        shownBody()->show();
        if (paneScope_ != nullptr) paneScope_->setVisible(onOperator);
    }
    // The old frame goes first: side by side in the layout even for a moment, the two would ask for
    // the height of both, and the window keeps the most its content asked for.
    discard(previous);
    content_->layout()->addWidget(frame_);
    // Made after the screen was first shown, the frame would otherwise stay hidden.
    frame_->show();
    syncStatus();
}

QWidget *WorkspaceHostScreen::buildStatusArea() {
    if (!operatorAllowed()) {
        return new VexoUserLogoutButton({.onPressed = alive_.guard([this] { host_.signOut().ignore(); })});
    }
    statusMenu_ = new VexoUserStatusMenu(statusMenuProps());
    if (workspace() != u"operator"_s) return statusMenu_;
    return new VexoThemeScope(VexoThemeData::defaultDark(), statusMenu_);
}

QWidget *WorkspaceHostScreen::buildFooter() {
    const WorkspaceHostScreenStyle style;
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.versionSpacing);
    auto *diagnostics =
        new VexoIconButton({.glyph = VexoIcon::info,
                            .tooltip = u"Диагностика SIP и приложения"_s,
                            .onPressed = alive_.guard([this] { setDiagnosticsOpen(!diagnosticsOpen_); }),
                            .key = diagnosticsKey});
    diagnostics->setEnabled(callingSession() != nullptr);
    row->addWidget(diagnostics);
    auto *divider = new QFrame(footer);
    divider->setObjectName(versionDividerKey);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedSize(1, style.versionDividerHeight);
    row->addWidget(divider);
    auto *version = new QLabel(u"v"_s + host_.inputs().applicationVersion, footer);
    version->setObjectName(versionKey);
    version->setWordWrap(true);
    QFont font = version->font();
    font.setPixelSize(style.versionFontSize);
    version->setFont(font);
    version->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    row->addWidget(version, 1);
    return footer;
}

VexoUserStatusMenu::Props WorkspaceHostScreen::statusMenuProps() {
    const VexoThemeData &theme = workspace() == u"operator"_s ? VexoThemeData::defaultDark() : theme_.data();
    const auto selected = host_.operatorStatus().state().selectedManualStatus();
    return {
        .effectiveOption = VexoOperatorStatusCatalog::userStatusOption(shownStatus(), theme),
        .selectedOption = VexoOperatorStatusCatalog::userStatusOption(operatorWorkStatusOf(selected), theme),
        .options = VexoOperatorStatusCatalog::manualStatusOptions(theme),
        .onSelected = alive_.guard([this](const VexoUserStatusOption &option) {
            if (auto manual = manualStatusNamed(option.name)) selectManualStatus(*manual).ignore();
        }),
        .onLogout = alive_.guard([this] { host_.signOut().ignore(); }),
        .enabled = operatorAllowed() && statusSelectable(),
        .pending = statusPending()};
}

void WorkspaceHostScreen::syncStatus() {
    if (statusMenu_ != nullptr) statusMenu_->setProps(statusMenuProps());
}

void WorkspaceHostScreen::syncCover() {
    const auto workflow = callWorkflow();
    const auto mode = workflow ? workflow->state().mode : ClientOperatorCallAreaMode::calls;
    const bool restricted =
        mode == ClientOperatorCallAreaMode::onBreak || mode == ClientOperatorCallAreaMode::blocked;
    if (!restricted) {
        if (cover_ != nullptr) {
            stack_->setCurrentWidget(content_);
            discard(std::exchange(cover_, nullptr));
        }
        content_->setEnabled(true);
        return;
    }
    const auto &state = host_.operatorStatus().state();
    const auto &area = workflow->state();
    const VexoThemeData &theme = theme_.data();
    ClientOperatorRestrictedStatusView::Props props{
        .mode = mode,
        .startedAt = state.snapshot().since(),
        .comment = area.statusComment ? area.statusComment : state.snapshot().comment(),
        .pending = statusPending(),
        .pendingColor =
            VexoOperatorStatusCatalog::colorOf(operatorWorkStatusOf(state.selectedManualStatus()), theme),
    };
    if (statusSelectable()) {
        props.onResume = alive_.guard(
            [this] { host_.operatorStatus().selectManualStatus(OperatorManualStatus::available).ignore(); });
        props.onBusy = alive_.guard(
            [this] { host_.operatorStatus().selectManualStatus(OperatorManualStatus::notDisturb).ignore(); });
    }
    // What lies under the cover keeps running but takes no pointer, key, Tab or shortcut.
    content_->setEnabled(false);
    if (cover_ == nullptr) {
        cover_ = new ClientOperatorRestrictedStatusView(std::move(props), root_);
        cover_->setAutoFillBackground(true);
        stack_->addWidget(cover_);
    } else {
        cover_->setProps(std::move(props));
    }
    stack_->setCurrentWidget(cover_);
}

void WorkspaceHostScreen::syncDiagnostics() {
    auto session = callingSession();
    if (!diagnosticsOpen_ || !session || host_.inputs().notificationCenter == nullptr) {
        delete std::exchange(diagnostics_, nullptr);
        return;
    }
    if (diagnostics_ != nullptr) return;
    std::weak_ptr<ApplicationCallingSession> weak = session;
    diagnostics_ = new VexoDraggableCallingDiagnosticsWindow(
        root_, session->diagnosticsController(), alive_.guard([this] { setDiagnosticsOpen(false); }),
        *host_.inputs().notificationCenter, nullptr, {.ping = [weak]() -> async::Future<void> {
            if (auto live = weak.lock()) return live->pingRuntime();
            return async::Future<void>::completed();
        }},
        u"Kordel Call Center"_s, {.initialOffset = {28, 28}, .panelSize = {500, 680}});
    diagnostics_->show();
    diagnostics_->raise();
}

void WorkspaceHostScreen::setDiagnosticsOpen(bool open) {
    if (open == diagnosticsOpen_) return;
    diagnosticsOpen_ = open;
    if (diagnostics_ != nullptr && !open) {
        // The window's own close button may be what brought us here.
        discard(std::exchange(diagnostics_, nullptr));
        return;
    }
    syncDiagnostics();
}

void WorkspaceHostScreen::followStatus() {
    statusListeners_.end();
    host_.operatorStatus().states().listen(statusListeners_,
                                           alive_.guard([this](const ClientOperatorStatusState &) {
                                               if (host_.disposed()) return;
                                               syncStatus();
                                               syncCover();
                                           }));
    followedWorkflow_ = callWorkflow();
    if (followedWorkflow_) {
        followedWorkflow_->states().listen(statusListeners_,
                                           alive_.guard([this](const ClientOperatorCallAreaState &) {
                                               if (host_.disposed()) return;
                                               syncStatus();
                                               syncCover();
                                           }));
    }
}

void WorkspaceHostScreen::switchWorkspace(const QString &target) {
    if (host_.disposed() || target == workspace()) return;
    navigate(host_.navigation().restoreRoute(workspaceHostDefaultRoute(target), target));
}

async::Future<void> WorkspaceHostScreen::selectManualStatus(OperatorManualStatus status) {
    const auto alive = alive_.token();
    std::optional<QString> comment;
    if (status == OperatorManualStatus::onBreak) {
        auto asked = showOperatorBreakCommentDialog(this);
        comment = co_await asked;
        if (!alive || host_.disposed() || !comment) co_return;
    }
    auto selected = host_.operatorStatus().selectManualStatus(status, comment);
    co_await selected;
}

async::Future<void> WorkspaceHostScreen::openSosDialog() {
    if (sosController() == nullptr || !sosController()->canSend()) co_return;
    const auto alive = alive_.token();
    auto text = std::make_shared<VexoTextController>(u"SOS"_s);
    auto *input = new VexoTextInput({.controller = text.get(),
                                     .placeholder = u"Сообщение руководителю"_s,
                                     .semanticLabel = u"Сообщение руководителю"_s,
                                     .keyboardType = VexoKeyboardType::multiline,
                                     .minLines = 2,
                                     .maxLines = 4,
                                     .key = u"workspace-host-sos-input"_s});
    auto *dialog = new VexoContentDialog({.title = u"Отправить SOS"_s,
                                          .content = input,
                                          .cancelText = u"Отмена"_s,
                                          .confirmText = u"Отправить"_s,
                                          .key = u"workspace-host-sos-dialog"_s},
                                         this);
    const int maximumWidth = WorkspaceHostScreenStyle{}.sosMaximumWidth;
    dialog->setMaximumWidth(maximumWidth);
    dialog->setMinimumWidth(std::min(dialog->minimumWidth(), maximumWidth));
    // Blanks are no message: the send button stays inert until there is text.
    const auto sendable = [text] { return !text->text().trimmed().isEmpty(); };
    dialog->confirmButton()->setEnabled(sendable());
    VexoTextInput::Props inputProps = input->props();
    inputProps.onChanged = [dialog, sendable](const QString &) {
        dialog->confirmButton()->setEnabled(sendable());
    };
    inputProps.onSubmitted = [dialog, sendable](const QString &) {
        if (sendable()) dialog->done(QDialog::Accepted);
    };
    input->setProps(std::move(inputProps));
    auto answer = dialog->answer();
    dialog->open();
    const bool confirmed = co_await answer;
    const QString message = text->text().trimmed();
    text.reset();
    if (!confirmed || message.isEmpty() || !alive || host_.disposed()) co_return;
    if (auto *sos = sosController()) {
        auto sent = sos->send(message);
        co_await sent;
    }
}

async::Future<void> WorkspaceHostScreen::openSettings() {
    if (host_.disposed()) co_return;
    const auto alive = alive_.token();
    const auto &inputs = host_.inputs();
    auto *calling = dynamic_cast<MicrophoneTestCallingSource *>(inputs.callingSessionController.get());
    std::shared_ptr<ApplicationMicrophoneTestController> microphoneTest;
    const auto &microphoneTests =
        services_.microphoneTest ? services_.microphoneTest : host_.microphoneTest();
    if (microphoneTests) microphoneTest = microphoneTests(calling);
    std::optional<VexoCallingAudioSignalPreviewAdapter> preview;
    if (inputs.audioSignals != nullptr) preview.emplace(*inputs.audioSignals);
    std::optional<ApplicationPasswordChangeGateway> password;
    if (inputs.authCoordinator != nullptr) {
        password.emplace(*inputs.authCoordinator,
                         [this, alive]() -> std::shared_ptr<VexoClientServicesSession> {
                             if (!alive || host_.disposed()) return nullptr;
                             const auto &session = host_.apiSession();
                             return session ? session->services() : nullptr;
                         });
    }
    auto *center = inputs.notificationCenter;
    // Named, not a temporary of the awaited call: GCC 12 mishandles such temporaries across a suspension.
    ClientSettingsDialogRequest request{
        .context = this,
        .apply =
            [this, alive](ClientSettings settings) {
                if (!alive || host_.disposed())
                    return async::Future<ClientSettings>::completed(std::move(settings));
                return host_.applySettings(std::move(settings));
            },
        .audioSignalPreview = preview ? &*preview : nullptr,
        .microphoneTest = microphoneTest.get(),
        .onFailure =
            [center, alive](const ClientFailure &failure) {
                if (alive && center != nullptr) publishClientFailure(*center, failure);
            },
        .settingsRepository = inputs.settingsRepository,
        .passwordChangeGateway = password ? &*password : nullptr,
        .dismissed = host_.disposal()};
    std::exception_ptr failure;
    try {
        const ClientSettingsDialogOpener dialog =
            services_.settingsDialog ? services_.settingsDialog : ApplicationSettingsDialogOpener().opener();
        auto closed = dialog(std::move(request));
        co_await closed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (microphoneTest) {
        auto disposed = microphoneTest->dispose();
        co_await disposed;
    }
    if (failure) std::rethrow_exception(failure);
}

std::vector<VexoAdaptiveNavigationAction> WorkspaceHostScreen::navigationActions() const {
    const bool dark = theme_.data().brightness() == VexoBrightness::dark;
    auto toggle = host_.inputs().toggleTheme;
    return {{.id = u"theme"_s,
             .label = dark ? u"Светлая тема"_s : u"Тёмная тема"_s,
             .icon = VexoIcon::view,
             .onPressed = [toggle] {
                 if (toggle) toggle();
             }}};
}

QWidget *WorkspaceHostScreen::buildSupervisorPage(const ClientApplicationRoute &route, QWidget *parent) {
    if (!services_.supervisor || host_.disposed()) return nullptr;
    const auto &inputs = host_.inputs();
    auto *center = inputs.notificationCenter;
    auto &host = host_;
    WorkspaceSupervisorPageInputs pageInputs{
        .pageState = &host_.pageState(),
        .snapshotCache = &host_.snapshotCache(),
        .historySnapshotCache = &host_.historySnapshotCache(),
        .onNavigate = alive_.guard([this](const ClientApplicationRoute &to) { navigate(to); }),
        .onBack = alive_.guard([this] { popSupervisorRoute(); }),
        // The pages live inside this screen, and the screen inside the host.
        .localFiles = [&host]() -> VexoLocalFileGateway & { return host.localFiles(); },
        .localFileSaver = [&host]() -> VexoLocalFileSaver & { return host.localFiles(); },
        .onFailure =
            [center](const VexoClientFailure &failure) {
                if (center != nullptr) center->publishVexoClientFailure(failure);
            },
        .changeUserStatus =
            [&host](qint64 sessionKey, SupervisorUserStatusCommand command) {
                return host.changeSupervisorUserStatus(sessionKey, std::move(command));
            },
        .callRecordingController = inputs.callRecordingController,
        .downloadRecording = inputs.downloadRecording,
        .closeCallDetails = inputs.closeCallDetails};
    return buildWorkspaceSupervisorPage(services_.supervisor, host_.apiSessions(), route,
                                        std::move(pageInputs), parent);
}

void WorkspaceHostScreen::openSupervisorDestination(const QString &section) {
    if (host_.disposed()) return;
    const ClientApplicationRoute root(u"supervisor"_s, section);
    navigate(host_.navigation().restoreSupervisorDestination(root, section));
}

void WorkspaceHostScreen::popSupervisorRoute() {
    if (host_.disposed()) return;
    auto previous = host_.navigation().popSupervisorRoute();
    if (!previous) previous = supervisorParent();
    if (previous) navigate(*previous);
}

bool WorkspaceHostScreen::handleBackRequest() {
    if (host_.disposed() || !isEditorRoute()) return false;
    return clientSupervisorRequestClose(supervisorShell());
}

std::optional<ClientApplicationRoute> WorkspaceHostScreen::supervisorParent() const {
    const auto &route = host_.inputs().route;
    if (workspace() != u"supervisor"_s) return std::nullopt;
    if (host_.routeModel()) {
        auto parsed = host_.routeModel()->parse(route);
        if (parsed.parent) return parsed.parent;
    }
    // Every page below a section's list belongs to that list.
    if (route.segments().isEmpty()) return std::nullopt;
    return ClientApplicationRoute(u"supervisor"_s, section());
}

QWidget *WorkspaceHostScreen::supervisorShell() const {
    return bodySupervisor_ && bodyWorkspace_ == u"supervisor"_s ? body_ : nullptr;
}

ClientOperatorShell *WorkspaceHostScreen::operatorShell() const {
    return qobject_cast<ClientOperatorShell *>(body_);
}

PreviewWorkspaceShell *WorkspaceHostScreen::reportsShell() const {
    return qobject_cast<PreviewWorkspaceShell *>(body_);
}

void WorkspaceHostScreen::navigate(const ClientApplicationRoute &route) {
    if (host_.disposed()) return;
    if (auto onNavigate = host_.inputs().onNavigate) onNavigate(route);
}

bool WorkspaceHostScreen::isEditorRoute() const {
    if (workspace() != u"supervisor"_s || !host_.routeModel()) return false;
    const auto kind = host_.routeModel()->parse(host_.inputs().route).kind;
    return kind != WorkspaceSupervisorRouteModel::Kind::page;
}

bool WorkspaceHostScreen::operatorAllowed() const {
    return host_.inputs().accessPolicy.operator_();
}

QString WorkspaceHostScreen::workspace() const {
    return host_.inputs().route.workspace().value_or(QString());
}

QString WorkspaceHostScreen::section() const {
    return host_.inputs().route.section().value_or(QString());
}

std::shared_ptr<ClientOperatorCallWorkflow> WorkspaceHostScreen::callWorkflow() const {
    if (services_.callWorkflow) return services_.callWorkflow;
    // The host tells the screen when it replaces its workflow.
    return host_.callWorkflow();
}

std::shared_ptr<ClientOperatorSpyController> WorkspaceHostScreen::spyController() const {
    return services_.spyController ? services_.spyController : host_.spyController();
}

std::shared_ptr<DirectoryRepository> WorkspaceHostScreen::directory() const {
    if (services_.directory) return services_.directory;
    const auto &session = host_.apiSession();
    return session ? session->operatorDependencies().directory : nullptr;
}

ClientOperatorSosController *WorkspaceHostScreen::sosController() const {
    return services_.sosController != nullptr ? services_.sosController : host_.sosController();
}

std::shared_ptr<ApplicationCallingSession> WorkspaceHostScreen::callingSession() const {
    if (!paneController_) return nullptr;
    return std::dynamic_pointer_cast<ApplicationCallingSession>(paneController_->session());
}

std::vector<ClientOperatorDestination> WorkspaceHostScreen::operatorDestinations() {
    auto destinations = host_.operatorDestinations();
    for (auto &destination : destinations) {
        destination.builder = [this, id = destination.id](QWidget *parent,
                                                          ClientOperatorPageStateStore &pageState) {
            return buildOperatorPage(id, parent, pageState);
        };
    }
    return destinations;
}

QWidget *WorkspaceHostScreen::buildOperatorPage(const QString &id, QWidget *parent,
                                                ClientOperatorPageStateStore &pageState) {
    if (id == u"sos"_s) {
        const auto repository = directory();
        if (sosController() == nullptr || !repository) return centredRing(parent);
        return new ClientOperatorSosPage(*sosController(), *repository, parent);
    }
    if (!host_.profile()) throw StateError(noProfile);
    const OperatorProfile profile = *host_.profile();
    auto *center = host_.inputs().notificationCenter;
    auto onFailure = [center](const VexoClientFailure &failure) {
        if (center != nullptr) center->publishVexoClientFailure(failure);
    };
    auto *memory = &pageState;
    const auto directoryProps = [this, profile, onFailure, memory](const ClientOperatorDependencies &deps,
                                                                   bool listenIn) {
        return ClientOperatorDirectoryPageProps{
            .dependencies = deps,
            .currentUserId = profile.userId(),
            .actions =
                services_.directoryActions.call ? services_.directoryActions : host_.directoryActions(),
            .onFailure = onFailure,
            .listenInDepartmentIds = listenIn ? spyDepartments(profile) : QSet<QString>{},
            .pageStateStore = memory};
    };
    OperatorApiPage::PageBuilder builder;
    if (id == u"favorites"_s) {
        builder = [directoryProps](QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorFavoritesPage(directoryProps(deps, true), p);
        };
    } else if (id == u"group-numbers"_s) {
        builder = [directoryProps](QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorGroupNumbersPage(directoryProps(deps, false), p);
        };
    } else if (id == u"contacts"_s) {
        builder = [directoryProps](QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorContactsPage(directoryProps(deps, true), p);
        };
    } else if (id == u"tasks"_s) {
        builder = [onFailure](QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorTasksPage({.dependencies = deps, .onFailure = onFailure}, p);
        };
    } else if (id == u"call-history"_s) {
        auto download = host_.inputs().downloadCallRecording;
        auto details = host_.inputs().showCallDetails;
        builder = [memory, profile, download, details, onFailure](
                      QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorCallHistoryPage({.dependencies = deps,
                                                      .pageState = memory,
                                                      .operatorUserId = profile.userId(),
                                                      .downloadCallRecording =
                                                          [download](const OperatorCallRecording &recording) {
                                                              if (download) return download(recording);
                                                              return async::Future<void>::completed();
                                                          },
                                                      .showCallDetails =
                                                          [details](const VexoCallDetailsData &data, QSizeF) {
                                                              if (details) details(data);
                                                          },
                                                      .onFailure = onFailure},
                                                     p);
        };
    } else if (id == u"statistics"_s) {
        builder = [memory, onFailure](QWidget *p, const ClientOperatorDependencies &deps) -> QWidget * {
            return new ClientOperatorStatisticsPage(
                {.dependencies = deps, .pageState = memory, .onFailure = onFailure}, p);
        };
    } else {
        return centredRing(parent);
    }
    return new OperatorApiPage(host_.apiSessions(), std::move(builder), parent);
}

OperatorWorkStatus WorkspaceHostScreen::shownStatus() const {
    if (const auto workflow = callWorkflow()) return workflow->displayStatus();
    return host_.operatorStatus().state().snapshot().status();
}

bool WorkspaceHostScreen::statusSelectable() const {
    const auto &status = host_.operatorStatus();
    return !status.state().loading() && !status.state().commandPending() && status.canSelectManualStatus();
}

bool WorkspaceHostScreen::statusPending() const {
    const auto &status = host_.operatorStatus();
    return status.state().commandPending() || status.hasDeferredStatus();
}

}  // namespace vexo
