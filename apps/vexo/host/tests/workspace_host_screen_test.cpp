#include "apps/vexo/host/workspace_host_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/vexo/calling_pane/application_calling_pane.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"
#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "apps/vexo/host/application_authenticated_client_host.h"
#include "apps/vexo/host/application_supervisor_workspace.h"
#include "apps/vexo/host/tests/workspace_host_test_sessions.h"
#include "apps/vexo/host/workspace_host_supervisor.h"
#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"
#include "apps/vexo/navigation/next_application_router_delegate.h"
#include "apps/vexo/session/application_microphone_recording_player.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/settings/client_settings_dialog.h"
#include "apps/vexo/workspace_pages/preview_workspace_shell.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "client_application/views/client_workspace_update_boundary.h"
#include "client_operator/shell/client_operator_shell.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/operator_sos_transport.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_operator/status/ui/client_operator_restricted_status_view.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"
#include "client_supervisor/shell/client_supervisor_placeholder_page.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "client_supervisor/shell/client_supervisor_shell.h"
#include "client_supervisor/testing/fake_supervisor_outbound_campaigns_repository.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_keyboard_lock_state.h"
#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"
#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_calling_widget/vexo_calling_widget.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/presentation/operator_hotkey_focus_listener.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

// Routes in failure messages read as their URIs.
inline void PrintTo(const ClientApplicationRoute &route, std::ostream *out) {
    *out << route.toUri().toStdString();
}

namespace {

// The ring has no meta-object of its own, so findChild cannot tell it from any other widget.
bool holdsRing(const QWidget *parent) {
    const auto widgets = parent->findChildren<QWidget *>();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](QWidget *widget) { return dynamic_cast<VexoProgressRing *>(widget) != nullptr; });
}

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::FakeCallingSessionParts;
using Answer = FakeOperatorStatusRepository::Answer;
using Operation = FakeOperatorStatusRepository::Operation;

// A section page that knows the route it was built at and keeps the routes it is handed later.
class FakeSectionPage final : public QLabel, public ClientSupervisorRouteAware {
public:
    FakeSectionPage(std::vector<ClientApplicationRoute> &handed, QWidget *parent)
        : QLabel(parent), handed_(handed) {}
    void setRoute(const ClientSupervisorRoute &route) override {
        handed_.push_back(route.toApplicationRoute());
    }

private:
    std::vector<ClientApplicationRoute> &handed_;
};

// The overlay's stand-in: keeps the routes it is handed and passes them on to its page.
class FakeOverlay final : public QWidget, public ClientSupervisorRouteAware {
public:
    FakeOverlay(std::vector<ClientApplicationRoute> &handed, QWidget *page, QWidget *parent)
        : QWidget(parent), handed_(handed), page_(page) {
        page->setParent(this);
        (new QVBoxLayout(this))->addWidget(page);
    }
    void setRoute(const ClientSupervisorRoute &route) override {
        handed_.push_back(route.toApplicationRoute());
        if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page_.data())) aware->setRoute(route);
    }

private:
    std::vector<ClientApplicationRoute> &handed_;
    QPointer<QWidget> page_;
};

// Labels what the host asked it for: the shell holds the page its factory gives (and keeps it,
// handing it the new route, while the page key stays, as the real shell does), each section page
// names its section and server session, and the overlay holds its page.
class FakeSupervisorWorkspace final : public WorkspaceSupervisorWorkspace {
public:
    QWidget *createShell(ShellProps props, QWidget *parent) override {
        auto *shell = new QWidget(parent);
        shell->setObjectName(u"fake-supervisor-shell"_s);
        new QVBoxLayout(shell);
        shells.push_back(shell);
        updateShell(*shell, std::move(props));
        return shell;
    }
    void updateShell(QWidget &shell, ShellProps props) override {
        shown = props;
        const auto route = ClientSupervisorRoute::fromApplicationRoute(props.route);
        auto *kept = shell.findChild<QWidget *>(u"fake-supervisor-page-slot"_s, Qt::FindDirectChildrenOnly);
        if (kept != nullptr &&
            kept->property("pageKey").toString() == ClientSupervisorShell::pageKey(route)) {
            for (auto *page : kept->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page)) aware->setRoute(route);
            return;
        }
        delete kept;
        auto *slot = new QWidget(&shell);
        slot->setObjectName(u"fake-supervisor-page-slot"_s);
        slot->setProperty("pageKey", ClientSupervisorShell::pageKey(route));
        new QVBoxLayout(slot);
        if (auto *page = props.buildPage(props.route, slot)) slot->layout()->addWidget(page);
        shell.layout()->addWidget(slot);
    }
    QWidget *createCallHistoryOverlay(const ClientApplicationRoute &route,
                                      const ClientSupervisorDependencies &,
                                      const WorkspaceSupervisorPageInputs &, QWidget *page,
                                      QWidget *parent) override {
        auto *overlay = new FakeOverlay(overlayRoutes, page, parent);
        overlay->setObjectName(u"overlay:"_s + route.toString());
        return overlay;
    }
    QWidget *createSectionPage(WorkspaceSupervisorSection section, const ClientApplicationRoute &route,
                               const ClientSupervisorDependencies &, qint64 sessionKey,
                               const WorkspaceSupervisorPageInputs &page, QWidget *parent) override {
        inputs = page;
        sectionBuilds.emplace_back(route, sessionKey);
        auto *label = new FakeSectionPage(sectionRoutes, parent);
        label->setObjectName(u"section:%1:%2"_s.arg(static_cast<int>(section)).arg(sessionKey));
        return label;
    }
    QWidget *createPlaceholderPage(const ClientApplicationRoute &route, const WorkspaceSupervisorPageInputs &,
                                   QWidget *parent) override {
        auto *label = new QLabel(parent);
        label->setObjectName(u"placeholder:"_s + route.section().value_or(QString()));
        return label;
    }

    std::optional<ShellProps> shown;
    std::optional<WorkspaceSupervisorPageInputs> inputs;
    std::vector<QPointer<QWidget>> shells;
    // Each section page built: its route and server session.
    std::vector<std::pair<ClientApplicationRoute, qint64>> sectionBuilds;
    // The routes handed to the overlays and the section pages after they were built.
    std::vector<ClientApplicationRoute> overlayRoutes;
    std::vector<ClientApplicationRoute> sectionRoutes;
};

// A desktop that cannot register global hotkeys: only the keys typed into the window count.
class NoGlobalCapture final : public OperatorHotkeyPlatformBridge {
public:
    async::Future<bool> isSupported() override { return async::Future<bool>::completed(false); }
    async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile) override {
        return async::Future<OperatorHotkeyRegistrationResult>::completed(OperatorHotkeyRegistrationResult{});
    }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Stream<OperatorHotkeyEvent> hotkeyEvents() const override { return hotkeys_.stream(); }
    async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const override {
        return statuses_.stream();
    }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    async::StreamController<OperatorHotkeyEvent> hotkeys_{async::Delivery::synchronous};
    async::StreamController<OperatorHotkeyNativeStatusEvent> statuses_{async::Delivery::synchronous};
};

