#include "apps/vexo/host/application_authenticated_client_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "apps/vexo/calling_session/application_operator_sip_recovery_coordinator.h"
#include "apps/vexo/files/export_overwrite_dialog.h"
#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/host/tests/workspace_host_test_sessions.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "client_application/navigation/client_application_route_information_parser.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_client_services/vexo_client_services_session_test_seam.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::call;
using testing::configuration;
using testing::inMemorySession;
using testing::resolution;

ClientAuthSession signedIn(Duration idleTimeout) {
    return {.principal = {u"u-1"_s, u"u-1"_s},
            .providerId = u"basic"_s,
            .authenticatedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
            .idleTimeout = idleTimeout};
}

// Every configuration document read names the API server and counts the reads.
class CountingLoader final : public ClientConfigurationDocumentLoader {
public:
    async::Future<QString> loadRemote(QUrl) override { return load(); }
    async::Future<QString> loadLocal(QString) override { return load(); }
    int loads = 0;

private:
    async::Future<QString> load() {
        ++loads;
        return async::Future<QString>::completed(
            uR"({"schemaVersion": 2, "revision": 30, "server": {"api": "https://api.example.test",
                "sip": "wss://sip.example.test", "domain": "d.test"}})"_s);
    }
};

class MemoryStorage final : public ClientSettingsStorage {
public:
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(text);
    }
    async::Future<void> write(QString next) override {
        text = std::move(next);
        return async::Future<void>::completed();
    }
    QString path() const override { return u"/settings.json"_s; }
    std::optional<QString> text;
};

ClientSettings withLocalSource(const ClientSettings &settings, const QString &path) {
    return settings.copyWith(
        {.network = settings.network().copyWith({.source = ClientLocalFileConfigurationSource(path)})});
}

struct Fixture {
    async::FakeScheduler scheduler;
    VexoNotificationCenter center{scheduler};
    std::shared_ptr<testing::FakeCallingSessionController> calling =
        std::make_shared<testing::FakeCallingSessionController>(
            testing::FakeCallingSessionController::Creation{});
    ApplicationOperatorHotkeyActivityReporter reporter;
    QStringList journal;
    std::vector<OperatorHotkeyHostToken> claims;
    bool logoutAction = false;
    ClientDesktopInactivityAction inactivityAction = ClientDesktopInactivityAction::logout;
    std::unique_ptr<ApplicationAuthenticatedClientHost> host;
    std::optional<ClientConfigurationResolution> signInResolution = resolution();
    // One status repository per opened generation.
    std::vector<std::shared_ptr<FakeOperatorStatusRepository>> statusRepositories;
    std::vector<std::shared_ptr<ApplicationApiSession>> openedSessions;
    // When set, openings wait here until the test completes them.
    std::optional<async::Completer<void>> openingGate;
    std::exception_ptr openingError;
    std::vector<WorkspaceApiSessionRequest> requests;
    CountingLoader loader;
    DefaultClientConfigurationResolver resolver{loader};
    StoredClientSettingsRepository settings{std::make_shared<MemoryStorage>(), [](const ClientFailure &) {},
                                            [] { return u"agent-1"_s; }};

