#pragma once

// What sign-in needs of the application's calling: one controller per program run that owns the
// calling session (none until calling starts, then one until it is closed), started either for the
// application before anybody signs in or for the signed-in user. The controller serialises its own
// work, so callers simply await each operation; every operation is used on the UI thread. The
// current session is a value with a stream: sessions() replays the one held and then tells of each
// replacement.
//
//     auto controller = factory(settings.network.debugMode, version, agentId, settingsPath);
//     co_await controller->activate(audioSignals, configuration, credentials, agent, center, profile);
//     if (auto session = controller->session()) bridge(session->controllerEvents());

#include <QString>
#include <functional>
#include <memory>

#include "client_application/settings/basic_sip_credentials.h"
#include "client_application/settings/client_manager_agent_preferences.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_configuration.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/operator_profile.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"

namespace vexo {

// One running calling session: what its calling controller publishes, and its diagnostics log.
class CallingSession {
public:
    virtual ~CallingSession() = default;

    virtual VexoCallingControllerEvents &controllerEvents() = 0;
    // Never fails; a closed session drops the record.
    virtual void recordDiagnostic(CallingDiagnostic diagnostic) = 0;
};

// The register and unregister requests of the manager agent, handed to calling at the start of the
// application scope; each gives its own outcome.
using ManagerAgentStartRegistration = std::function<async::Future<void>(CallingConfiguration)>;
using ManagerAgentStopRegistration = std::function<async::Future<void>()>;

class CallingSessionController {
public:
    virtual ~CallingSessionController() = default;

    // Starts calling without a user.
    virtual async::Future<void> startApplicationScope(VexoCallingAudioSignalsConfiguration audioSignals,
                                                      ClientRuntimeConfiguration configuration,
                                                      ClientManagerAgentConfiguration managerAgent,
                                                      VexoNotificationSink &notifications,
                                                      ManagerAgentStartRegistration startRegistration,
                                                      ManagerAgentStopRegistration stopRegistration) = 0;
    // Starts or reconfigures calling for the signed-in user, after a pending application-scope start.
    virtual async::Future<void> activate(VexoCallingAudioSignalsConfiguration audioSignals,
                                         ClientRuntimeConfiguration configuration,
                                         BasicSipCredentials credentials,
                                         ClientManagerAgentConfiguration managerAgent,
                                         VexoNotificationSink &notifications, OperatorProfile profile) = 0;
    // Stops the user's SIP registration and forgets the user's calling configuration; the session stays.
    virtual async::Future<void> detachUser() = 0;
    // Once; later calls do nothing.
    virtual async::Future<void> close() = 0;
    virtual async::Future<void> attachDirectory(std::shared_ptr<DirectoryRepository> directory) = 0;
    // Registers again when the registration is stopped or failed.
    virtual async::Future<void> ensureSipRegistration() = 0;
    virtual async::Future<void> updateAudioSignals(VexoCallingAudioSignalsConfiguration audioSignals) = 0;
    virtual async::Future<void> resetManagerAgentConfiguration() = 0;

    virtual std::shared_ptr<CallingSession> session() const = 0;
    virtual async::Stream<std::shared_ptr<CallingSession>> sessions() const = 0;
};

// Debug mode (the settings' network debug mode), the display version, the manager-agent id and the
// path of the settings file.
using CallingSessionControllerFactory = std::function<std::shared_ptr<CallingSessionController>(
    bool debugMode, QString displayVersion, QString agentId, QString settingsPath)>;

}  // namespace vexo