// Keeps every message it is asked to send; answers none.
class RecordingSosTransport final : public OperatorSosTransport {
public:
    explicit RecordingSosTransport(QStringList &sent) : sent_(sent) {}
    async::Stream<OperatorSosMessage> messages() const override { return messages_.stream(); }
    async::Future<VexoClientResult<OperatorSosMessage>> send(OperatorSosDraft draft, QString,
                                                             QString) override {
        sent_ << draft.body();
        return pending_.emplace_back().future();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    QStringList &sent_;
    async::StreamController<OperatorSosMessage> messages_;
    std::vector<async::Completer<VexoClientResult<OperatorSosMessage>>> pending_;
};

// A microphone that records nothing, and a player that only tells of its disposal.
class SilentMicrophone final : public RtcMicrophoneRecordingBackend {
public:
    async::Future<RtcMicrophoneRecordingSnapshot> startRecording() override {
        return none<RtcMicrophoneRecordingSnapshot>();
    }
    async::Future<RtcMicrophoneRecordingSnapshot> recordingSnapshot(qint64) override {
        return none<RtcMicrophoneRecordingSnapshot>();
    }
    async::Future<RtcMicrophoneRecording> finishRecording(qint64) override {
        return none<RtcMicrophoneRecording>();
    }
    async::Future<void> discardRecording(qint64) override { return async::Future<void>::completed(); }

private:
    template <class T>
    static async::Future<T> none() {
        return async::Future<T>::failed(StateError(u"no microphone"_s));
    }
};

class DisposalPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    explicit DisposalPlayer(int &disposals) : disposals_(disposals) {}
    async::Future<void> play(QByteArray) override { return async::Future<void>::completed(); }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        ++disposals_;
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

private:
    int &disposals_;
    async::StreamController<audio::PlaybackCompleted> completions_;
    async::StreamController<std::optional<async::Duration>> positions_;
};

// Whether the operation failed with a state error, once it has ended.
async::Future<bool> failsWithStateError(async::Future<void> operation) {
    try {
        co_await operation;
    } catch (const StateError &) {
        co_return true;
    }
    co_return false;
}

class WorkspaceHostScreenTest : public ::testing::Test {
protected:
    WorkspaceHostScreenTest() {
        ApplicationCallingSessionControllerOptions options{.displayVersion = u"2.0.0"_s,
                                                           .agentId = u"agent-7"_s,
                                                           .settingsPath = {},
                                                           .parts = parts.parts()};
        options.applicationScopeFactory = [this](ApplicationScopeSessionRequest) {
            pendingStart.emplace(parts.harness.scheduler);
            return pendingStart->future();
        };
        calling = std::make_shared<ApplicationCallingSessionController>(std::move(options));
        parts.harness.flush();
        session = parts.start(true);
        parts.activate(*session, u"alice"_s).ignore();
    }
    ~WorkspaceHostScreenTest() override {
        if (workflow) workflow->dispose();
        host.reset();
        settle();
        calling->close().ignore();
        parts.harness.scheduler.runUntilIdle();
        session->close().ignore();
        parts.harness.scheduler.runUntilIdle();
    }

    AuthenticatedClientHostInputs inputs(ClientApplicationRoute route) {
        return {.session = {.principal = {u"u-1"_s, u"u-1"_s},
                            .providerId = u"basic"_s,
                            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                            .idleTimeout = 600s},
                .accessPolicy = access,
                .grantedAccessPolicy = access,
                .callingSessionController = calling,
                .route = std::move(route),
                .onNavigate = [this](ClientApplicationRoute next) { navigated.push_back(next); },
                .hotkeyController = hotkeys.get(),
                .hotkeyPlatform = hotkeys ? std::optional(OperatorHotkeyPlatform::windows) : std::nullopt,
                .hotkeyProfile = hotkeys ? std::optional(hotkeyProfile()) : std::nullopt,
                .hotkeysEnabled = hotkeys != nullptr,
                .notificationCenter = &center,
                .applicationVersion = u"2.0.0"_s};
    }
    static OperatorHotkeyPlatformProfile hotkeyProfile() {
        return OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows);
    }
    // The presses the hotkey controller was handed from the focused window.
    std::size_t focusedPresses() const {
        std::size_t presses = 0;
        for (const auto &record : *hotkeys->controller()->diagnostics().value())
            if (record.event == OperatorHotkeyDiagnosticEvent::eventReceived &&
                record.source == OperatorHotkeySource::focused)
                ++presses;
        return presses;
    }
    void open(ClientApplicationRoute route, bool queueAdmin = false, bool apiSession = false,
              QString managerId = {}) {
        ApplicationAuthenticatedClientHost::Options options{
            .clock = parts.harness.scheduler,
            .profile = OperatorProfile(
                {.userId = u"user-alice"_s, .managerId = std::move(managerId), .queueAdmin = queueAdmin}),
            .signOut = [this] {
                ++signOuts;
                return async::Future<void>::completed();
            }};
        if (apiSession) {
            options.configurationResolution = testing::resolution();
            options.openApiSession = [this](WorkspaceApiSessionRequest request) {
                return testing::inMemorySession(parts.harness.scheduler, request.generation,
                                                std::make_shared<FakeOperatorStatusRepository>(),
                                                std::make_shared<FakeMonitorCallsRepository>(), nullptr,
                                                moreServices);
            };
        }
        host = std::make_unique<ApplicationAuthenticatedClientHost>(inputs(std::move(route)),
                                                                    std::move(options));
        host->resize(1200, 760);
        host->show();
        settle();
    }
    // What the root does with a navigation: hands the route back.
    void follow() {
        ASSERT_FALSE(navigated.empty());
        host->setRoute(navigated.back());
        settle();
    }
    void startCalling() {
        auto started = calling->startApplicationScope({}, FakeCallingSessionParts::runtimeConfiguration(), {},
                                                      center, {}, parts.logoutAction());
        settle();
        pendingStart->complete(session);
        settle();
    }
    void attachStatus() {
        auto attached =
            host->operatorStatus().attachRepository(repository, ClientOperatorStatusRetryPolicy());
        settle();
        auto loaded = host->operatorStatus().reconcile(false, false);
        settle();
        workflow = std::make_shared<ClientOperatorCallWorkflow>(
            parts.harness.scheduler, session->callingController(), host->operatorStatus(), u"user-alice"_s,
            10s, ClientOperatorCallWorkflowCallbacks{});
        screen()->setServices(
            {.callWorkflow = workflow, .settingsDialog = [this](ClientSettingsDialogRequest) {
                 ++settingsOpened;
                 return async::Future<void>::completed();
             }});
        settle();
    }
    void settle() {
        parts.harness.flush();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QImage shot() {
        // The navigation pane widens over an animation of its own.
        parts.harness.scheduler.advance(1s);
        settle();
        QCoreApplication::sendPostedEvents();
        return host->grab().toImage();
    }
    WorkspaceHostScreen *screen() const { return host->screen(); }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return host->findChild<T *>(key);
    }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSessionController> calling;
    std::optional<async::Completer<std::shared_ptr<ApplicationCallingSession>>> pendingStart;
    std::shared_ptr<ApplicationCallingSession> session;
    std::shared_ptr<FakeOperatorStatusRepository> repository =
        std::make_shared<FakeOperatorStatusRepository>();
    std::shared_ptr<ClientOperatorCallWorkflow> workflow;
    ApplicationAccessPolicy access{true, true, false};
    std::vector<ClientApplicationRoute> navigated;
    int settingsOpened = 0;
    int signOuts = 0;
    std::unique_ptr<ApplicationOperatorHotkeyController> hotkeys;
    // Further repositories of the server session that open() makes.
    std::function<void(VexoClientServicesSession::Factories &)> moreServices;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;
};

