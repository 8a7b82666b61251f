#pragma once

// A calling session over the calling controller harness: the fake runtime and media engine on
// virtual time instead of the SIP worker and the audio plugin, the call sounds replaced by a record
// of every configuration applied, and a logout action that records each run (with the registration
// state the client had then) and can be scripted to fail or to wait.
//
//     FakeCallingSessionParts parts;
//     auto session = parts.start();                      // with the logout action
//     parts.activate(*session, QStringLiteral("alice"));
//     parts.harness.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
//     parts.logouts.size();

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "apps/vexo/calling_session/application_calling_directory.h"
#include "apps/vexo/calling_session/application_calling_session.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo::testing {

class FakeCallingSessionParts {
public:
    struct Logout {
        RegistrationState registration;
    };

    FakeCallingSessionParts() = default;
    FakeCallingSessionParts(const FakeCallingSessionParts &) = delete;
    FakeCallingSessionParts &operator=(const FakeCallingSessionParts &) = delete;

    // A runtime configuration for the fake runtime; `maxAttempts` of SIP recovery.
    static ClientRuntimeConfiguration runtimeConfiguration(int maxAttempts = 5);
    ApplicationCallingSessionParts parts();
    ManagerAgentStopRegistration logoutAction();
    ApplicationCallingSessionOptions options(bool withLogoutAction = true,
                                             VexoNotificationSink *sink = nullptr);

    // Starts a session and runs until it is made.
    std::shared_ptr<ApplicationCallingSession> start(bool withLogoutAction = true,
                                                     VexoNotificationSink *sink = nullptr);
    // Activates `login` (profile user id "user-<login>") and runs until done; the outcome.
    async::Future<void> activate(ApplicationCallingSession &session, const QString &login,
                                 int maxAttempts = 5);

    // The next logout action fails with `error`; `holdNextLogout` keeps it waiting until released.
    void failNextLogout(std::exception_ptr error) { logoutFailure_ = std::move(error); }
    void holdNextLogout() { holdLogout_ = true; }
    void releaseLogout();

    // Declared first: destroyed last.
    CallingControllerHarness harness;
    ApplicationCallingDirectory directory;
    std::vector<VexoCallingAudioSignalsConfiguration> appliedAudioSignals;
    std::vector<Logout> logouts;
    // How many runtimes and clients the parts have handed out.
    int runtimesMade = 0;

private:
    std::exception_ptr logoutFailure_;
    bool holdLogout_ = false;
    std::optional<async::Completer<void>> heldLogout_;
};

}  // namespace vexo::testing