    AuthenticatedClientHostInputs inputs(Duration idleTimeout = 600s) {
        return {.session = signedIn(idleTimeout),
                .accessPolicy = {true, true, false},
                .grantedAccessPolicy = {true, true, false},
                .callingSessionController = calling,
                .route = ClientApplicationRoute(u"operator"_s, u"contacts"_s),
                .configurationResolver = &resolver,
                .settingsRepository = &settings,
                .hotkeyActivityReporter = &reporter,
                .claimHotkeyHost = [this](OperatorHotkeyHostToken token) { claims.push_back(token); },
                .notificationCenter = &center};
    }
    ApplicationAuthenticatedClientHost::Options options(bool queueAdmin = false) {
        return {.clock = scheduler,
                .profile = OperatorProfile({.userId = u"u-1"_s, .queueAdmin = queueAdmin}),
                .inactivityAction = [this] { return inactivityAction; },
                .closeApplicationWindow =
                    [this] {
                        journal << u"closeWindow"_s;
                        return async::Future<void>::completed();
                    },
                .requestCallingLogout = [this](const QString &reason) { journal << u"calling: "_s + reason; },
                .hasLogoutAction = [this](const CallingSession &) { return logoutAction; },
                .signOut =
                    [this] {
                        journal << u"signOut"_s;
                        return async::Future<void>::completed();
                    },
                .configurationResolution = signInResolution,
                .openApiSession =
                    [this](WorkspaceApiSessionRequest request) {
                        requests.push_back(request);
                        return open(request.generation);
                    }};
    }
    async::Future<std::shared_ptr<ApplicationApiSession>> open(qint64 generation) {
        if (openingGate) {
            auto gate = openingGate->future();
            co_await gate;
        }
        if (openingError) std::rethrow_exception(openingError);
        auto status = std::make_shared<FakeOperatorStatusRepository>();
        auto opening = inMemorySession(scheduler, generation, status);
        auto session = co_await opening;
        statusRepositories.push_back(status);
        openedSessions.push_back(session);
        co_return session;
    }
    void startCalling() {
        calling->startApplicationScope({}, configuration(), {}, center, {}, {}).ignore();
        scheduler.flushMicrotasks();
    }
    void showCalls(bool live) {
        auto &events = calling->fakeSession()->events;
        if (live)
            events.show({call(u"c1"_s, CallDirection::outgoing, CallState::active)});
        else
            events.show({});
        scheduler.flushMicrotasks();
    }
    QStringList codes() const {
        QStringList codes;
        for (const auto &notification : center.snapshot().notifications()) codes << notification.code();
        return codes;
    }
};

QStringList ids(const std::vector<ClientOperatorDestination> &destinations) {
    QStringList ids;
    for (const auto &destination : destinations) ids << destination.id;
    return ids;
}

TEST(ApplicationAuthenticatedClientHost, StartsWithTheProfilesPagesAndTheGrantedWorkspaces) {
    Fixture f;
    ApplicationAuthenticatedClientHost plain(f.inputs(), f.options(false));
    EXPECT_EQ(ids(plain.operatorDestinations()),
              (QStringList{u"favorites"_s, u"group-numbers"_s, u"contacts"_s, u"tasks"_s, u"call-history"_s,
                           u"statistics"_s}));
    ASSERT_EQ(plain.workspaces().size(), 2);
    EXPECT_EQ(plain.workspaces()[1].label, u"Супервизор"_s);
    EXPECT_FALSE(plain.workspaces()[0].icon.isNull() || plain.workspaces()[1].icon.isNull())
        << "a switcher button without an icon keeps an empty place for it";
    EXPECT_EQ(plain.navigation().history(u"operator"_s)->current,
              ClientApplicationRoute(u"operator"_s, u"contacts"_s));
    EXPECT_EQ(f.claims, std::vector{plain.hotkeyHostToken()});

    auto supervisorOnly = f.inputs();
    supervisorOnly.grantedAccessPolicy = {false, true, true};
    ApplicationAuthenticatedClientHost admin(supervisorOnly, f.options(true));
    ASSERT_EQ(admin.operatorDestinations().size(), 7u);
    const auto &sos = admin.operatorDestinations().back();
    EXPECT_EQ(sos.title, u"SOS сообщения"_s);
    EXPECT_EQ(sos.badge, admin.sosUnread());
    ASSERT_EQ(admin.workspaces().size(), 1);
    EXPECT_EQ(admin.workspaces()[0].id, u"supervisor"_s);
    EXPECT_NE(admin.hotkeyHostToken(), plain.hotkeyHostToken());
}