TEST(WorkspaceHostDefaultRoute, EachWorkspaceOpensAtItsStartPage) {
    const struct {
        QString workspace;
        ClientApplicationRoute route;
    } cases[] = {
        {u"operator"_s, ClientApplicationRoute(u"operator"_s, u"favorites"_s)},
        {u"supervisor"_s, ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s)},
        {u"reports"_s, ClientApplicationRoute(u"reports"_s, u"summary"_s)},
        {u"archive"_s, ClientApplicationRoute(u"operator"_s, u"favorites"_s)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workspaceHostDefaultRoute(c.workspace), c.route) << c.workspace.toStdString();
}

TEST_F(WorkspaceHostScreenTest, TheOperatorWorkspaceShowsItsShellPaneAndStatusMenu) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    auto *shell = screen()->workspaceShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(screen()->operatorShell(), nullptr);
    EXPECT_EQ(screen()->operatorShell()->selectedIndex(), 2);
    ASSERT_NE(screen()->callingPane(), nullptr);
    EXPECT_TRUE(screen()->callingPane()->isVisible());
    EXPECT_NE(screen()->statusMenu(), nullptr);
    EXPECT_EQ(find(WorkspaceHostScreen::settingsKey)->toolTip(), u"Настройки"_s);
    EXPECT_EQ(find<QLabel>(WorkspaceHostScreen::versionKey)->text(), u"v2.0.0"_s);
    EXPECT_EQ(find(WorkspaceHostScreen::versionDividerKey)->size(), QSize(1, 16));
    EXPECT_EQ(shell->rightPaneWidth(), 340);
    const auto actions = screen()->navigationActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].id, u"theme"_s);
    EXPECT_EQ(actions[0].label, u"Тёмная тема"_s);

    screen()->operatorShell()->props().onDestinationSelected(u"statistics"_s);
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"operator"_s, u"statistics"_s));
}

TEST_F(WorkspaceHostScreenTest, EachOperatorSectionHasAGlyphOfItsOwn) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s), true);
    const auto &destinations = screen()->operatorShell()->props().destinations;
    ASSERT_EQ(destinations.size(), 7u);
    QSet<char16_t> glyphs;
    for (const auto &destination : destinations) {
        EXPECT_TRUE(VexoIcon::has(destination.icon)) << destination.id.toStdString();
        EXPECT_NE(destination.icon, VexoIcon::menu) << destination.id.toStdString();
        glyphs.insert(destination.icon);
    }
    EXPECT_EQ(glyphs.size(), 7);
    EXPECT_EQ(destinations.back().icon, VexoIcon::sos);
}

TEST_F(WorkspaceHostScreenTest, LeavingForTheSupervisorAndBackRestoresTheLastOperatorPage) {
    open(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    screen()->switchWorkspace(u"operator"_s);
    EXPECT_TRUE(navigated.empty()) << "the shown workspace changes nothing";

    screen()->switchWorkspace(u"supervisor"_s);
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s));
    follow();
    EXPECT_EQ(screen()->operatorShell(), nullptr);
    EXPECT_EQ(screen()->body()->objectName(), WorkspaceHostScreen::emptyBodyKey);
    ASSERT_NE(screen()->workspaceShell(), nullptr);

    screen()->switchWorkspace(u"operator"_s);
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    follow();
    ASSERT_NE(screen()->operatorShell(), nullptr);
    EXPECT_EQ(screen()->operatorShell()->selectedIndex(), 2);
}

TEST_F(WorkspaceHostScreenTest, AnEditorFillsTheWindowWhileTheSamePaneKeepsItsCall) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    auto *pane = screen()->callingPane();
    ASSERT_NE(pane, nullptr);
    auto *console = pane->callingView();
    ASSERT_NE(console, nullptr);
    auto call = session->callingController().startOutgoingCall(VexoOutgoingCallIntent::manual(u"2002"_s));
    settle();
    parts.harness.confirmPendingHolds();
    ASSERT_TRUE(call.hasValue());
    parts.harness.farEndAnswers(call.value());
    settle();

    host->setRoute(ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s, {u"new"_s}));
    settle();
    EXPECT_EQ(screen()->workspaceShell(), nullptr);
    EXPECT_EQ(screen()->statusArea(), nullptr);
    EXPECT_EQ(screen()->callingPane(), pane);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(screen()->body()->isVisible());
    EXPECT_EQ(session->callingController().viewState().calls.size(), 1u);

    host->setRoute(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    settle();
    ASSERT_NE(screen()->workspaceShell(), nullptr);
    EXPECT_EQ(screen()->callingPane(), pane);
    EXPECT_EQ(pane->callingView(), console);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(session->callingController().viewState().calls.size(), 1u);
}

TEST_F(WorkspaceHostScreenTest, EachSupervisorSectionGetsItsPageUnderTheOverlayForTheCurrentSession) {
    open(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s), false, true);
    auto supervisor = std::make_shared<FakeSupervisorWorkspace>();
    screen()->setServices({.supervisor = supervisor});
    settle();
    ASSERT_NE(screen()->supervisorShell(), nullptr);
    ASSERT_TRUE(supervisor->shown);
    EXPECT_EQ(supervisor->shown->route, ClientApplicationRoute(u"supervisor"_s, u"tasks"_s));
    EXPECT_EQ(supervisor->shown->expandedBreakpoint, 840);
    ASSERT_EQ(supervisor->shown->actions.size(), 1u);
    EXPECT_EQ(supervisor->shown->actions[0].id, u"theme"_s);
    ASSERT_NE(screen()->workspaceShell(), nullptr) << "the switcher stays";
    const qint64 generation = host->apiSession()->generation();

    const struct {
        QString section;
        QString page;
    } cases[] = {
        {u"outbound-campaigns"_s, u"section:0:%1"_s},  {u"inbound-campaigns"_s, u"section:1:%1"_s},
        {u"group-numbers"_s, u"section:2:%1"_s},       {u"tasks"_s, u"section:3:%1"_s},
        {u"group-number-limits"_s, u"section:4:%1"_s}, {u"departments"_s, u"section:5:%1"_s},
        {u"call-history"_s, u"section:6:%1"_s},        {u"status-history"_s, u"section:7:%1"_s},
        {u"archive"_s, u"placeholder:archive"_s},
    };
    for (const auto &c : cases) {
        const ClientApplicationRoute route(u"supervisor"_s, c.section, {u"7"_s});
        host->setRoute(route);
        settle();
        auto *slot = find(u"fake-supervisor-page-slot"_s);
        ASSERT_NE(slot, nullptr);
        auto *overlay = slot->findChild<QWidget *>(u"overlay:"_s + route.toString());
        ASSERT_NE(overlay, nullptr) << c.section.toStdString();
        const QString page = c.page.contains(u"%1"_s) ? c.page.arg(generation) : c.page;
        EXPECT_NE(overlay->findChild<QLabel *>(page), nullptr) << c.section.toStdString();
    }
    EXPECT_EQ(supervisor->shells.size(), 1u) << "a new route updates the same shell";

    ASSERT_TRUE(supervisor->inputs);
    EXPECT_EQ(supervisor->inputs->pageState, &host->pageState());
    EXPECT_EQ(supervisor->inputs->snapshotCache, &host->snapshotCache());
    EXPECT_EQ(supervisor->inputs->historySnapshotCache, &host->historySnapshotCache());
    supervisor->inputs->onFailure(VexoClientFailure(u"supervisor.tasks_unavailable"_s,
                                                    u"Tasks are unavailable."_s, u"supervisor.tasks"_s,
                                                    u"supervisor"_s));
    EXPECT_EQ(center.snapshot().notifications().size(), 1u);
}

