#include "apps/vexo/host/application_authenticated_client_host_factory.h"

#include <utility>

#include "apps/vexo/session/basic_client_auth_driver.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

// The driver answers StateError while nobody is signed in; the host then refuses to start.
template <class Read>
auto heldOrNone(Read read) -> std::optional<std::decay_t<decltype(read())>> {
    try {
        return read();
    } catch (const StateError &) {
        return std::nullopt;
    }
}

}  // namespace

WorkspaceHostSignIn WorkspaceHostSignIn::of(BasicClientAuthDriver &driver) {
    BasicClientAuthDriver *held = &driver;
    return {.profile = [held] { return heldOrNone([held] { return held->operatorProfile(); }); },
            .configurationResolution =
                [held] { return heldOrNone([held] { return held->configurationResolution(); }); },
            .accessTokenProvider = [held] { return held->accessTokenProvider(); },
            .inactivityAction = [held] { return held->runtimeConfiguration().desktopInactivityAction(); }};
}

AuthenticatedClientHostFactory makeApplicationAuthenticatedClientHostFactory(
    ApplicationAuthenticatedClientHostFactoryOptions options) {
    auto shared = std::make_shared<ApplicationAuthenticatedClientHostFactoryOptions>(std::move(options));
    return [shared](AuthenticatedClientHostInputs inputs) -> AuthenticatedClientHost * {
        const WorkspaceHostSignIn &signIn = shared->signIn;
        ApplicationAuthenticatedClientHost::Options hostOptions{
            .clock = shared->clock,
            .profile = signIn.profile ? signIn.profile() : std::nullopt,
            .routeModel = shared->routeModel,
            .supervisor = shared->supervisor,
            .inactivityAction = signIn.inactivityAction,
            .closeApplicationWindow = shared->closeApplicationWindow,
            .applicationWindow = shared->applicationWindow,
            .configurationResolution =
                signIn.configurationResolution ? signIn.configurationResolution() : std::nullopt,
            .accessTokenProvider = signIn.accessTokenProvider ? signIn.accessTokenProvider() : nullptr,
            .openApiSession = shared->openApiSession,
            .overlay = shared->overlay,
            .acquireHotkeyLease = shared->acquireHotkeyLease,
            .microphoneTest = shared->microphoneTest};
        return new ApplicationAuthenticatedClientHost(std::move(inputs), std::move(hostOptions));
    };
}

}  // namespace vexo