TEST(ApplicationAuthenticatedClientHost, TagsCrashReportsWithItsPlatformOnlyWhenReportingIsOn) {
    Fixture f;
    QStringList tags;
    auto reporting = f.inputs();
    reporting.setCrashReportTag = [&tags](const QString &key, const QString &value) {
        tags << key + u'=' + value;
    };
    ApplicationAuthenticatedClientHost reported(reporting, f.options());
    EXPECT_EQ(tags, QStringList{u"app.platform=windows"_s});
    // Without a crash-reporting scope there is nothing to tag, and the host starts all the same.
    ApplicationAuthenticatedClientHost unreported(f.inputs(), f.options());
    EXPECT_EQ(unreported.operatorDestinations().size(), 6u);
}

TEST(ApplicationAuthenticatedClientHost, DoesNotStartWithoutAProfile) {
    Fixture f;
    auto options = f.options();
    options.profile.reset();
    EXPECT_THROW(ApplicationAuthenticatedClientHost(f.inputs(), options), StateError);
}

TEST(ApplicationAuthenticatedClientHost, AnIdleCloseAppSessionIsSignedOutAfterTheNoticeThenClosed) {
    Fixture f;
    f.inactivityAction = ClientDesktopInactivityAction::closeApp;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(60s), f.options());

    f.showCalls(true);
    f.scheduler.advance(2min);
    EXPECT_TRUE(f.journal.isEmpty()) << "a live call keeps the user busy";

    f.showCalls(false);
    f.scheduler.advance(1s);
    EXPECT_EQ(f.codes(), QStringList{u"session.inactivity_close"_s});
    EXPECT_EQ(f.journal, (QStringList{u"signOut"_s, u"closeWindow"_s}));
}

TEST(ApplicationAuthenticatedClientHost, HotkeyPressesCountAsActivityUntilDisposal) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(60s), f.options());
    f.scheduler.advance(50s);
    f.reporter.reportActivity();
    f.scheduler.advance(50s);
    EXPECT_TRUE(f.journal.isEmpty());
    f.scheduler.advance(20s);
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});

    f.host->dispose();
    EXPECT_FALSE(f.reporter.isBound());
}

TEST(ApplicationAuthenticatedClientHost, AnExhaustedPresenceEndsASessionWithoutLogoutActionAfterItsCall) {
    Fixture f;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    f.host->handlePresenceExhausted();
    EXPECT_EQ(f.journal, QStringList{u"calling: presence recovery exhausted"_s});

    f.showCalls(false);
    f.showCalls(true);
    f.showCalls(false);
    EXPECT_EQ(f.journal, (QStringList{u"calling: presence recovery exhausted"_s, u"signOut"_s}));
}

TEST(ApplicationAuthenticatedClientHost, AMandatoryStatusFailureLeavesASessionWithLogoutActionToCalling) {
    Fixture f;
    f.logoutAction = true;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    f.host->handleMandatoryOperatorStatusFailure(u"postCall"_s, u"operator.status_failed"_s);
    f.showCalls(false);
    EXPECT_EQ(f.journal,
              QStringList{u"calling: mandatory operator status postCall failed (operator.status_failed)"_s});
}

TEST(ApplicationAuthenticatedClientHost, WithoutACallingSessionALogoutRequestSignsOutAtOnce) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.host->handlePresenceExhausted();
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});
}

TEST(ApplicationAuthenticatedClientHost, AnUpdateDuringACallStaysSignedIn) {
    Fixture f;
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.showCalls(true);

    auto during = f.host->prepareUpdate();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(during.value(), false);
    EXPECT_EQ(f.codes(), QStringList{u"application.update_calls_active"_s});
    EXPECT_TRUE(f.journal.isEmpty());

    f.showCalls(false);
    auto after = f.host->prepareUpdate();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(after.value(), true);
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s});
}