TEST_F(WorkspaceHostScreenTest, AKeptSupervisorPageFollowsTheRouteAndANewSessionBuildsItThere) {
    const ClientApplicationRoute d1(u"supervisor"_s, u"departments"_s, {u"department"_s, u"d1"_s});
    const ClientApplicationRoute d2(u"supervisor"_s, u"departments"_s, {u"department"_s, u"d2"_s});
    open(d1, false, true);
    auto supervisor = std::make_shared<FakeSupervisorWorkspace>();
    screen()->setServices({.supervisor = supervisor});
    settle();
    ASSERT_EQ(supervisor->sectionBuilds.size(), 1u);
    EXPECT_EQ(supervisor->sectionBuilds[0].first, d1);

    host->setRoute(d2);
    settle();
    EXPECT_EQ(supervisor->sectionBuilds.size(), 1u) << "one page key: the page stays";
    EXPECT_EQ(supervisor->overlayRoutes, std::vector{d2});
    EXPECT_EQ(supervisor->sectionRoutes, std::vector{d2});

    auto replaced = host->apiSessions().replaceSession([this](qint64 generation) {
        return testing::inMemorySession(parts.harness.scheduler, generation,
                                        std::make_shared<FakeOperatorStatusRepository>());
    });
    settle();
    ASSERT_TRUE(replaced.hasValue());
    ASSERT_EQ(host->apiSession()->generation(), 2);
    ASSERT_GT(supervisor->sectionBuilds.size(), 1u);
    for (std::size_t i = 1; i < supervisor->sectionBuilds.size(); ++i) {
        EXPECT_EQ(supervisor->sectionBuilds[i].first, d2) << "built for the new session at the route shown";
        EXPECT_EQ(supervisor->sectionBuilds[i].second, 2);
    }
    auto *slot = find(u"fake-supervisor-page-slot"_s);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot->findChild<QLabel *>(u"section:5:2"_s), nullptr);
    EXPECT_EQ(slot->findChild<QLabel *>(u"section:5:1"_s), nullptr);
}

TEST_F(WorkspaceHostScreenTest, TheProgramsSupervisorEditorStandsAloneAndClosesBackToItsSection) {
    const ClientApplicationRoute list(u"supervisor"_s, u"outbound-campaigns"_s);
    open(ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s, {u"new"_s}), false, true);
    screen()->setServices({.supervisor = std::make_shared<ApplicationSupervisorWorkspace>()});
    settle();
    auto *shell = qobject_cast<ClientSupervisorShell *>(screen()->supervisorShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->navigation(), nullptr);
    EXPECT_EQ(screen()->workspaceShell(), nullptr) << "the editor fills the window";

    auto *cancel = find(ClientSupervisorOutboundCampaignEditorPage::cancelKey);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    settle();
    // A new campaign asks before it is dropped, even with nothing typed.
    VexoContentDialog *question = nullptr;
    for (auto *dialog : host->window()->findChildren<VexoContentDialog *>(
             ClientSupervisorOutboundCampaignEditorPage::discardDialogKey))
        if (dialog->isVisible()) question = dialog;
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(navigated.empty());
    EXPECT_EQ(navigated.back(), list);
}

TEST_F(WorkspaceHostScreenTest, TheProgramsInboundCreationRouteShowsTheNoticeAndClosesBackToTheList) {
    open(ClientApplicationRoute(u"supervisor"_s, u"inbound-campaigns"_s, {u"new"_s}), false, true);
    screen()->setServices({.supervisor = std::make_shared<ApplicationSupervisorWorkspace>()});
    settle();
    ASSERT_NE(find(u"client-supervisor-inbound-campaign-create-unavailable"_s), nullptr);
    EXPECT_EQ(find(u"client-supervisor-inbound-editor-background"_s), nullptr) << "never an editor";
    auto *close = find(u"client-supervisor-inbound-campaign-create-close"_s);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_FALSE(navigated.empty());
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"supervisor"_s, u"inbound-campaigns"_s));
}

TEST_F(WorkspaceHostScreenTest, TheCallLimitsSectionShowsItsOverviewAndItsEditorAsPagesOfTheirOwn) {
    // Every section's page asks the server at once, and the connection's keep-alive would never
    // let the scheduler idle: the pages' rings turn while their loads wait, and only what is due runs.
    const auto turn = [this] {
        parts.harness.scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    open(ClientApplicationRoute(u"supervisor"_s, u"group-number-limits"_s), false, true);
    screen()->setServices({.supervisor = std::make_shared<ApplicationSupervisorWorkspace>()});
    turn();
    auto *title = find<ClientSupervisorTextBlock>(u"call-limits-title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->props().text, u"Лимит звонков в групповых номерах"_s);
    host->setRoute(ClientApplicationRoute(u"supervisor"_s, u"group-number-limits"_s, {u"edit"_s}));
    turn();
    EXPECT_NE(find(u"call-limits-editor-title"_s), nullptr);
    EXPECT_EQ(find(u"call-limits-title"_s), nullptr);
    host->setRoute(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s));
    turn();
    EXPECT_EQ(find(u"call-limits-editor-title"_s), nullptr);
    // The session's connection keeps its keep-alive timer until it has closed, which takes time.
    host.reset();
    parts.harness.scheduler.advance(30s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WorkspaceHostScreenTest, ASupervisorPageShowsARingWithoutAServerSession) {
    open(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s));
    auto supervisor = std::make_shared<FakeSupervisorWorkspace>();
    screen()->setServices({.supervisor = supervisor});
    settle();
    auto *slot = find(u"fake-supervisor-page-slot"_s);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(holdsRing(slot));
    EXPECT_EQ(slot->findChild<QLabel *>(), nullptr);
}

TEST_F(WorkspaceHostScreenTest, SupervisorDestinationsReopenTheirLastPageAndBackFallsToTheParent) {
    open(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s), false, true);
    auto supervisor = std::make_shared<FakeSupervisorWorkspace>();
    screen()->setServices({.supervisor = supervisor});
    settle();
    const ClientApplicationRoute task(u"supervisor"_s, u"tasks"_s, {u"queue"_s, u"9"_s});
    host->setRoute(task);
    settle();
    host->setRoute(ClientApplicationRoute(u"supervisor"_s, u"departments"_s));
    settle();

    supervisor->shown->onOpenDestination(u"tasks"_s);
    EXPECT_EQ(navigated.back(), task) << "the section's last page";
    supervisor->shown->onOpenDestination(u"call-history"_s);
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"supervisor"_s, u"call-history"_s));

    // Back goes through the pages shown.
    host->setRoute(task);
    settle();
    navigated.clear();
    ASSERT_TRUE(supervisor->inputs);
    supervisor->inputs->onBack();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back(), ClientApplicationRoute(u"supervisor"_s, u"departments"_s));
}

