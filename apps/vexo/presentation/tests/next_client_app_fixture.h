#pragma once

// The root over the real coordinator (on the scripted sign-in driver), the real centre, panel,
// overlay controller, settings repository and session resources, with the ports' fakes.

#include <QApplication>
#include <deque>
#include <memory>

#include "apps/vexo/presentation/next_client_app.h"
#include "apps/vexo/presentation/testing/presentation_fakes.h"
#include "apps/vexo/session/application_authenticated_session_resources.h"
#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/testing/fake_calling_session_controller.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/auth/testing/scripted_client_auth_driver.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"

namespace vexo::testing {

// The settings file in memory; a write can be told to fail.
class MemorySettingsStorage final : public ClientSettingsStorage {
public:
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(text);
    }
    async::Future<void> write(QString next) override {
        ++writes;
        if (failWrites) return async::Future<void>::failed(StateError(QStringLiteral("disk full")));
        text = std::move(next);
        return async::Future<void>::completed();
    }
    QString path() const override { return QStringLiteral("/memory/client_settings.json"); }

    std::optional<QString> text;
    bool failWrites = false;
    int writes = 0;
};

// The configuration document: the given text, or a failure.
class ScriptedDocumentLoader final : public ClientConfigurationDocumentLoader {
public:
    async::Future<QString> loadRemote(QUrl) override { return answer(); }
    async::Future<QString> loadLocal(QString) override { return answer(); }
    std::optional<QString> text;

private:
    async::Future<QString> answer() {
        if (text) return async::Future<QString>::completed(*text);
        return async::Future<QString>::failed(StateError(QStringLiteral("unreachable")));
    }
};

// A call-sound player that notes its disposal in the journal.
class JournalingSoundPlayer final : public VexoCallingAudioPlayer {
public:
    explicit JournalingSoundPlayer(PresentationJournal *journal) : journal_(journal) {}
    async::Future<void> play(QString, bool, double) override { return async::Future<void>::completed(); }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        journal_->append(QStringLiteral("sounds.dispose"));
        return async::Future<void>::completed();
    }

private:
    PresentationJournal *journal_;
};

// A sign-in driver that notes its closing (the coordinator's disposal) in the journal.
class JournalingAuthDriver final : public ClientAuthDriver {
public:
    JournalingAuthDriver(std::shared_ptr<ScriptedClientAuthDriver> scripted, PresentationJournal *journal)
        : scripted_(std::move(scripted)), journal_(journal) {}
    ClientAuthCapabilities capabilities() const override { return scripted_->capabilities(); }
    async::Future<std::optional<ClientAuthSession>> restore() override { return scripted_->restore(); }
    async::Future<ClientAuthSession> authenticate(std::shared_ptr<const ClientAuthInput> input) override {
        return scripted_->authenticate(std::move(input));
    }
    async::Future<void> signOut() override { return scripted_->signOut(); }
    async::Future<void> close() override {
        journal_->append(QStringLiteral("coordinator.close"));
        if (closeFailure) return async::Future<void>::failed(StateError(*closeFailure));
        return scripted_->close();
    }
    std::optional<QString> closeFailure;

private:
    std::shared_ptr<ScriptedClientAuthDriver> scripted_;
    PresentationJournal *journal_;
};

// The history file in memory, noting its last write in the journal.
class JournalingHistoryStorage final : public VexoNotificationHistoryStorage {
public:
    explicit JournalingHistoryStorage(PresentationJournal *journal) : journal_(journal) {}
    async::Future<std::optional<QString>> read() override {
        return async::Future<std::optional<QString>>::completed(std::nullopt);
    }
    async::Future<void> write(QString) override {
        journal_->append(QStringLiteral("history.write"));
        return async::Future<void>::completed();
    }

private:
    PresentationJournal *journal_;
};

class StubMicrophoneBackend final : public RtcMicrophoneRecordingBackend {
public:
    async::Future<RtcMicrophoneRecordingSnapshot> startRecording() override {
        return unused<RtcMicrophoneRecordingSnapshot>();
    }
    async::Future<RtcMicrophoneRecordingSnapshot> recordingSnapshot(qint64) override {
        return unused<RtcMicrophoneRecordingSnapshot>();
    }
    async::Future<RtcMicrophoneRecording> finishRecording(qint64) override {
        return unused<RtcMicrophoneRecording>();
    }
    async::Future<void> discardRecording(qint64) override { return async::Future<void>::completed(); }

private:
    template <class T>
    static async::Future<T> unused() {
        return async::Future<T>::failed(StateError(QStringLiteral("no microphone here")));
    }
};

class StubRecordingPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    explicit StubRecordingPlayer(PresentationJournal *journal) : journal_(journal) {}
    async::Future<void> play(QByteArray) override { return async::Future<void>::completed(); }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        journal_->append(QStringLiteral("microphoneTest.dispose"));
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

private:
    PresentationJournal *journal_;
    async::StreamController<audio::PlaybackCompleted> completions_;
    async::StreamController<std::optional<async::Duration>> positions_;
};