TEST(ApplicationAuthenticatedClientHost, NewInputsReplaceOnlyWhatChanged) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(600s), f.options());
    const auto *first = f.host->inactivityController();

    f.host->setRoute(ClientApplicationRoute(u"operator"_s, u"tasks"_s));
    EXPECT_EQ(f.host->inactivityController(), first);
    EXPECT_EQ(f.host->navigation().history(u"operator"_s)->current,
              ClientApplicationRoute(u"operator"_s, u"tasks"_s));

    auto next = f.host->inputs();
    next.session = signedIn(30s);
    ApplicationOperatorHotkeyActivityReporter other;
    next.hotkeyActivityReporter = &other;
    f.host->updateInputs(next);
    EXPECT_EQ(f.host->inactivityController()->timeout(), Duration(30s));
    EXPECT_FALSE(f.reporter.isBound());
    EXPECT_TRUE(other.isBound());
    f.host.reset();
    EXPECT_FALSE(other.isBound());
}

// Without a model of their own the hosts read supervisor routes with the workspace's: an editor is
// remembered behind its page and never as a place to return to.
TEST(ApplicationAuthenticatedClientHost, RecordsASupervisorEditorBehindItsPageAndNeverReturnsToIt) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    ASSERT_NE(f.host->routeModel(), nullptr);
    const ClientApplicationRouteInformationParser parser;

    f.host->setRoute(parser.parse(u"/app/supervisor/tasks/queue/7/edit"_s));
    const auto *history = f.host->navigation().history(u"supervisor"_s);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->current.toUri(), u"/app/supervisor/tasks/queue/7/edit"_s);
    EXPECT_FALSE(history->currentRestorable);
    ASSERT_TRUE(history->lastRestorable);
    EXPECT_EQ(history->lastRestorable->toUri(), u"/app/supervisor/tasks/queue/7"_s);
    EXPECT_EQ(f.host->navigation().restoreRoute(supervisorDefaultRoute(), u"supervisor"_s).toUri(),
              u"/app/supervisor/tasks/queue/7"_s);

    f.host->setRoute(parser.parse(u"/app/supervisor/tasks/new"_s));
    EXPECT_EQ(f.host->navigation().history(u"supervisor"_s)->lastRestorable->toUri(),
              u"/app/supervisor/tasks"_s);
}

TEST(ApplicationAuthenticatedClientHost, SignInOpensGenerationOneAndHandsItsPartsOn) {
    Fixture f;
    f.startCalling();
    std::vector<std::shared_ptr<CallRecordingAccessTokenProvider>> recordingAccess;
    auto inputs = f.inputs();
    inputs.onRecordingAccessChanged = [&](std::shared_ptr<CallRecordingAccessTokenProvider> provider) {
        recordingAccess.push_back(std::move(provider));
    };
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(inputs, f.options());
    f.scheduler.flushMicrotasks();

    ASSERT_TRUE(f.host->sessionStarted().isCompleted());
    ASSERT_TRUE(f.host->apiSession());
    EXPECT_EQ(f.host->apiSession()->generation(), 1);
    EXPECT_EQ(f.host->apiSessions().generation(), 1);
    ASSERT_EQ(f.statusRepositories.size(), 1u);
    f.host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"Lunch"_s).ignore();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(f.statusRepositories[0]->count(FakeOperatorStatusRepository::Operation::setManualStatus), 1)
        << "the status controller works on the session's repository";
    EXPECT_TRUE(f.calling->log().contains(u"attachDirectory"_s));
    EXPECT_EQ(f.calling->log().back(), u"resetManagerAgentConfiguration"_s);
    ASSERT_EQ(recordingAccess.size(), 1u);
    EXPECT_TRUE(recordingAccess[0]);
    EXPECT_TRUE(f.codes().isEmpty());

    f.host->dispose();
    f.scheduler.flushMicrotasks();
    EXPECT_TRUE(f.statusRepositories[0]->closed()) << "disposal closes the server session";
    EXPECT_FALSE(recordingAccess.back());
}

TEST(ApplicationAuthenticatedClientHost, AFallbackConfigurationIsToldOncePerOpening) {
    Fixture f;
    f.signInResolution = resolution(/*usedFallback=*/true);
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    ASSERT_EQ(f.codes(), QStringList{u"settings.configuration_fallback"_s});
    const auto &notice = f.center.snapshot().notifications().front();
    EXPECT_TRUE(notice.message().endsWith(u"revision 17."_s)) << notice.message().toStdString();
}