TEST_F(WorkspaceHostScreenTest, BackFromASupervisorPageWithNothingBeforeItGoesToItsParent) {
    const ClientApplicationRoute list(u"supervisor"_s, u"tasks"_s);
    const ClientApplicationRoute task(u"supervisor"_s, u"tasks"_s, {u"queue"_s, u"9"_s});
    open(task, false, true);
    auto supervisor = std::make_shared<FakeSupervisorWorkspace>();
    screen()->setServices({.supervisor = supervisor});
    settle();
    ASSERT_TRUE(supervisor->inputs);
    supervisor->inputs->onBack();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back(), list);

    // An editor opened first still has its page behind it.
    host.reset();
    settle();
    supervisor->inputs.reset();
    navigated.clear();
    open(ClientApplicationRoute(u"supervisor"_s, u"tasks"_s, {u"queue"_s, u"9"_s, u"edit"_s}), false, true);
    screen()->setServices({.supervisor = supervisor});
    settle();
    ASSERT_TRUE(supervisor->inputs);
    supervisor->inputs->onBack();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back(), task);

    host.reset();
    settle();
    supervisor->inputs.reset();
    open(list, false, true);
    screen()->setServices({.supervisor = supervisor});
    settle();
    ASSERT_TRUE(supervisor->inputs);
    supervisor->inputs->onBack();
    EXPECT_EQ(navigated.size(), 1u) << "a list with nothing before it stays";
}

TEST_F(WorkspaceHostScreenTest, AKeyTypedIntoTheWindowReachesTheHotkeysOnlyWhileTheCallingIsLent) {
    hotkeys = std::make_unique<ApplicationOperatorHotkeyController>(OperatorHotkeyControllerInputs{
        .bridge = std::make_shared<ApplicationOperatorHotkeyBridge>(std::make_shared<NoGlobalCapture>())});
    hotkeys->start(true, 1, 0ms, OperatorHotkeyPlatform::windows, hotkeyProfile()).ignore();
    settle();
    startCalling();
    // A supervisor alone has no call workflow, so the host lends the hotkeys nothing.
    access = ApplicationAccessPolicy(false, true, false);
    open(ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s));
    auto locks = std::make_shared<FakeKeyboardLockState>();
    locks->scrollLock = true;
    screen()->setServices({.keyboardLocks = locks});
    settle();
    const auto typeKeypadPlus = [this] {
        QTest::keyClick(screen()->body(), Qt::Key_Plus, Qt::KeypadModifier);
        settle();
    };
    const auto allow = [this](bool operatorWorkspace) {
        auto next = host->inputs();
        next.accessPolicy = ApplicationAccessPolicy(operatorWorkspace, true, false);
        host->updateInputs(next);
        settle();
    };
    ASSERT_FALSE(host->hotkeyRuntime());
    EXPECT_EQ(screen()->hotkeyListener(), nullptr);
    typeKeypadPlus();
    EXPECT_EQ(focusedPresses(), 0u);

    allow(true);
    ASSERT_TRUE(host->hotkeyRuntime());
    ASSERT_NE(screen()->hotkeyListener(), nullptr);
    EXPECT_TRUE(screen()->hotkeyListener()->isAncestorOf(screen()->content()));
    typeKeypadPlus();
    EXPECT_EQ(focusedPresses(), 1u);

    allow(false);
    ASSERT_FALSE(host->hotkeyRuntime());
    EXPECT_EQ(screen()->hotkeyListener(), nullptr);
    typeKeypadPlus();
    EXPECT_EQ(focusedPresses(), 1u);

    host.reset();
    settle();
    hotkeys->close().ignore();
    settle();
}

TEST_F(WorkspaceHostScreenTest, TheBreakCoverTakesNoInputAndOffersAvailableOnlyWithoutAPendingCommand) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    attachStatus();
    EXPECT_EQ(screen()->cover(), nullptr);

    auto onBreak = host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"обед"_s);
    settle();
    ASSERT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::onBreak);
    auto *cover = screen()->cover();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_FALSE(screen()->content()->isEnabled());
    EXPECT_TRUE(screen()->content()->isVisible()) << "the screen stays visible under the cover";
    EXPECT_EQ(cover->props().comment, u"обед"_s);
    EXPECT_TRUE(cover->props().onResume);

    // A press or a key on a control under the cover goes nowhere.
    auto *settings = find<VexoIconButton>(WorkspaceHostScreen::settingsKey);
    QTest::mouseClick(settings, Qt::LeftButton);
    settings->setFocus();
    QTest::keyClick(settings, Qt::Key_Space);
    settle();
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_FALSE(settings->hasFocus());

    repository->script(Operation::setManualStatus, {Answer::held()});
    auto resuming = host->operatorStatus().selectManualStatus(OperatorManualStatus::notDisturb);
    settle();
    ASSERT_TRUE(host->operatorStatus().state().commandPending());
    ASSERT_NE(screen()->cover(), nullptr);
    EXPECT_TRUE(screen()->cover()->props().pending);
    EXPECT_FALSE(screen()->cover()->props().onResume) << "no way back while a command is pending";
    EXPECT_FALSE(screen()->cover()->props().onBusy);
    EXPECT_FALSE(screen()->statusMenu()->props().enabled);

    repository->release(Operation::setManualStatus, Answer::success());
    settle();
    EXPECT_EQ(screen()->cover(), nullptr);
    EXPECT_TRUE(screen()->content()->isEnabled());
    QTest::mouseClick(find<VexoIconButton>(WorkspaceHostScreen::settingsKey), Qt::LeftButton);
    settle();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(WorkspaceHostScreenTest, TheDiagnosticsButtonWaitsForACallingSessionAndTheWindowClosesItself) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    auto *button = find<VexoIconButton>(WorkspaceHostScreen::diagnosticsKey);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Диагностика SIP и приложения"_s);

    startCalling();
    button = find<VexoIconButton>(WorkspaceHostScreen::diagnosticsKey);
    ASSERT_TRUE(button->isEnabled());
    button->props().onPressed();
    settle();
    auto *window = screen()->diagnosticsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->panel(), nullptr);
    EXPECT_EQ(window->panel()->size(), QSize(500, 680));
    EXPECT_EQ(window->offset(), QPoint(28, 28));

    screen()->setDiagnosticsOpen(false);
    settle();
    EXPECT_EQ(screen()->diagnosticsWindow(), nullptr);
    EXPECT_FALSE(screen()->diagnosticsOpen());
}

