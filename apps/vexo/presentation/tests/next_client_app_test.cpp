#include "apps/vexo/presentation/next_client_app.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "apps/vexo/presentation/application_presentation_host.h"
#include "apps/vexo/presentation/tests/next_client_app_fixture.h"
#include "client_application/navigation/client_application_route_information_parser.h"
#include "client_application/views/client_auth_view.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

void PrintTo(const ClientApplicationRoute &route, std::ostream *os) {
    *os << route.toString().toStdString();
}

namespace {

using namespace Qt::Literals::StringLiterals;
using async::testing::Completes;
using async::testing::FailsWith;
using testing::RootFixture;

const ApplicationAccessPolicy operatorOnly{true, false, false};
const ApplicationAccessPolicy supervisorOnly{false, true, false};
const ClientApplicationRoute campaigns(u"supervisor"_s, u"outbound-campaigns"_s);
const ClientApplicationRoute contacts(u"operator"_s, u"contacts"_s);

VexoNotification addInactivityNotice(VexoNotificationCenter &center, const QString &code) {
    return center.add(VexoNotificationDraft(code, u"Сеанс завершён из-за бездействия."_s,
                                            u"session.inactivity"_s, VexoNotificationSeverity::information,
                                            VexoNotificationSource::other,
                                            {.fallbackTitle = u"Сеанс завершён"_s}));
}

std::vector<QString> codesOf(const VexoNotificationCenter &center) {
    std::vector<QString> codes;
    for (const auto &notification : center.snapshot().notifications()) codes.push_back(notification.code());
    return codes;
}

bool isRead(const VexoNotificationCenter &center, const QString &id) {
    for (const auto &notification : center.snapshot().notifications())
        if (notification.id() == id) return notification.isRead();
    return false;
}

TEST(NextClientApp, ShowsTheSignInViewUnderTheProductTitleFirst) {
    RootFixture f;
    auto &root = f.build();
    EXPECT_EQ(root.windowTitle(), u"Kordel Call Center"_s);
    EXPECT_NE(root.findChild<ClientAuthView *>(), nullptr);
    EXPECT_NE(root.findChild<QWidget *>(u"client-application-root"_s), nullptr);
    EXPECT_EQ(root.router().currentConfiguration(), ClientApplicationRoute::signIn());
}

TEST(NextClientApp, MarksTheInactivityNoticeReadWhenSomeoneSignsIn) {
    for (const QString &code : {u"session.inactivity_logout"_s, u"session.inactivity_close"_s}) {
        SCOPED_TRACE(code.toStdString());
        RootFixture f;
        const auto notice = addInactivityNotice(f.center, code);
        auto &root = f.build();
        ASSERT_TRUE(root.authNotice().value());
        EXPECT_EQ(root.authNotice().value()->id, notice.id());

        f.signIn(operatorOnly);

        EXPECT_TRUE(isRead(f.center, notice.id()));
        EXPECT_FALSE(root.authNotice().value());
    }
}

TEST(NextClientApp, OpensARouteAskedForWhileSignedOutAfterTheNextSignInUnderThatUsersPolicy) {
    RootFixture f;
    auto &root = f.build();
    root.router().setNewRoutePath(campaigns);
    f.signIn(operatorOnly);
    ASSERT_EQ(f.hosts.hosts.size(), 1u);
    EXPECT_EQ(f.hosts.hosts.back()->route, operatorDefaultRoute());

    f.signOut();
    root.router().setNewRoutePath(campaigns);
    f.signIn(supervisorOnly, u"boris"_s, 1'766'000'100'000'000);
    ASSERT_EQ(f.hosts.hosts.size(), 2u);
    EXPECT_EQ(f.hosts.hosts.back()->route, campaigns);
    EXPECT_EQ(root.router().currentConfiguration(), campaigns);
}

TEST(NextClientApp, ABackRequestAsksTheShownHostBeforeTheRouterGoesBack) {
    RootFixture f;
    auto &root = f.build();
    f.signIn(supervisorOnly);
    const ClientApplicationRoute departments(u"supervisor"_s, u"departments"_s);
    root.router().navigate(departments);
    ASSERT_FALSE(f.hosts.hosts.empty());
    auto *host = f.hosts.hosts.back().data();
    host->takesBackRequest = true;

    EXPECT_TRUE(root.router().popRoute());
    EXPECT_EQ(host->backRequests, 1);
    EXPECT_EQ(root.navigation().route(), departments) << "the host's page took it";

    host->takesBackRequest = false;
    EXPECT_TRUE(root.router().popRoute());
    EXPECT_EQ(host->backRequests, 2);
    EXPECT_NE(root.navigation().route(), departments);
}

TEST(NextClientApp, SupervisorRoutesTakeTheSupervisorWorkspacesCanonicalForm) {
    RootFixture f;
    auto &root = f.build();
    f.signIn(supervisorOnly);
    const ClientApplicationRouteInformationParser parser;

    f.hosts.hosts.back()->inputs.onNavigate(parser.parse(u"/app/supervisor/queues/queue/7"_s));
    EXPECT_EQ(root.navigation().route().toUri(), u"/app/supervisor/tasks/queue/7"_s);
    EXPECT_EQ(root.router().currentConfiguration().toUri(), u"/app/supervisor/tasks/queue/7"_s);
    EXPECT_EQ(
        root.normalizeRoute(parser.parse(u"/app/supervisor/departments/department/d1/user/%20"_s)).toUri(),
        u"/app/supervisor/departments"_s);
}

TEST(NextClientApp, SigningOutClosesTheCallDetailsWindowAndPlaybackAndReportsTheSignInRoute) {
    RootFixture f;
    auto &root = f.build();
    f.signIn(operatorOnly);
    f.hosts.hosts.back()->inputs.onNavigate(contacts);
    f.hosts.hosts.back()->inputs.showCallDetails(VexoCallDetailsData{});
    ASSERT_TRUE(root.callDetailsWindow().snapshot().visible);
    const int closesBefore = f.recording->closes;

    f.signOut();

    EXPECT_FALSE(root.callDetailsWindow().snapshot().visible);
    EXPECT_GT(f.recording->closes, closesBefore);
    EXPECT_EQ(root.router().currentConfiguration(), ClientApplicationRoute::signIn());
    EXPECT_EQ(root.navigation().route(), contacts);
    EXPECT_TRUE(f.hosts.hosts.back().isNull());
}

TEST(NextClientApp, BuildsOneHostPerSessionAndRefusesABuildWithoutTheDriversPolicies) {
    RootFixture f;
    auto &root = f.build();
    f.signIn(operatorOnly);
    const ClientAuthSession session = *f.coordinator.snapshot().session;
    auto *first = root.buildAuthenticatedHost(session, contacts);
    EXPECT_EQ(first, f.hosts.hosts.front().data());
    EXPECT_EQ(f.hosts.hosts.size(), 1u);
    EXPECT_EQ(f.hosts.hosts.front()->route, contacts);

    f.signOut();
    f.signIn(operatorOnly, u"anna"_s, 1'766'000'200'000'000);
    EXPECT_EQ(f.hosts.hosts.size(), 2u);

    struct Case {
        const char *missing;
        QString message;
    };
    for (const Case &c : {Case{"access", u"No authenticated application access policy."_s},
                          Case{"granted", u"No authenticated granted access policy."_s},
                          Case{"update", u"No authenticated update access policy."_s}}) {
        SCOPED_TRACE(c.missing);
        f.driver.grant(operatorOnly);
        if (QByteArray(c.missing) == "access") f.driver.accessPolicy.reset();
        if (QByteArray(c.missing) == "granted") f.driver.grantedAccessPolicy.reset();
        if (QByteArray(c.missing) == "update") f.driver.updateAccessPolicy.reset();
        auto other = session;
        other.principal.id = u"someone-else"_s;
        try {
            root.buildAuthenticatedHost(other, contacts);
            ADD_FAILURE() << "built";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(NextClientApp, HandsTheHostTheHotkeyControllerOnlyWhenTheOperatorWorkspaceIsAllowed) {
    RootFixture f;
    f.configureHotkeys(OperatorHotkeyConfiguration::defaults());
    f.build();
    f.signIn(operatorOnly);
    EXPECT_EQ(f.hosts.hosts.back()->inputs.hotkeyController, f.hotkeys);
    f.signOut();
    f.signIn(supervisorOnly, u"boris"_s, 1'766'000'300'000'000);
    EXPECT_EQ(f.hosts.hosts.back()->inputs.hotkeyController, nullptr);
}

TEST(NextClientApp, TheThemeFollowsTheSavedSettingsAndAToggleSavesOnlyTheAppearance) {
    RootFixture f;
    auto &root = f.build();
    ASSERT_EQ(root.themeMode(), ClientThemePreference::light);
    const auto network = f.settings.settings().value().network();

    EXPECT_THAT(f.run(root.toggleTheme()), Completes());
    EXPECT_EQ(f.settingsStorage->writes, 1);
    EXPECT_EQ(f.settings.settings().value().appearance().theme, ClientThemePreference::dark);
    EXPECT_EQ(f.settings.settings().value().network(), network);
    EXPECT_EQ(root.themeMode(), ClientThemePreference::dark);
    EXPECT_EQ(&root.themeScope()->data(), &VexoThemeData::defaultDark());

    // A save made elsewhere (the settings dialog) takes the mode along too.
    EXPECT_THAT(f.run(f.settings.save(f.settings.settings().value().copyWith(
                    {.appearance = ClientAppearanceSettings{ClientThemePreference::light}}))),
                Completes());
    EXPECT_EQ(root.themeMode(), ClientThemePreference::light);
    EXPECT_EQ(&root.themeScope()->data(), &VexoThemeData::defaultLight());

    f.settingsStorage->failWrites = true;
    EXPECT_THAT(f.run(root.toggleTheme()), Completes());
    EXPECT_EQ(root.themeMode(), ClientThemePreference::light);
}

TEST(NextClientApp, WarnsOfAFailedRecordingDownloadAndOfAnUpdateThatCannotStart) {
    RootFixture f;
    auto &root = f.build();
    f.recording->downloadFailure = u"HTTP 404"_s;
    EXPECT_THAT(f.run(root.downloadCallRecording({.id = 42, .url = QUrl(u"https://rec.test/42.mp3"_s)})),
                Completes());
    ASSERT_EQ(f.recording->downloads.size(), 1u);
    EXPECT_EQ(f.recording->downloads.front().callId, 42);
    root.publishUpdateDownloadUnavailable();

    const auto &notifications = f.center.snapshot().notifications();
    ASSERT_EQ(notifications.size(), 2u);
    const auto &update = notifications[0];
    EXPECT_EQ(update.code(), u"application.update_download_unavailable"_s);
    EXPECT_EQ(update.message(), u"Не удалось запустить обновление. Обратитесь в поддержку."_s);
    EXPECT_EQ(update.severity(), VexoNotificationSeverity::warning);
    const auto &download = notifications[1];
    EXPECT_EQ(download.code(), u"operator.call_recording_download_failed"_s);
    EXPECT_EQ(download.message(), u"Не удалось скачать запись разговора."_s);
    EXPECT_EQ(download.operation(), u"operator.call_recording.download"_s);
    EXPECT_EQ(download.source(), VexoNotificationSource::other);
    EXPECT_EQ(download.details().value(u"error"_s), u"Bad state: HTTP 404"_s);
}

// The default hotkey file with the windows bindings enabled as given, in order.
OperatorHotkeyConfiguration hotkeysWithBindings(std::vector<bool> enabled) {
    const auto defaults = OperatorHotkeyConfiguration::defaults();
    auto platforms = defaults.platforms();
    const auto &windows = defaults.profile(OperatorHotkeyPlatform::windows);
    std::vector<OperatorHotkeyBinding> bindings;
    for (std::size_t i = 0; i < windows.bindings().size(); ++i) {
        const auto &binding = windows.bindings()[i];
        bindings.emplace_back(binding.action(), binding.key(), binding.modifiers(),
                              i < enabled.size() && enabled[i]);
    }
    platforms.insert_or_assign(
        OperatorHotkeyPlatform::windows,
        OperatorHotkeyPlatformProfile(windows.enabled(), windows.capture(), windows.activationGate(),
                                      bindings, windows.debugOnly()));
    return OperatorHotkeyConfiguration(defaults.schemaVersion(), true, defaults.cooldown(), platforms);
}

// Signs in and lets the host's hotkey runtime come up, so that a start is held.
OperatorHotkeyHostToken activateHotkeys(RootFixture &f) {
    f.signIn(operatorOnly);
    const auto token = nextOperatorHotkeyHostToken();
    f.hosts.hosts.back()->inputs.claimHotkeyHost(token);
    f.hosts.hosts.back()->inputs.setHotkeyRuntimeAvailability(token, true);
    f.settle();
    return token;
}

TEST(NextClientApp, TellsThatGlobalHotkeysAreUnavailableOnlyForAnEnabledBindingAndNoReportedFailure) {
    const QString unavailable = u"operator.hotkeys.registration_unavailable"_s;
    struct Case {
        const char *name;
        std::vector<bool> bindings;
        bool failureReported;
        std::vector<QString> codes;
    };
    for (const Case &c :
         {Case{"every binding disabled", {false, false}, false, {}},
          Case{"one binding enabled", {true, false}, false, {unavailable}},
          Case{"after a registration failure", {false, true}, true, {u"operator.hotkeys.registration"_s}}}) {
        SCOPED_TRACE(c.name);
        RootFixture f;
        f.configureHotkeys(hotkeysWithBindings(c.bindings));
        auto &root = f.build();
        activateHotkeys(f);
        ASSERT_TRUE(root.hotkeysActive());
        ASSERT_TRUE(f.hotkeys->hasHeldStart());
        EXPECT_EQ(f.hotkeys->starts.back().revision, 3);
        if (c.failureReported) {
            f.hotkeys->inputs.onFailure(
                {.registration = true,
                 .notification = VexoNotificationDraft(
                     u"operator.hotkeys.registration"_s, u"Не удалось."_s, u"operator.hotkeys.registration"_s,
                     VexoNotificationSeverity::warning, VexoNotificationSource::other)});
        }
        f.hotkeys->releaseStart(false);
        f.settle();
        EXPECT_EQ(codesOf(f.center), c.codes);
    }
}

TEST(NextClientApp, AHotkeyStartThatEndsAfterSignOutChangesNothing) {
    RootFixture f;
    f.configureHotkeys(hotkeysWithBindings({true, true}));
    auto &root = f.build();
    activateHotkeys(f);
    ASSERT_TRUE(f.hotkeys->hasHeldStart());

    f.signOut();
    EXPECT_FALSE(root.hotkeysActive());
    EXPECT_EQ(f.hotkeys->stops, 1);
    f.hotkeys->releaseStart(false);
    f.settle();
    EXPECT_EQ(codesOf(f.center), std::vector<QString>{});
}

TEST(NextClientApp, HotkeysAreActiveOnlyForTheClaimedHostWithARuntime) {
    RootFixture f;
    f.configureHotkeys(hotkeysWithBindings({true, true}));
    auto &root = f.build();
    const auto token = activateHotkeys(f);
    ASSERT_TRUE(root.hotkeysActive());

    auto &inputs = f.hosts.hosts.back()->inputs;
    inputs.setHotkeyRuntimeAvailability(nextOperatorHotkeyHostToken(), false);
    EXPECT_TRUE(root.hotkeysActive());
    inputs.setHotkeyRuntimeAvailability(token, false);
    EXPECT_FALSE(root.hotkeysActive());
    inputs.setHotkeyRuntimeAvailability(token, true);
    EXPECT_TRUE(root.hotkeysActive());
    inputs.claimHotkeyHost(nextOperatorHotkeyHostToken());
    EXPECT_FALSE(root.hotkeysActive());
    EXPECT_EQ(f.hotkeys->starts.size(), 2u);
    EXPECT_EQ(f.hotkeys->stops, 2);
}

// The default hotkey file with the master switch and the windows profile's switches as given.
OperatorHotkeyConfiguration hotkeysWith(bool enabled, bool windowsEnabled, bool global, bool focused) {
    const auto defaults = OperatorHotkeyConfiguration::defaults();
    auto platforms = defaults.platforms();
    const auto &windows = defaults.profile(OperatorHotkeyPlatform::windows);
    platforms.insert_or_assign(
        OperatorHotkeyPlatform::windows,
        OperatorHotkeyPlatformProfile(windowsEnabled, OperatorHotkeyCaptureConfiguration(global, focused),
                                      windows.activationGate(), windows.bindings()));
    return OperatorHotkeyConfiguration(1, enabled, defaults.cooldown(), platforms);
}

TEST(NextClientApp, MakesAHotkeyControllerOnlyForAnEnabledWindowsProfileThatCaptures) {
    struct Case {
        const char *name;
        std::optional<OperatorHotkeyConfiguration> configuration;
        bool controller;
    };
    for (const Case &c : {Case{"no hotkey file", std::nullopt, false},
                          Case{"master switch off", hotkeysWith(false, true, true, true), false},
                          Case{"windows profile off", hotkeysWith(true, false, true, true), false},
                          Case{"no capture", hotkeysWith(true, true, false, false), false},
                          Case{"focused capture only", hotkeysWith(true, true, false, true), true},
                          Case{"global capture only", hotkeysWith(true, true, true, false), true}}) {
        SCOPED_TRACE(c.name);
        RootFixture f;
        if (c.configuration) f.configureHotkeys(*c.configuration);
        auto &root = f.build();
        EXPECT_EQ(root.hotkeyController() != nullptr, c.controller);
    }
}

nlohmann::ordered_json configurationDocument() {
    return {{"schemaVersion", 2},
            {"revision", 7},
            {"server",
             {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}},
            {"client",
             {{"managerAgent", {{"enabled", true}, {"allowLocalOverride", false}, {"policyRevision", 5}}}}},
            {"update", {{"downloadUrl", "http://updates.example.test/setup.exe"}}}};
}

TEST(NextClientApp,
     OpensTheSignedOutSettingsWithoutAPolicyOrAPasswordGatewayAndEndsTheMicrophoneTestEitherWay) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the dialog failed" : "the dialog closed");
        RootFixture f;
        auto &root = f.build();
        auto closed = root.openSignedOutSettings();
        f.settle();
        ASSERT_EQ(f.dialogs.requests.size(), 1u);
        const auto &request = f.dialogs.requests.front();
        EXPECT_EQ(request.managerAgentPolicy, nullptr);
        EXPECT_EQ(request.passwordChangeGateway, nullptr);
        EXPECT_NE(request.microphoneTest, nullptr);
        EXPECT_NE(request.audioSignalPreview, nullptr);
        EXPECT_EQ(request.settingsRepository, &f.settings);
        request.onFailure(ClientFailure(u"settings.dialog_failed"_s, ClientFailureSource::settings,
                                        u"Не удалось."_s, u"settings.dialog"_s));
        EXPECT_EQ(codesOf(f.center), std::vector<QString>{u"settings.dialog_failed"_s});
        EXPECT_FALSE(f.journal.contains(u"microphoneTest.dispose"_s));

        f.dialogs.close(failing ? std::optional<QString>(u"dialog broke"_s) : std::nullopt);
        f.settle();
        EXPECT_TRUE(f.journal.contains(u"microphoneTest.dispose"_s));
        if (failing)
            EXPECT_THAT(closed, FailsWith<StateError>("dialog broke"));
        else
            EXPECT_THAT(closed, Completes());
    }
}

TEST(NextClientApp, AppliesSignedOutSettingsWithTheStoredConfigurationWhenTheDocumentCannotBeLoaded) {
    RootFixture f;
    auto &root = f.build();
    const auto document = configurationDocument();
    const auto configuration = ClientRuntimeConfiguration::fromJson(document);
    EXPECT_THAT(f.run(f.resources.startApplicationScope(configuration, ClientSettings(), {}, {})),
                Completes());
    const auto applied = ClientAppliedConfigurationSnapshot::capture(
        document, configuration, ClientConfigurationSource::defaultRemote(), DateTime::utc(2026, 1, 2));
    VexoCallingAudioSignalsConfiguration sounds;
    sounds.incomingCallVolume = 0.25;
    const auto saved = ClientSettings().copyWith(
        {.audioSignals = sounds,
         .managerAgent =
             ClientManagerAgentPreferences{
                 .agentId = u"WVEXO-ABCDEFGHJK"_s, .enabledOverride = true, .overridePolicyRevision = 5},
         .appliedConfiguration = applied});

    auto result = f.run(root.applySignedOutSettings(saved));

    ASSERT_THAT(result, Completes());
    EXPECT_EQ(result.value().appliedConfiguration(), applied);
    // The policy allows no local choice, so the user's override goes.
    EXPECT_EQ(result.value().managerAgent().enabledOverride, std::nullopt);
    EXPECT_EQ(f.controllers.created().back()->log().mid(1),
              (QStringList{u"resetManagerAgentConfiguration"_s, u"updateAudioSignals"_s}));
    EXPECT_EQ(root.callSounds().configuration(), sounds);
    EXPECT_EQ(f.driver.updateConfiguration().value(), configuration.update());
}

TEST(NextClientApp, DisposesInOrderAndRunsEveryStepAfterAFailingOne) {
    RootFixture f;
    f.configureHotkeys(hotkeysWithBindings({true, true}));
    auto &root = f.build();
    EXPECT_THAT(f.run(f.resources.startApplicationScope(
                    ClientRuntimeConfiguration::fromJson(configurationDocument()), ClientSettings(), {}, {})),
                Completes());
    f.authDriver->closeFailure = u"driver would not close"_s;
    f.hotkeys->closeFailure = u"hook stuck"_s;
    bool centreDone = false;
    async::Lifetime lifetime;
    f.center.snapshots().listen(
        lifetime, [](const VexoNotificationSnapshot &) {}, nullptr,
        [&] {
            f.journal.append(u"centre.dispose"_s);
            centreDone = true;
        });
    f.journal.clear();

    auto disposed = root.dispose();
    f.settle();
    f.disposed = true;

    EXPECT_THAT(disposed, FailsWith<StateError>("driver would not close"));
    EXPECT_EQ(f.journal, (QStringList{u"recording.dispose"_s, u"hotkeyRepository.dispose"_s,
                                      u"hotkeys.close"_s, u"sounds.dispose"_s, u"sounds.dispose"_s,
                                      u"coordinator.close"_s, u"centre.dispose"_s}));
    EXPECT_TRUE(centreDone);
    // Between the coordinator and the centre: the session resources close calling, and the history
    // is closed for good.
    EXPECT_EQ(f.controllers.created().back()->log().last(), u"close"_s);
    EXPECT_THAT(f.settings.save(ClientSettings()),
                FailsWith<StateError>("ClientSettingsRepository is disposed."));
    auto restarted = f.run(f.history.start());
    EXPECT_TRUE(restarted.hasError());
    restarted.ignore();
}

TEST(NextClientApp, TheWindowTakesNoInputOnceShutdownBegins) {
    RootFixture f;
    auto &root = f.build();
    QWidget window;
    root.setParent(&window);
    window.show();
    EXPECT_TRUE(window.isEnabled());
    auto disposed = root.dispose();
    EXPECT_FALSE(window.isEnabled()) << "from the first step, not after the last";
    f.settle();
    f.disposed = true;
    root.setParent(nullptr);
}

int failedAssertions = 0;

TEST(NextClientApp, IsNotBuiltWithoutWhatStartUpMakes) {
    setAssertionHandler([](const char *, int, const char *) { ++failedAssertions; });
    failedAssertions = 0;
    EXPECT_THROW(NextClientApp(NextClientApp::Props{}), StateError);
    setAssertionHandler([](const char *file, int line, const char *condition) {
        ADD_FAILURE_AT(file, line) << "Assertion failed: " << condition;
    });
    EXPECT_EQ(failedAssertions, 1) << "a broken invariant, reported once";
}

TEST(NextClientApp, RecordsEachHotkeyDiagnosticInTheCurrentCallingSession) {
    RootFixture f;
    f.configureHotkeys(hotkeysWithBindings({true, true}));
    f.build();
    const CallingDiagnostic diagnostic{.occurredAt = DateTime::utc(2026, 1, 2),
                                       .message = u"hotkey.registration.started"_s};
    // No calling session yet: the record goes nowhere.
    f.hotkeys->addDiagnostic(diagnostic);

    EXPECT_THAT(f.run(f.resources.startApplicationScope(
                    ClientRuntimeConfiguration::fromJson(configurationDocument()), ClientSettings(), {}, {})),
                Completes());
    f.hotkeys->addDiagnostic(diagnostic);

    auto session =
        std::dynamic_pointer_cast<testing::FakeCallingSession>(f.controllers.created().back()->session());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->diagnostics, std::vector<CallingDiagnostic>{diagnostic});
}

TEST(NextClientApp, TheSignInViewOpensTheSignedOutSettingsAndDismissesTheNoticeThroughTheRoot) {
    RootFixture f;
    const auto notice = addInactivityNotice(f.center, u"session.inactivity_logout"_s);
    auto &root = f.build();
    root.show();
    f.settle();

    auto *source = root.findChild<QWidget *>(u"client-operator-auth-configuration-source"_s);
    ASSERT_NE(source, nullptr);
    auto *settingsButton = source->findChild<VexoIconButton *>();
    ASSERT_NE(settingsButton, nullptr);
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.dialogs.requests.size(), 1u);
    f.dialogs.close();
    f.settle();

    auto *dismiss = root.findChild<QWidget *>(u"client-auth-persisted-notice-dismiss"_s);
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    f.settle();
    EXPECT_TRUE(isRead(f.center, notice.id()));
    EXPECT_FALSE(root.authNotice().value());
}

}  // namespace
}  // namespace vexo