struct RootFixture {
    async::FakeScheduler scheduler;
    PresentationJournal journal;
    engine::Engine engine{scheduler};
    os::FakeDesktopToastService toasts;
    VexoNotificationCenter center{scheduler};
    std::shared_ptr<ScriptedClientAuthDriver> scripted = std::make_shared<ScriptedClientAuthDriver>();
    std::shared_ptr<JournalingAuthDriver> authDriver =
        std::make_shared<JournalingAuthDriver>(scripted, &journal);
    DefaultClientAuthCoordinator coordinator{authDriver};
    FakeNextClientAppDriver driver;
    FakeCallingSessionControllerFactory controllers;
    ApplicationAuthenticatedSessionResources resources{
        center,
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger())),
        VexoAppWindowChannel(engine.messenger()),
        controllers.factory(),
        QStringLiteral("2.4.0"),
        QStringLiteral("WVEXO-ABCDEFGHJK"),
        QStringLiteral("/memory/client_settings.json")};
    ScriptedDocumentLoader loader;
    DefaultClientConfigurationResolver resolver{loader};
    std::shared_ptr<MemorySettingsStorage> settingsStorage = std::make_shared<MemorySettingsStorage>();
    StoredClientSettingsRepository settings{settingsStorage, [](const ClientFailure &) {},
                                            [] { return QStringLiteral("WVEXO-ABCDEFGHJK"); }};
    VexoNotificationHistoryController history{
        QStringLiteral("WVEXO-ABCDEFGHJK"), center, [](std::exception_ptr, const QString &) {},
        std::make_shared<JournalingHistoryStorage>(&journal), scheduler};
    std::unique_ptr<FakeOperatorHotkeyRepository> hotkeyRepository;
    FakeOperatorHotkeyController *hotkeys = nullptr;
    FakeCallRecordingController *recording = nullptr;
    FakeAuthenticatedClientHostFactory hosts;
    FakeClientSettingsDialogOpener dialogs;
    VexoCallOverlayController overlay;
    std::unique_ptr<NextClientApp> root;

    RootFixture() {
        scripted->signOutsEndAtOnce = true;
        coordinator.initialize().ignore();
        scheduler.runUntilIdle();
    }

    ~RootFixture() {
        if (root && !disposed) {
            root->dispose().ignore();
            scheduler.runUntilIdle();
        }
        root.reset();
    }

    // Hotkeys configured as the file would say; none when never called.
    void configureHotkeys(OperatorHotkeyConfiguration configuration) {
        hotkeyRepository = std::make_unique<FakeOperatorHotkeyRepository>(
            OperatorHotkeyConfigurationState{.status = OperatorHotkeyConfigurationStatus::loaded,
                                             .revision = 3,
                                             .configuration = std::move(configuration)},
            &journal);
    }

    NextClientApp &build() {
        root = std::make_unique<NextClientApp>(NextClientApp::Props{
            .coordinator = &coordinator,
            .driver = &driver,
            .sessionResources = &resources,
            .resolver = &resolver,
            .settingsRepository = &settings,
            .hotkeyRepository = hotkeyRepository.get(),
            .center = &center,
            .history = &history,
            .displayVersion = QStringLiteral("2.4.0+17"),
            .scheduler = &scheduler,
            .callSounds =
                [this] {
                    return std::make_unique<VexoCallingAudioSignals>(
                        std::make_unique<JournalingSoundPlayer>(&journal),
                        std::make_unique<JournalingSoundPlayer>(&journal));
                },
            .callRecording =
                [this] {
                    auto controller = std::make_unique<FakeCallRecordingController>(&journal);
                    recording = controller.get();
                    return controller;
                },
            .updateLauncher = {},
            .hostFactory = hosts.factory(),
            .openSettingsDialog = dialogs.opener(),
            .microphoneTest =
                [this](MicrophoneTestCallingSource *source) {
                    return std::make_unique<ApplicationMicrophoneTestController>(
                        std::make_shared<StubMicrophoneBackend>(), source,
                        std::make_unique<StubRecordingPlayer>(&journal));
                },
            .hotkeyController =
                [this](OperatorHotkeyControllerInputs inputs) {
                    auto controller = std::make_unique<FakeOperatorHotkeyController>(&journal);
                    controller->inputs = std::move(inputs);
                    hotkeys = controller.get();
                    return controller;
                },
            .hotkeyBridge = [] { return std::make_shared<FakeOperatorHotkeyBridge>(); },
            .overlayBuilders = {},
            .overlay = &overlay,
        });
        root->resize(1100, 700);
        scheduler.runUntilIdle();
        return *root;
    }

    // Signs in a user with this policy, as the Basic driver would: the policies first, then the
    // session.
    void signIn(ApplicationAccessPolicy policy, const QString &login = QStringLiteral("anna"),
                qint64 at = 1'766'000'000'000'000) {
        driver.grant(policy);
        coordinator.signIn(std::make_shared<ClientPasswordCredentials>(login, QStringLiteral("secret")))
            .ignore();
        scheduler.runUntilIdle();
        scripted->authentications.back().complete(
            ClientAuthSession{.principal = {.id = login + QStringLiteral("-id"), .login = login},
                              .providerId = QStringLiteral("vexo-basic"),
                              .authenticatedAt = DateTime::fromMicrosecondsSinceEpoch(at, true),
                              .idleTimeout = std::chrono::seconds(14400)});
        settle();
    }

    void signOut() {
        coordinator.signOut().ignore();
        settle();
        driver.revoke();
    }

    void settle() {
        scheduler.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler.runUntilIdle();
    }

    template <class T>
    async::Future<T> run(async::Future<T> future) {
        settle();
        return future;
    }

    bool disposed = false;
};

}  // namespace vexo::testing