TEST_F(WorkspaceHostScreenTest, AReportsOnlyUserGetsTheReportsShellWithoutASwitcherEntry) {
    access = {false, false, true};
    open(ClientApplicationRoute(u"reports"_s, u"forecast"_s));
    auto *reports = screen()->reportsShell();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->sectionLabel(), u"Сводный отчёт"_s);
    EXPECT_TRUE(host->workspaces().isEmpty());
    EXPECT_EQ(host->findChildren<QToolButton *>(u"client-application-workspace-reports"_s).size(), 0);
    EXPECT_EQ(screen()->statusMenu(), nullptr) << "no operator status without the operator workspace";
    EXPECT_NE(host->findChild<VexoUserLogoutButton *>(), nullptr);
    EXPECT_FALSE(screen()->callingPane() && screen()->callingPane()->isVisible());
}

TEST_F(WorkspaceHostScreenTest,
       SettingsSaveThroughTheHostAndTheMicrophoneTestEndsAfterTheDialogEvenOnAFailure) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    std::optional<async::Completer<void>> closing;
    std::optional<ClientSettingsDialogRequest> shown;
    int disposals = 0;
    screen()->setServices({.settingsDialog =
                               [&](ClientSettingsDialogRequest request) {
                                   shown = std::move(request);
                                   closing.emplace(parts.harness.scheduler);
                                   return closing->future();
                               },
                           .microphoneTest =
                               [&](MicrophoneTestCallingSource *source) {
                                   return std::make_unique<ApplicationMicrophoneTestController>(
                                       std::make_shared<SilentMicrophone>(), source,
                                       std::make_unique<DisposalPlayer>(disposals));
                               }});
    auto opened = failsWithStateError(screen()->openSettings());
    settle();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->context, screen());
    ASSERT_NE(shown->microphoneTest, nullptr);
    EXPECT_TRUE(shown->apply);
    EXPECT_EQ(disposals, 0);

    closing->completeError({std::make_exception_ptr(StateError(u"dialog broke"_s)), {}});
    settle();
    EXPECT_EQ(disposals, 1);
    ASSERT_TRUE(opened.hasValue());
    EXPECT_TRUE(opened.value()) << "the dialog's failure is passed on";
}

TEST_F(WorkspaceHostScreenTest, ANewIdleTimeoutIsGuardedOnTheSameScreen) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    auto *pane = screen()->callingPane();
    auto next = host->inputs();
    next.session.idleTimeout = 60s;
    host->updateInputs(next);
    settle();
    EXPECT_EQ(screen()->callingPane(), pane);
    ASSERT_NE(screen()->workspaceShell(), nullptr);
    EXPECT_TRUE(screen()->workspaceShell()->isVisible());

    parts.harness.scheduler.advance(50s);
    QTest::keyClick(find(WorkspaceHostScreen::settingsKey), Qt::Key_Shift);
    parts.harness.scheduler.advance(20s);
    settle();
    EXPECT_EQ(signOuts, 0) << "a key anywhere on the screen counts as activity";
    parts.harness.scheduler.advance(50s);
    settle();
    EXPECT_EQ(signOuts, 1);
}

TEST_F(WorkspaceHostScreenTest, TheThemeActionNamesTheOtherTheme) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    host->hide();
    VexoThemeScope scope(VexoThemeData::defaultLight(), host.get());
    scope.show();
    settle();
    ASSERT_EQ(screen()->operatorShell()->props().actions.size(), 1u);
    EXPECT_EQ(screen()->operatorShell()->props().actions[0].label, u"Тёмная тема"_s);
    scope.setData(VexoThemeData::defaultDark());
    settle();
    EXPECT_EQ(screen()->operatorShell()->props().actions[0].label, u"Светлая тема"_s);
    host->setParent(nullptr);
}

TEST_F(WorkspaceHostScreenTest, AnUpdateDecisionWrapsTheBodyUntilItIsWithdrawn) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    EXPECT_EQ(screen()->updateBoundary(), nullptr);
    auto *body = screen()->body();

    auto next = host->inputs();
    next.updateAccessPolicy.decisions[ClientUpdateWorkspace::operator_] = {
        .kind = ClientUpdateDecisionKind::recommend,
        .reason = ClientUpdateDecisionReason::newerVersion,
        .currentVersion = u"2.0.0"_s,
        .targetVersion = u"2.1.0"_s};
    host->updateInputs(next);
    settle();
    ASSERT_NE(screen()->updateBoundary(), nullptr);
    EXPECT_EQ(screen()->body(), body) << "the same page, now inside the boundary";
    EXPECT_TRUE(screen()->updateBoundary()->isAncestorOf(body));

    host->setRoute(ClientApplicationRoute(u"reports"_s, u"summary"_s));
    settle();
    EXPECT_EQ(screen()->updateBoundary(), nullptr) << "the reports workspace has no decision";

    host->setRoute(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    settle();
    ASSERT_NE(screen()->updateBoundary(), nullptr);
    next = host->inputs();
    next.updateAccessPolicy.decisions.clear();
    body = screen()->body();
    host->updateInputs(next);
    settle();
    EXPECT_EQ(screen()->updateBoundary(), nullptr);
    EXPECT_EQ(screen()->body(), body);
    EXPECT_TRUE(body->isVisible());
}

TEST_F(WorkspaceHostScreenTest, OperatorPagesShowARingUntilThereIsAnApiSession) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    auto *page = screen()->operatorShell()->page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(holdsRing(page));
}

TEST_F(WorkspaceHostScreenTest, TheCallingPaneOffersSosOnlyToAnOperatorWithAManagerAndShowsWhenItCannot) {
    const struct {
        const char *name;
        QString managerId;
        bool enabled;
        QString toolTip;
    } cases[] = {{"with a manager", u"user-bob"_s, true, u"Отправить SOS"_s},
                 {"without one", QString(), false, u"SOS недоступен"_s}};
    startCalling();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(ClientApplicationRoute(u"operator"_s, u"favorites"_s), false, false, c.managerId);
        auto *sos = host->findChild<HoverZoomButton *>(u"vexo-calling-sos-hover"_s);
        ASSERT_NE(sos, nullptr);
        EXPECT_EQ(sos->props().enabled, c.enabled);
        EXPECT_EQ(sos->toolTip(), c.toolTip);
        auto *glyph = sos->findChild<VexoGlyph *>(u"vexo-calling-sos"_s);
        ASSERT_NE(glyph, nullptr);
        const VexoColorScheme &scheme = VexoThemeData::defaultSoftphoneDark().colorScheme();
        EXPECT_EQ(glyph->props().color, c.enabled ? scheme.textPrimary : scheme.textDisabled)
            << "a disabled SOS looks disabled";
        QTest::mouseClick(sos, Qt::LeftButton);
        settle();
        EXPECT_EQ(host->findChild<VexoContentDialog *>(u"workspace-host-sos-dialog"_s) != nullptr, c.enabled);
        if (auto *dialog = host->findChild<VexoContentDialog *>(u"workspace-host-sos-dialog"_s)) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            settle();
        }
        host.reset();
        settle();
    }
}

