#pragma once

// The root's collaborators in memory, for its tests: each records what it was asked, into its own
// list and, when given one, into a shared journal (so that an order across several of them can be
// asserted), and can be told to fail. The hotkey controller's start is held until the test releases
// it; the settings dialog stays open until the test closes it.
//
//     PresentationJournal journal;
//     FakeOperatorHotkeyController hotkeys(&journal);
//     hotkeys.releaseStart(false);      // the pending start completes: nothing registered

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "apps/vexo/presentation/authenticated_client_host_factory.h"
#include "apps/vexo/presentation/call_recording_controller.h"
#include "apps/vexo/presentation/client_settings_dialog_opener.h"
#include "apps/vexo/presentation/next_client_app_driver.h"
#include "apps/vexo/presentation/operator_hotkey_ports.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace vexo::testing {

// What the fakes were asked, in order: "recording.dispose", "hotkeys.close" …
using PresentationJournal = QStringList;

class FakeCallRecordingController final : public CallRecordingController {
public:
    explicit FakeCallRecordingController(PresentationJournal *journal = nullptr) : journal_(journal) {}

    const VexoCallRecordingPlaybackState &state() const override { return state_; }
    async::Stream<VexoCallRecordingPlaybackState> states() const override { return states_.stream(); }
    async::Future<void> open(VexoCallRecordingReference reference) override;
    async::Future<void> close() override;
    void togglePlayback() override {}
    void stop() override {}
    void seek(Duration) override {}
    async::Future<void> downloadLoadedRecording() override;
    async::Future<void> downloadRecording(VexoCallRecordingReference reference) override;
    void setAccessTokenProvider(std::shared_ptr<CallRecordingAccessTokenProvider> provider) override;
    void dispose() override;

    // The next downloads fail with this text (a StateError).
    std::optional<QString> downloadFailure;
    std::vector<VexoCallRecordingReference> downloads;
    std::vector<std::shared_ptr<CallRecordingAccessTokenProvider>> providers;
    int closes = 0;
    bool disposed = false;

private:
    PresentationJournal *journal_;
    VexoCallRecordingPlaybackState state_;
    async::StreamController<VexoCallRecordingPlaybackState> states_{
        async::StreamController<VexoCallRecordingPlaybackState>::replayLatest(async::Delivery::synchronous,
                                                                              {})};
};

class FakeOperatorHotkeyRepository final : public OperatorHotkeyRepositoryPort {
public:
    explicit FakeOperatorHotkeyRepository(OperatorHotkeyConfigurationState state,
                                          PresentationJournal *journal = nullptr)
        : state_(std::move(state)), journal_(journal) {}
    const OperatorHotkeyConfigurationState &state() const override { return state_; }
    void dispose() override;
    bool disposed = false;

private:
    OperatorHotkeyConfigurationState state_;
    PresentationJournal *journal_;
};

class FakeOperatorHotkeyBridge final : public OperatorHotkeyBridgePort {};

struct FakeHotkeyStart {
    bool enabled = false;
    int revision = 0;
    std::chrono::microseconds cooldown{};
    OperatorHotkeyPlatform platform = OperatorHotkeyPlatform::windows;
};

class FakeOperatorHotkeyController final : public OperatorHotkeyControllerPort {
public:
    explicit FakeOperatorHotkeyController(PresentationJournal *journal = nullptr) : journal_(journal) {}

    async::Future<bool> start(bool enabled, int revision, std::chrono::microseconds cooldown,
                              OperatorHotkeyPlatform platform,
                              OperatorHotkeyPlatformProfile profile) override;
    async::Future<void> stop() override;
    async::Future<void> close() override;
    async::Stream<CallingDiagnostic> diagnostics() const override { return diagnostics_.stream(); }

    // Completes the oldest start still held.
    void releaseStart(bool started);
    void addDiagnostic(CallingDiagnostic diagnostic) { diagnostics_.add(std::move(diagnostic)); }
    bool hasHeldStart() const { return !held_.empty(); }

    // What the controller was made with.
    OperatorHotkeyControllerInputs inputs;
    std::vector<FakeHotkeyStart> starts;
    int stops = 0;
    bool closed = false;
    // close fails with this text (a StateError).
    std::optional<QString> closeFailure;

private:
    PresentationJournal *journal_;
    std::deque<async::Completer<bool>> held_;
    async::StreamController<CallingDiagnostic> diagnostics_{async::Delivery::synchronous};
};

class FakeNextClientAppDriver final : public NextClientAppDriver {
public:
    std::optional<ApplicationAccessPolicy> heldAccessPolicy() const override { return accessPolicy; }
    std::optional<ApplicationAccessPolicy> heldGrantedAccessPolicy() const override {
        return grantedAccessPolicy;
    }
    std::optional<ApplicationUpdateAccessPolicy> heldUpdateAccessPolicy() const override {
        return updateAccessPolicy;
    }
    const async::ValueNotifier<ClientUpdateConfiguration> &updateConfiguration() const override {
        return updateConfiguration_;
    }
    void publishUpdateConfiguration(ClientUpdateConfiguration configuration) override {
        updateConfiguration_.setValue(std::move(configuration));
    }
    ClientApplicationVersion version() const override { return applicationVersion; }

    // Sets all three as a sign-in of a user with this policy would.
    void grant(ApplicationAccessPolicy policy);
    void revoke();

    std::optional<ApplicationAccessPolicy> accessPolicy;
    std::optional<ApplicationAccessPolicy> grantedAccessPolicy;
    std::optional<ApplicationUpdateAccessPolicy> updateAccessPolicy;
    ClientApplicationVersion applicationVersion{QStringLiteral("2.4.0"), QStringLiteral("17")};

private:
    async::ValueNotifier<ClientUpdateConfiguration> updateConfiguration_;
};

// A host that shows its principal and route in a label named "fake-authenticated-host".
class FakeAuthenticatedClientHost final : public AuthenticatedClientHost {
    Q_OBJECT
public:
    explicit FakeAuthenticatedClientHost(AuthenticatedClientHostInputs inputs);
    void setRoute(const ClientApplicationRoute &route) override;
    // Counts the back requests and answers with takesBackRequest.
    bool handleBackRequest() override {
        ++backRequests;
        return takesBackRequest;
    }

    AuthenticatedClientHostInputs inputs;
    ClientApplicationRoute route;
    bool takesBackRequest = false;
    int backRequests = 0;

private:
    QLabel *label_;
};

// Builds FakeAuthenticatedClientHost and keeps every host it built (the root deletes them).
class FakeAuthenticatedClientHostFactory {
public:
    AuthenticatedClientHostFactory factory();
    std::vector<QPointer<FakeAuthenticatedClientHost>> hosts;
    // The next builds throw this instead.
    std::optional<QString> failure;
};

// Keeps each request; its dialog stays open until close().
class FakeClientSettingsDialogOpener {
public:
    ClientSettingsDialogOpener opener();
    // Closes the oldest open dialog, with an error when one is given.
    void close(std::optional<QString> error = std::nullopt);
    std::vector<ClientSettingsDialogRequest> requests;

private:
    std::deque<async::Completer<void>> open_;
};

}  // namespace vexo::testing