TEST(ApplicationAuthenticatedClientHost, AFailedOpeningIsOneNoticeAndLeavesNoSession) {
    Fixture f;
    f.openingError = std::make_exception_ptr(StateError(u"validation failed"_s));
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(f.codes(), QStringList{u"session.initialize_failed"_s});
    EXPECT_FALSE(f.host->apiSession());

    Fixture unsigned_;
    unsigned_.signInResolution.reset();
    unsigned_.host =
        std::make_unique<ApplicationAuthenticatedClientHost>(unsigned_.inputs(), unsigned_.options());
    unsigned_.scheduler.flushMicrotasks();
    EXPECT_EQ(unsigned_.codes(), QStringList{u"session.initialize_failed"_s});
}

TEST(ApplicationAuthenticatedClientHost, ADisposalDuringTheOpeningClosesTheOpenedSessionQuietly) {
    Fixture f;
    f.openingGate.emplace();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    EXPECT_TRUE(f.host->apiSessions().snapshot().opening);

    f.host->dispose();
    f.openingGate->complete();
    f.scheduler.flushMicrotasks();
    ASSERT_EQ(f.openedSessions.size(), 1u);
    EXPECT_FALSE(f.openedSessions[0]->services()->isOpen());
    EXPECT_EQ(f.statusRepositories[0]->count(FakeOperatorStatusRepository::Operation::loadStatus), 0);
    EXPECT_TRUE(f.codes().isEmpty());
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

int manualStatusWrites(const FakeOperatorStatusRepository &repository) {
    return repository.count(FakeOperatorStatusRepository::Operation::setManualStatus);
}

TEST(ApplicationAuthenticatedClientHost, AnotherSourceOpensTheNextGenerationAndAFailedOneKeepsTheCurrent) {
    Fixture f;
    f.settings.load().ignore();
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    ASSERT_EQ(f.host->apiSessions().generation(), 1);
    const auto first = f.host->apiSession();
    const ClientPageSnapshotKey tasksOfFirst(u"operator"_s, u"tasks"_s, {}, 1);
    const ClientPageSnapshotKey historyOfFirst(u"operator"_s, u"call-history"_s, {}, 1);
    f.host->snapshotCache().write(tasksOfFirst, ClientPageSnapshot<int>(7, f.scheduler.now(), 1));
    f.host->historySnapshotCache().write(historyOfFirst, ClientPageSnapshot<int>(8, f.scheduler.now(), 1));

    auto applied = f.host->applySettings(withLocalSource(f.settings.settings().value(), u"/cfg/a.json"_s));
    f.scheduler.flushMicrotasks();
    ASSERT_TRUE(applied.hasValue());
    EXPECT_EQ(f.loader.loads, 1);
    EXPECT_EQ(applied.value().appliedConfiguration()->revision(), 30);
    ASSERT_EQ(f.host->apiSession()->generation(), 2);
    EXPECT_FALSE(first->services()->isOpen()) << "the replaced session is closed";
    EXPECT_FALSE(f.host->snapshotCache().read<int>(tasksOfFirst));
    EXPECT_FALSE(f.host->historySnapshotCache().read<int>(historyOfFirst));
    const ClientPageSnapshotKey tasksOfSecond(u"operator"_s, u"tasks"_s, {}, 2);
    f.host->snapshotCache().write(tasksOfSecond, ClientPageSnapshot<int>(9, f.scheduler.now(), 1));
    f.host->operatorStatus().selectManualStatus(OperatorManualStatus::onBreak, u"Lunch"_s).ignore();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(manualStatusWrites(*f.statusRepositories[1]), 1);

    f.openingError = std::make_exception_ptr(StateError(u"ListUsers unavailable"_s));
    auto failed = f.host->applySettings(withLocalSource(f.settings.settings().value(), u"/cfg/b.json"_s));
    f.scheduler.flushMicrotasks();
    EXPECT_TRUE(failed.hasError()) << "the dialog reports it";
    ASSERT_EQ(f.host->apiSession()->generation(), 2);
    EXPECT_EQ(f.host->apiSessions().generation(), 3);
    EXPECT_TRUE(f.host->snapshotCache().read<int>(tasksOfSecond)) << "the session in use keeps its pages";
    f.host->operatorStatus().selectManualStatus(OperatorManualStatus::available, std::nullopt).ignore();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(manualStatusWrites(*f.statusRepositories[1]), 2) << "the status repository is attached again";
    EXPECT_TRUE(f.codes().isEmpty());
}

TEST(ApplicationAuthenticatedClientHost, TheSameSourceKeepsTheSessionAndPassesTheSoundsOn) {
    Fixture f;
    f.settings.load().ignore();
    f.startCalling();
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    const int logBefore = f.calling->log().size();

    const ClientSettings current = f.settings.settings().value();
    const ClientSettings changed =
        current.copyWith({.managerAgent = current.managerAgent().copyWith({.agentId = u"agent-2"_s})});
    auto applied = f.host->applySettings(changed);
    f.scheduler.flushMicrotasks();
    ASSERT_TRUE(applied.hasValue());
    EXPECT_EQ(f.host->apiSessions().generation(), 1);
    EXPECT_EQ(f.calling->log().mid(logBefore),
              (QStringList{u"resetManagerAgentConfiguration"_s, u"updateAudioSignals"_s}));
}

TEST(ApplicationAuthenticatedClientHost, SipRecoveryWaitsForTheStatusRepositoryAndFollowsTheCallingSession) {
    Fixture f;
    f.startCalling();
    f.openingGate.emplace();
    ApplicationSipRegistrationConfirmationHub hub;
    QStringList reconciled;
    int made = 0;
    auto options = f.options();
    options.makeSipRecovery = [&](CallingSession &, bool paused, ClientOperatorStatusController &status) {
        ++made;
        return std::make_unique<ApplicationOperatorSipRecoveryCoordinator>(
            hub, paused, [&reconciled, &status] {
                reconciled << (status.hasRepository() ? u"attached"_s : u"detached"_s);
                return async::Future<void>::completed();
            });
    };
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), options);
    hub.add({.revision = 3});
    f.scheduler.flushMicrotasks();
    EXPECT_TRUE(reconciled.isEmpty()) << "no reconciliation before the status repository is there";

    f.openingGate->complete();
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(reconciled, QStringList{u"attached"_s});
    EXPECT_EQ(made, 1);

    auto next = f.host->inputs();
    auto replacement = std::make_shared<testing::FakeCallingSessionController>(
        testing::FakeCallingSessionController::Creation{});
    replacement->startApplicationScope({}, configuration(), {}, f.center, {}, {}).ignore();
    f.scheduler.flushMicrotasks();
    next.callingSessionController = replacement;
    f.host->updateInputs(next);
    f.scheduler.flushMicrotasks();
    EXPECT_EQ(made, 2) << "a new calling session gets its own coordinator";
    ASSERT_TRUE(f.host->sipRecovery());
    EXPECT_FALSE(f.host->sipRecovery()->isPaused());
    EXPECT_EQ(reconciled, (QStringList{u"attached"_s, u"attached"_s}));

    Fixture supervisor;
    supervisor.startCalling();
    auto inputs = supervisor.inputs();
    inputs.accessPolicy = {false, true, false};
    auto supervisorOptions = supervisor.options();
    supervisorOptions.makeSipRecovery = options.makeSipRecovery;
    ApplicationAuthenticatedClientHost supervisorHost(inputs, supervisorOptions);
    supervisor.scheduler.flushMicrotasks();
    EXPECT_EQ(made, 2) << "a supervisor alone never gets one";
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ApplicationAuthenticatedClientHost, AnExistingFileIsReplacedOnlyWhenTheHostsQuestionSaysSo) {
    QTemporaryDir directory;
    const QString path = directory.filePath(u"agents.csv"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    Fixture f;
    FakeApplicationFileDialogs dialogs;
    auto options = f.options();
    options.fileDialogs = &dialogs;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), options);
    f.host->resize(800, 600);
    f.host->show();
    const VexoLocalFileSaveRequest request(u"Экспорт"_s, u"agents.csv"_s, u"text/csv"_s, {u"csv"_s}, "new");
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            f.scheduler.flushMicrotasks();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };

    // Named without its extension: the save dialog itself has not asked about the file it becomes.
    const QString chosen = directory.filePath(u"agents"_s);
    dialogs.saveAnswers.push_back(chosen);
    auto replaced = f.host->localFiles().saveFile(request);
    settle();
    auto *question = f.host->window()->findChild<VexoContentDialog *>(ExportOverwriteDialog::key);
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(replaced.isCompleted());
    EXPECT_TRUE(replaced.value());
    EXPECT_EQ(contentOf(path), QByteArray("new"));

    dialogs.saveAnswers.push_back(chosen);
    const VexoLocalFileSaveRequest later(u"Экспорт"_s, u"agents.csv"_s, u"text/csv"_s, {u"csv"_s}, "later");
    auto kept = f.host->localFiles().saveFile(later);
    settle();
    ASSERT_NE(f.host->window()->findChild<VexoContentDialog *>(ExportOverwriteDialog::key), nullptr);
    f.host->dispose();
    settle();
    auto *stillOpen = f.host->window()->findChild<VexoContentDialog *>(ExportOverwriteDialog::key);
    if (stillOpen) QTest::mouseClick(stillOpen->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(kept.isCompleted());
    EXPECT_FALSE(kept.value()) << "a disposed host replaces nothing";
    EXPECT_EQ(contentOf(path), QByteArray("new"));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

PresenceRecoveryEvent presence(PresenceRecoveryEventType type, int attempt) {
    return PresenceRecoveryEvent({.type = type,
                                  .episode = 1,
                                  .at = DateTime::utc(2026, 1, 1, 9, 0, attempt),
                                  .recoveryStartedAt = DateTime::utc(2026, 1, 1, 9, 0, 0),
                                  .attempt = attempt,
                                  .maxAttempts = 2});
}

TEST(ApplicationAuthenticatedClientHost, PresenceRecoveryIsToldOncePerEpisodeAndItsExhaustionEndsTheSession) {
    Fixture f;
    f.host = std::make_unique<ApplicationAuthenticatedClientHost>(f.inputs(), f.options());
    f.scheduler.flushMicrotasks();
    ASSERT_EQ(f.requests.size(), 1u);
    const WorkspaceApiSessionRequest request = f.requests[0];
    EXPECT_TRUE(request.knownProfile) << "the sign-in's profile is not asked for again";

    request.onPresenceRecovery(1, presence(PresenceRecoveryEventType::started, 0));
    request.onPresenceRecovery(1, presence(PresenceRecoveryEventType::attempt, 1));
    request.onPresenceRecovery(1, presence(PresenceRecoveryEventType::attempt, 2));
    const auto exhausted = presence(PresenceRecoveryEventType::exhausted, 2);
    request.onPresenceRecovery(1, exhausted);
    request.onPresenceExhausted(exhausted);
    EXPECT_EQ(f.codes(), (QStringList{u"monitor.presence_recovery_exhausted"_s,
                                      u"monitor.presence_recovery_started"_s}));
    EXPECT_EQ(f.center.snapshot().notifications().back().correlationId(), u"presence-1-1"_s);
    EXPECT_EQ(f.journal, QStringList{u"signOut"_s}) << "without calling the host signs out itself";

    f.host.reset();
    request.onPresenceRecovery(1, presence(PresenceRecoveryEventType::started, 0));
    EXPECT_EQ(f.codes().size(), 2) << "a late event of a disposed host is dropped";
}

}  // namespace
}  // namespace vexo