TEST_F(WorkspaceHostScreenTest, TheSosDialogSendsNoBlanksAndNothingOnCancel) {
    QStringList sent;
    MemoryOperatorSosChatStore store;
    ClientOperatorSosController sos(u"bob"_s, {}, u"user-alice"_s, store,
                                    std::make_unique<RecordingSosTransport>(sent));
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    screen()->setServices({.sosController = &sos});
    settle();

    const auto dialog = [this] {
        return host->findChild<VexoContentDialog *>(u"workspace-host-sos-dialog"_s);
    };
    auto cancelled = screen()->openSosDialog();
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Отправить SOS"_s);
    EXPECT_LE(dialog()->maximumWidth(), 368);
    dialog()->cancelButton()->click();
    settle();
    EXPECT_TRUE(sent.isEmpty());

    auto blank = screen()->openSosDialog();
    settle();
    auto *input = dialog()->findChild<VexoTextInput *>(u"workspace-host-sos-input"_s);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->props().controller->text(), u"SOS"_s);
    input->props().controller->setText(u"   "_s);
    input->props().onChanged(u"   "_s);
    dialog()->confirmButton()->click();
    settle();
    EXPECT_NE(dialog(), nullptr) << "blanks keep the dialog open";
    EXPECT_TRUE(sent.isEmpty());

    input->props().controller->setText(u"  Нужна помощь "_s);
    input->props().onChanged(u"  Нужна помощь "_s);
    dialog()->confirmButton()->click();
    settle();
    EXPECT_EQ(sent, QStringList{u"Нужна помощь"_s});
}

TEST_F(WorkspaceHostScreenTest, KeysTypedIntoItsDialogsKeepAnIdleSessionSignedIn) {
    QStringList sent;
    MemoryOperatorSosChatStore store;
    ClientOperatorSosController sos(u"bob"_s, {}, u"user-alice"_s, store,
                                    std::make_unique<RecordingSosTransport>(sent));
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    attachStatus();
    screen()->setServices({.callWorkflow = workflow, .sosController = &sos});  // the real settings dialog
    auto next = host->inputs();
    next.session.idleTimeout = 60s;
    host->updateInputs(next);
    settle();

    const auto type = [this](const QString &key) {
        parts.harness.scheduler.advance(20s);
        settle();
        auto *target = host->findChild<QWidget *>(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::keyClick(target, Qt::Key_A);
        settle();
    };
    auto sosAsked = screen()->openSosDialog();
    settle();
    type(u"workspace-host-sos-input"_s);
    host->findChild<VexoContentDialog *>(u"workspace-host-sos-dialog"_s)->cancelButton()->click();
    settle();

    auto breakAsked = screen()->selectManualStatus(OperatorManualStatus::onBreak);
    settle();
    type(u"client-operator-break-comment-input"_s);
    host->findChild<VexoContentDialog *>(u"client-operator-break-comment-dialog"_s)->cancelButton()->click();
    settle();

    auto settingsOpened = screen()->openSettings();
    settle();
    type(QString::fromLatin1(ClientSettingsDialog::key));
    parts.harness.scheduler.advance(2s);
    settle();
    EXPECT_EQ(signOuts, 0) << "61 s after the host opened, 20 s after the last key";
    EXPECT_TRUE(sent.isEmpty());

    parts.harness.scheduler.advance(60s);
    settle();
    EXPECT_EQ(signOuts, 1) << "idle again";
}

TEST_F(WorkspaceHostScreenTest, TheSettingsDialogClosesWithTheHostThatOpenedIt) {
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    auto opened = screen()->openSettings();
    settle();
    ASSERT_NE(host->findChild<ClientSettingsDialog *>(QString::fromLatin1(ClientSettingsDialog::key)),
              nullptr);

    host->dispose();
    settle();
    EXPECT_EQ(
        host->window()->findChild<ClientSettingsDialog *>(QString::fromLatin1(ClientSettingsDialog::key)),
        nullptr);
    EXPECT_TRUE(opened.isCompleted());
}

// Writes the screen as it looks into the build tree: the operator workspace with its pane, the
// reports preview, and the break cover.
TEST_F(WorkspaceHostScreenTest, ThePaneKeepsItsBoundsAndTheConsoleItsControlsAtEverySize) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    attachStatus();
    auto *shell = screen()->workspaceShell();
    ASSERT_NE(shell, nullptr);
    const QSize least = host->minimumSizeHint();
    EXPECT_GE(least.width(), 240 + 1 + 260) << "the main part and the narrowest pane";
    // A small window first, then large ones: what a small window did must not stay.
    for (const QSize asked : {QSize(1280, 720), QSize(320, 240), QSize(1400, 900), QSize(600, 500),
                              QSize(760, 640), QSize(1280, 720)}) {
        SCOPED_TRACE(QString(u"%1x%2"_s).arg(asked.width()).arg(asked.height()).toStdString());
        host->resize(asked.expandedTo(least));
        settle();
        QCoreApplication::sendPostedEvents();
        const int width = shell->width();
        const auto bounds = ClientApplicationWorkspaceShell::rightPaneBounds(width);
        auto *pane = find(u"client-application-right-pane"_s);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->width(), qRound(std::clamp(340.0, bounds.lower, bounds.upper)));
        EXPECT_EQ(pane->geometry().right(), width - 1) << "the pane ends at the shell's edge";
        EXPECT_GE(pane->x() - 1, 240) << "the main part keeps its least width";
        auto *console = screen()->callingPane()->callingView();
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(QRect(console->mapTo(pane, QPoint(0, 0)), console->size()), pane->rect())
            << "the console fills the pane";
        auto *pad = console->dialPad();
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->height(), pad->sizeHint().height()) << "the whole dial pad";
        EXPECT_EQ(pad->mapTo(console, QPoint(0, pad->height())).y(), console->height());
        auto *title = console->findChild<QWidget *>(u"vexo-calling-empty-title"_s);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->isVisibleTo(console)) << "the empty call area still says so";
        EXPECT_GE(title->x(), 0);
        EXPECT_LE(title->geometry().right(), console->width() - 1);
    }
}

// The window keeps, at every layout request, what its content asks for: a new frame that stood beside
// the old one for a moment (a refresh of the inputs, as at sign-in or during a call) would leave the
// window twice as tall as it needs.
TEST_F(WorkspaceHostScreenTest, ANewFrameNeverStandsBesideTheOldOne) {
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"favorites"_s));
    attachStatus();
    QCoreApplication::sendPostedEvents();
    const int least = host->minimumSizeHint().height();
    ASSERT_GT(least, 0);

    class Watch : public QObject {
    public:
        explicit Watch(QWidget *host) : host_(host) {}
        int most = 0;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
                most = std::max(most, host_->minimumSizeHint().height());
            return QObject::eventFilter(watched, event);
        }

    private:
        QWidget *host_;
    } watch(host.get());
    QPointer<QWidget> before = screen()->workspaceShell();
    qApp->installEventFilter(&watch);
    screen()->refresh();
    settle();
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&watch);

    ASSERT_NE(screen()->workspaceShell(), nullptr);
    EXPECT_NE(screen()->workspaceShell(), before.data()) << "a frame of its own";
    EXPECT_EQ(host->minimumSizeHint().height(), least);
    EXPECT_LE(watch.most, least) << "the least height while the frame changed";
}

