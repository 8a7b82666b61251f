#pragma once

// How start-up hands the root its host factory: each sign-in's inputs become an
// ApplicationAuthenticatedClientHost whose profile, configuration resolution, token and idle action
// are those of the sign-in it serves. Calling's logout goes to the application's calling session
// controller named in the inputs, and sign-out to the inputs' auth coordinator.
//
//     NextClientApp root({..., .hostFactory = makeApplicationAuthenticatedClientHostFactory(
//                                  {.clock = scheduler, .signIn = WorkspaceHostSignIn::of(driver),
//                                   .closeApplicationWindow = [&] { return closeApplicationWindow(window);
//                                   },
//                                   .microphoneTest = microphoneTests})});

#include <functional>
#include <memory>
#include <optional>

#include "apps/vexo/host/application_authenticated_client_host.h"

namespace vexo {

class BasicClientAuthDriver;

// What a host reads of the sign-in at the moment it is built (none while signed out), and the
// idle action, read when the idle timeout passes.
struct WorkspaceHostSignIn {
    std::function<std::optional<OperatorProfile>()> profile = {};
    std::function<std::optional<ClientConfigurationResolution>()> configurationResolution = {};
    std::function<std::shared_ptr<SingleFlightClientAccessTokenProvider>()> accessTokenProvider = {};
    // May throw StateError "No authenticated runtime configuration." once signed out.
    std::function<ClientDesktopInactivityAction()> inactivityAction = {};

    // The sign-in driver's session state; the driver outlives every host.
    static WorkspaceHostSignIn of(BasicClientAuthDriver &driver);
};

struct ApplicationAuthenticatedClientHostFactoryOptions {
    async::Scheduler &clock;
    WorkspaceHostSignIn signIn = {};
    std::function<async::Future<void>()> closeApplicationWindow = {};
    // The program's window, whose close each host holds back during a call to ask first.
    QPointer<QWidget> applicationWindow = {};
    // None: the supervisor workspace's own.
    std::shared_ptr<const WorkspaceSupervisorRouteModel> routeModel = {};
    // Every host's supervisor shell and pages; none: the supervisor workspace shows an empty body.
    std::shared_ptr<WorkspaceSupervisorWorkspace> supervisor = {};
    // Empty: the hosts open real server sessions.
    WorkspaceApiSessionOpener openApiSession = {};
    // None: the program's one.
    VexoCallOverlayController *overlay = nullptr;
    // The settings dialog's microphone test; empty: the signed-in dialog goes without.
    std::function<std::unique_ptr<ApplicationMicrophoneTestController>(MicrophoneTestCallingSource *)>
        microphoneTest = {};
    // The lease of the hotkey controller behind the root's hotkey port; empty: the application's
    // hotkey controller's own.
    std::function<std::optional<OperatorHotkeyRuntimeLease>(OperatorHotkeyControllerPort &)>
        acquireHotkeyLease = {};
};

// The hosts it makes have no parent: the root owns and deletes them.
AuthenticatedClientHostFactory makeApplicationAuthenticatedClientHostFactory(
    ApplicationAuthenticatedClientHostFactoryOptions options);

}  // namespace vexo