TEST_F(WorkspaceHostScreenTest, Screenshots) {
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    startCalling();
    open(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    attachStatus();
    host->resize(1280, 800);
    settle();
    EXPECT_TRUE(shot().save(folder + u"/workspace-host-operator.png"_s));

    host->setRoute(ClientApplicationRoute(u"reports"_s, u"calls"_s));
    settle();
    EXPECT_TRUE(shot().save(folder + u"/workspace-host-reports.png"_s));

    host->setRoute(ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    auto onBreak = host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"обед"_s);
    settle();
    EXPECT_TRUE(shot().save(folder + u"/workspace-host-break.png"_s));
}

// The sign-in state of the back-request tests: signed in from the start.
class SignedInCoordinator final : public ClientAuthCoordinator {
public:
    const ClientAuthSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> initialize() override { return async::Future<void>::completed(); }
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput>) override {
        return async::Future<void>::completed();
    }
    async::Future<void> signOut() override { return async::Future<void>::completed(); }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    ClientAuthSnapshot snapshot_ = ClientAuthSnapshot::authenticated(
        {.principal = {.id = u"u-1"_s, .login = u"alice"_s}, .providerId = u"basic"_s, .idleTimeout = 600s});
    async::StreamController<ClientAuthSnapshot> snapshots_{async::Delivery::synchronous};
};

// The program's router over the host and its supervisor workspace, as the root binds them: the
// host's navigation goes to the router, the router's routes back to the host, and the router asks
// the host first on a back request.
class WorkspaceHostBackRequestTest : public WorkspaceHostScreenTest {
protected:
    const ClientApplicationRoute list{u"supervisor"_s, u"outbound-campaigns"_s};
    const ClientApplicationRoute detail{u"supervisor"_s, u"outbound-campaigns"_s, {u"campaign"_s, u"c1"_s}};
    const ClientApplicationRoute edit{
        u"supervisor"_s, u"outbound-campaigns"_s, {u"campaign"_s, u"c1"_s, u"edit"_s}};

    WorkspaceHostBackRequestTest() {
        directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s}}}, 1));
        moreServices = [this](VexoClientServicesSession::Factories &factories) {
            factories[static_cast<std::size_t>(VexoClientServicesSlot::directoryRepository)] =
                [this](const VexoClientResourceArguments &) { return directory; };
            factories[static_cast<std::size_t>(
                VexoClientServicesSlot::supervisorOutboundCampaignsRepository)] =
                [this](const VexoClientResourceArguments &) { return campaigns; };
        };
    }
    ~WorkspaceHostBackRequestTest() override {
        lifetime.end();
        router.dispose();
    }
    // The host at the list, then c1's detail, then its editor with its settings loaded.
    void openEditor() {
        open(list, false, true);
        screen()->setServices({.supervisor = std::make_shared<ApplicationSupervisorWorkspace>()});
        auto next = host->inputs();
        next.onNavigate = [this](const ClientApplicationRoute &route) { router.navigate(route); };
        host->updateInputs(std::move(next));
        navigation.navigate(list);
        navigation.changes().listen(lifetime, [this](const ClientApplicationRoute &route) {
            host->setRoute(route);
            settle();
        });
        settle();
        router.navigate(detail);
        settle();
        router.navigate(edit);
        settle();
        // A new page is shown by a queued call once it is in its layout.
        QCoreApplication::processEvents();
        ASSERT_FALSE(campaigns->settingsLoads.empty());
        campaigns->settingsLoads.back().answer.complete(VexoClientSuccess(SupervisorOutboundSettingsSnapshot(
            u"c1"_s,
            SupervisorOutboundSettings({.title = u"Весна"_s, .queueId = u"q-1"_s, .maxConcurrent = 1}))));
        settle();
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->controller().outboundId(), u"c1"_s);
        auto *shell = qobject_cast<ClientSupervisorShell *>(screen()->supervisorShell());
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->navigation(), nullptr) << "the editor fills the window";
    }
    ClientSupervisorOutboundCampaignEditorPage *editor() const {
        return host->findChild<ClientSupervisorOutboundCampaignEditorPage *>();
    }
    // The question on screen; an answered one hides at once and goes later.
    VexoContentDialog *question() const {
        for (auto *dialog : host->window()->findChildren<VexoContentDialog *>(
                 ClientSupervisorOutboundCampaignEditorPage::discardDialogKey))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<FakeSupervisorOutboundCampaignsRepository> campaigns =
        std::make_shared<FakeSupervisorOutboundCampaignsRepository>();
    SignedInCoordinator coordinator;
    ClientApplicationNavigationController navigation{operatorDefaultRoute()};
    NextApplicationRouterDelegate router{
        {.coordinator = &coordinator,
         .navigation = &navigation,
         .normalizeRoute = [](const ClientApplicationRoute &route) { return route; },
         .onBackRequest = [this] { return host && host->handleBackRequest(); }}};
    async::Lifetime lifetime;
};

TEST_F(WorkspaceHostBackRequestTest, ABackRequestOverTheEditorRunsItsLeaveFlow) {
    struct Case {
        const char *name;
        bool typed;
    };
    for (const Case &c : {Case{"typed", true}, Case{"untouched", false}}) {
        SCOPED_TRACE(c.name);
        openEditor();
        if (c.typed) {
            auto *title =
                host->findChild<VexoTextInput *>(ClientSupervisorOutboundCampaignEditorPage::titleInputKey);
            qobject_cast<QLineEdit *>(title->editor())->setText(u"Весна 2"_s);
            settle();

            EXPECT_TRUE(router.popRoute());
            settle();
            EXPECT_EQ(navigation.route(), edit) << "the route stays";
            ASSERT_NE(question(), nullptr);
            EXPECT_EQ(question()->props().title, u"Закрыть редактор?"_s);
            QTest::mouseClick(question()->cancelButton(), Qt::LeftButton);  // "Остаться"
            settle();
            EXPECT_EQ(navigation.route(), edit);
            ASSERT_NE(editor(), nullptr);
            EXPECT_EQ(editor()->campaignTitle(), u"Весна 2"_s) << "with what was typed";

            EXPECT_TRUE(router.popRoute());
            settle();
            ASSERT_NE(question(), nullptr);
            QTest::mouseClick(question()->confirmButton(), Qt::LeftButton);  // "Закрыть"
            settle();
        } else {
            EXPECT_TRUE(router.popRoute());
            settle();
            EXPECT_EQ(question(), nullptr) << "nothing to lose, nothing asked";
        }
        EXPECT_EQ(navigation.route(), detail) << "the page shown before the editor";
        EXPECT_EQ(editor(), nullptr);
        lifetime.end();
        host.reset();
        settle();
    }
}

TEST_F(WorkspaceHostBackRequestTest, AwayFromAnEditorTheRouterGoesBackItself) {
    openEditor();
    editor()->requestClose();
    settle();
    ASSERT_EQ(navigation.route(), detail);
    EXPECT_FALSE(host->handleBackRequest());
    // The start page is the operator's, which this host is not asked to show.
    lifetime.end();
    EXPECT_TRUE(router.popRoute());
    EXPECT_EQ(navigation.route(), operatorDefaultRoute());
}

}  // namespace
}  // namespace vexo
